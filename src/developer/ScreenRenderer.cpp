#include "ScreenRenderer.h"

#include "HeldComponents.h"
#include "LocalOnlyNetworkFactory.h"
#include "PlainToolTips.h"
#include "PrivateTemp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <cmath>
#include <cstdio>

// Silent unless asked for: the renderer reports nothing, but a developer can see why a file
// is missing with QT_LOGGING_RULES="korvane.developer.debug=true".
Q_LOGGING_CATEGORY(lcRenderer, "korvane.developer", QtInfoMsg)

namespace {

// A screen settles within a few frames (a canvas paints one frame after the scene is up); a
// screen that keeps asking for frames is drawn as it stands after the last one.
constexpr int kMinFrames = 2;
constexpr int kMaxFrames = 10;

// Only what the drawn screen itself has queued is delivered between frames: the app's
// timers and finished background work wait, so every shot sees the state it was given.
void deliverScreenEvents(QQuickWindow *window)
{
    QCoreApplication::sendPostedEvents(window);
    const QList<QObject *> objects = window->findChildren<QObject *>();
    for (QObject *object : objects)
        QCoreApplication::sendPostedEvents(object);
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return bytes;
}

// Replaces path with bytes: written to a new file beside it, then renamed over it, so a link
// at path is replaced rather than followed and no half-written image is ever seen.
bool replaceFile(const QString &path, const QByteArray &bytes)
{
    QTemporaryFile temp(QFileInfo(path).dir().filePath(QStringLiteral(".vx_XXXXXX")));
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush())
        return false;
    temp.close();
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0)
        return false;
    temp.setAutoRemove(false);
    return true;
}

} // namespace

ScreenRenderer::ScreenRenderer(const QString &folder, QQmlEngine *engine)
    : m_folder(folder.isEmpty() ? privateTempFolder() : folder), m_engine(engine)
{
    if (!m_engine) {
        m_network = std::make_unique<LocalOnlyNetworkFactory>();
        m_ownEngine = std::make_unique<QQmlEngine>();
        m_network->install(m_ownEngine.get());
        PlainToolTips::install(m_ownEngine.get());
        m_ownEngine->addImportPath(QStringLiteral("qrc:/"));
        m_engine = m_ownEngine.get();
    }
}

ScreenRenderer::~ScreenRenderer() = default;

const QList<RenderVariant> &ScreenRenderer::variants()
{
    static const QList<RenderVariant> table{
        {QStringLiteral("light"), false},
        {QStringLiteral("dark"), true},
    };
    return table;
}

QString ScreenRenderer::filePath(const QString &shot, const RenderVariant &variant) const
{
    return m_folder + QStringLiteral("/vx_") + shot + u'_' + variant.suffix +
           QStringLiteral(".png");
}

QObject *ScreenRenderer::theme()
{
    if (m_theme || !m_engine)
        return m_theme;
    // The kit's singleton of this engine, reached the way a screen reaches it.
    QQmlComponent component(m_engine);
    component.setData("import QtQuick\nimport Korvane\nQtObject { property QtObject theme: Theme }",
                      QUrl());
    const std::unique_ptr<QObject> probe(component.create());
    if (!probe) {
        qCDebug(lcRenderer) << "no theme:" << component.errorString();
        return nullptr;
    }
    m_theme = probe->property("theme").value<QObject *>();
    return m_theme;
}

void ScreenRenderer::renderShot(const ShotScreen &screen, const QString &name, QSizeF size)
{
    if (m_folder.isEmpty())
        return;
    for (const RenderVariant &variant : variants()) {
        const QImage image = renderImage(screen, size, variant);
        if (image.isNull())
            continue;
        const QByteArray png = pngBytes(image);
        const QString path = filePath(name, variant);
        if (png.isEmpty() || !replaceFile(path, png))
            qCDebug(lcRenderer) << "could not write" << path;
    }
}

QImage ScreenRenderer::renderImage(const ShotScreen &screen, QSizeF size,
                                   const RenderVariant &variant)
{
    QObject *kit = theme();
    if (!kit || size.width() < 1 || size.height() < 1)
        return {};
    // The still-image flag and the pass's scheme hold only while this variant is drawn; the
    // engine's screens go back to the app's own look (always dark) afterwards.
    kit->setProperty("renderMode", true);
    kit->setProperty("dark", variant.dark);
    const auto restoreLook = qScopeGuard([kit] {
        kit->setProperty("renderMode", false);
        kit->setProperty("dark", true);
    });

    // Held by the engine, as every component it compiles from a file is: a file left to the
    // type cache alone can be freed by its loader thread under the garbage collector.
    HeldComponents *held = HeldComponents::of(m_engine);
    QQmlComponent &frameComponent =
        *held->component(QUrl(QStringLiteral("qrc:/Korvane/developer/ShotFrame.qml")),
                         QQmlComponent::PreferSynchronous);
    QQmlComponent &screenComponent = *held->component(
        QUrl(QStringLiteral("qrc:/Korvane/") + screen.path), QQmlComponent::PreferSynchronous);
    QQuickRenderControl control;
    QQuickWindow window(&control);
    // Drawn off screen by the raster scene graph only; the app picks it before any window when
    // it is started to render.
    if (window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software) {
        qCDebug(lcRenderer) << "the screens are drawn only by the software scene graph";
        return {};
    }
    const QSize points(int(std::ceil(size.width())), int(std::ceil(size.height())));
    const QSize pixels = points * kScale;
    window.resize(pixels);

    // The screen is laid out at its size in points and drawn scaled up: the raster scene
    // graph loses layered items (rings, banners) at a device pixel ratio above 1.
    QQuickItem holder;
    holder.setParent(window.contentItem());
    holder.setParentItem(window.contentItem());
    holder.setSize(points);
    holder.setTransformOrigin(QQuickItem::TopLeft);
    holder.setScale(kScale);

    std::unique_ptr<QQuickItem> frame(qobject_cast<QQuickItem *>(
        frameComponent.createWithInitialProperties({{"onShotBase", screen.onShotBase}})));
    if (!frame) {
        qCDebug(lcRenderer) << frameComponent.errorString();
        return {};
    }
    frame->setParent(&holder);
    frame->setParentItem(&holder);
    frame->setSize(points);
    auto *host = frame->property("content").value<QQuickItem *>();
    std::unique_ptr<QQuickItem> view(
        qobject_cast<QQuickItem *>(screenComponent.createWithInitialProperties(screen.properties)));
    if (!host || !view) {
        qCDebug(lcRenderer) << screen.path << screenComponent.errorString();
        return {};
    }
    view->setParent(host);
    view->setParentItem(host);
    view->setSize(points);

    QImage target(pixels, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QQuickRenderTarget renderTarget = QQuickRenderTarget::fromPaintDevice(&target);
    renderTarget.setDevicePixelRatio(1.0);
    window.setRenderTarget(renderTarget);

    // The raster scene graph needs no graphics device: polish, sync and render are the frame,
    // each drawn over the last into the target, which ends up holding the whole screen.
    bool requested = true;
    // Listens only while the frames are drawn: the items torn down on the way out still tell
    // the render control they changed, after this function's locals are gone.
    QObject frameWatch;
    QObject::connect(&control, &QQuickRenderControl::renderRequested, &frameWatch,
                     [&] { requested = true; });
    QObject::connect(&control, &QQuickRenderControl::sceneChanged, &frameWatch,
                     [&] { requested = true; });
    for (int frameNumber = 0; frameNumber < kMaxFrames && (requested || frameNumber < kMinFrames);
         ++frameNumber) {
        requested = false;
        deliverScreenEvents(&window);
        control.polishItems();
        control.sync();
        control.render();
    }
    // The screen goes before the window it is drawn in.
    view.reset();
    frame.reset();
    return target.convertToFormat(QImage::Format_ARGB32);
}
