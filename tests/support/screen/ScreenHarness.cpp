#include "ScreenHarness.h"

#include "ControlKeys.h"
#include "PlainToolTips.h"
#include "ProcessRuntimeFolder.h"
#include "TestBatch.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(KorvanePlugin)

namespace {
ScreenHarness *g_active = nullptr;
} // namespace

ScreenHarness::ScreenHarness()
    : m_engine([] {
          // Each harness makes an engine of its own (whose loader thread it waits to start):
          // the test's setting up, as the app does once at its start.
          const StallWatchdog::Exempt making;
          return std::make_unique<QQmlEngine>();
      }())
{
    // Using it here links it into every screen test: the folder is made at start.
    static_cast<void>(processRuntimeFolder());
    // The keys every window of the app answers, as the app installs them.
    ControlKeys::install();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->setOutputWarningsToStandardError(false);
    connect(m_engine.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &errors) {
        for (const QQmlError &e : errors)
            m_warnings.append(e.toString());
    });
    g_active = this;
    m_previousHandler = qInstallMessageHandler(&ScreenHarness::messageHandler);
    // As the app's engine: a fetch it refuses is logged, which fails the test.
    m_network.install(m_engine.get());
    const StallWatchdog::Exempt setup;
    PlainToolTips::install(m_engine.get());
}

ScreenHarness::~ScreenHarness()
{
    // Taking the engine down is the test's end, not a screen's: the app's engine lives as long
    // as the app.
    const StallWatchdog::Exempt teardown;
    // Any QML warning fails the test that showed the screen, whether or not it asked: a
    // warning the screen tests let pass shows up in the real window on every start.
    if (!m_warnings.isEmpty() && QTest::currentTestFunction() &&
        !TestBatch::runningRowFailedForGood())
        QTest::qFail(qPrintable(QStringLiteral("QML reported while the screen was shown:\n") +
                                m_warnings.join(u'\n')),
                     __FILE__, __LINE__);
    qInstallMessageHandler(m_previousHandler);
    g_active = nullptr;
    if (m_root && m_root != m_window)
        delete m_root;
    m_ownedWindow.reset();
    if (m_window)
        delete m_window;
    // Here, inside the teardown's exemption: as a member it would go after it.
    m_engine.reset();
}

// Qt's own note when its queued stop of the animation timer finds the animation driver already
// stopped. It comes at random moments in offscreen runs and says nothing about the screen
// under test; matched whole, so no other message hides behind it.
static bool isQtAnimationDriverNote(const QString &message)
{
    return message == QLatin1String("QUnifiedTimer::stopAnimationDriver: driver is not running");
}

// The offscreen platform's note each time a widget window (the file chooser's dialog) passes
// on its size limits, which that platform has no use for; the desktop's platforms take them.
static bool isOffscreenSizeHintsNote(const QString &message)
{
    return message == QLatin1String("This plugin does not support propagateSizeHints()");
}

// Qt Multimedia's note, when its first player starts, that the machine has no sound server to
// talk to: the machine's, not the screen's.
static bool isNoSoundServerNote(const QString &message)
{
    return message == QLatin1String("PulseAudioService: pa_context_connect() failed");
}

void ScreenHarness::messageHandler(QtMsgType type, const QMessageLogContext &context,
                                   const QString &message)
{
    if (g_active && type != QtDebugMsg && type != QtInfoMsg && !isQtAnimationDriverNote(message) &&
        !isOffscreenSizeHintsNote(message) && !isNoSoundServerNote(message))
        g_active->m_warnings.append(message);
    if (g_active && g_active->m_previousHandler)
        g_active->m_previousHandler(type, context, message);
}

QString ScreenHarness::screensDir()
{
    return QStringLiteral(KORVANE_SCREENS_DIR);
}

void ScreenHarness::compile(QQmlComponent &component, const QUrl &url)
{
    const StallWatchdog::Exempt compiling;
    component.loadUrl(url);
}

void ScreenHarness::compile(QQmlComponent &component, const QByteArray &qml, const QUrl &url)
{
    const StallWatchdog::Exempt compiling;
    component.setData(qml, url);
}

// A window as the app's own main window is to what it holds: controls that set no font of
// their own (menu entries, fields, tooltips) read the body style at the chosen text scale.
std::unique_ptr<QQuickWindow> ScreenHarness::appWindow()
{
    QQmlComponent frame(m_engine.get());
    compile(frame,
            "import QtQuick\nimport QtQuick.Controls\nimport Korvane\n"
            "ApplicationWindow { font: Theme.font(Appearance.Body) }",
            QUrl(QStringLiteral("qrc:/Korvane/harness-window.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(frame.create()));
    if (!window)
        for (const QQmlError &e : frame.errors())
            m_warnings.append(e.toString());
    return window;
}

bool ScreenHarness::load(const QString &path, const QVariantMap &properties, QSize size)
{
    QQmlComponent component(m_engine.get());
    // Each harness has an engine of its own, which compiles the window's QML afresh (the app
    // does it once, at its start); what the screen then does as it is made is watched.
    compile(component, QUrl(QStringLiteral("qrc:/Korvane/") + path));
    if (component.isError()) {
        for (const QQmlError &e : component.errors())
            m_warnings.append(e.toString());
        return false;
    }
    QObject *object = component.createWithInitialProperties(properties);
    if (!object) {
        for (const QQmlError &e : component.errors())
            m_warnings.append(e.toString());
        return false;
    }
    m_root = object;
    if (auto *window = qobject_cast<QQuickWindow *>(object)) {
        m_window = window;
        if (size.isValid())
            window->resize(size);
    } else if (auto *item = qobject_cast<QQuickItem *>(object)) {
        m_ownedWindow = appWindow();
        if (!m_ownedWindow)
            return false;
        m_window = m_ownedWindow.get();
        m_window->setColor(QColor(0x14, 0x16, 0x1c));
        QSize windowSize = size;
        if (!windowSize.isValid()) {
            windowSize = QSize(qRound(item->implicitWidth()), qRound(item->implicitHeight()));
            if (windowSize.width() <= 0 || windowSize.height() <= 0)
                windowSize = QSize(1200, 800);
        }
        m_window->resize(windowSize);
        // Into the window's content area, as the app's content is: closing a popup gives the
        // keyboard back to that area, which hands it on to the item that last held it.
        auto *area = m_window->property("contentItem").value<QQuickItem *>();
        item->setParentItem(area ? area : m_window->contentItem());
        item->setSize(windowSize);
    } else {
        m_warnings.append(QStringLiteral("%1: root is neither a window nor an item").arg(path));
        return false;
    }
    // As the app's own window does: what a screen makes a part at a time (an asynchronous
    // Loader, the rows it holds) is made between frames, not all at once.
    if (!m_engine->incubationController())
        m_engine->setIncubationController(m_window->incubationController());
    m_window->show();
    settle();
    return true;
}

QQuickItem *ScreenHarness::rootItem() const
{
    return qobject_cast<QQuickItem *>(m_root);
}

void ScreenHarness::settle(int milliseconds)
{
    QCoreApplication::processEvents();
    QTest::qWait(milliseconds);
    // Then until what changed is laid out, however long a loaded machine takes to get there:
    // no screen still coming, nothing still made between frames, nothing still to be polished
    // (a list's polish can ask for rows made between frames, and those rows for a polish).
    while (m_window && !TestBatch::runningRowFailedForGood()) {
        waitForScreens();
        if (QQuickTest::qWaitForPolish(m_window) && !incubating() &&
            !screensLoading(m_window->contentItem()))
            break;
    }
}

bool ScreenHarness::incubating() const
{
    return m_engine->incubationController() &&
           m_engine->incubationController()->incubatingObjectCount() > 0;
}

bool ScreenHarness::screensLoading(QQuickItem *root)
{
    if (!root)
        return false;
    // A page's screen, or a sheet a Loader makes from its file (Loader.Loading).
    if ((root->inherits("ScreenLoader") && root->property("loading").toBool()) ||
        (root->inherits("QQuickLoader") && root->property("status").toInt() == 2))
        return true;
    const QList<QQuickItem *> children = root->childItems();
    return std::any_of(children.cbegin(), children.cend(),
                       [](QQuickItem *child) { return screensLoading(child); });
}

void ScreenHarness::waitForScreens()
{
    if (m_window)
        waitForScreens(m_window->contentItem());
    // And what is being made between frames.
    while (incubating())
        QTest::qWait(10);
}

void ScreenHarness::waitForScreens(QQuickItem *root)
{
    const QPointer<QQuickItem> watched(root);
    while (watched && screensLoading(watched))
        QTest::qWait(10);
}

QString ScreenHarness::savePng(const QString &name)
{
    if (!m_window)
        return {};
    settle();
    return savePng(m_window, name);
}

QString ScreenHarness::savePng(QQuickWindow *window, const QString &name)
{
    const QImage image = grab(window);
    if (image.isNull())
        return {};
    // Writing the picture out is the test's own record too.
    const StallWatchdog::Exempt recording;
    QDir().mkpath(screensDir());
    const QString file = screensDir() + u'/' + name + QStringLiteral(".png");
    return image.save(file) ? file : QString();
}

QImage ScreenHarness::grab(QQuickWindow *window)
{
    // The grab polishes and renders the window, as a frame of the screen does: its time is the
    // screen's, held to the limit like any other.
    return window ? window->grabWindow() : QImage();
}

bool ScreenHarness::setRenderMode(bool on)
{
    QQmlComponent component(m_engine.get());
    component.setData("import QtQuick\nimport Korvane\nQtObject { Component.onCompleted: "
                      "Theme.renderMode = " +
                          QByteArray(on ? "true" : "false") + " }",
                      QUrl());
    const std::unique_ptr<QObject> setter(component.create());
    if (!setter)
        m_warnings.append(component.errorString());
    return setter != nullptr;
}

int ScreenHarness::takeWarnings(const QString &text)
{
    return int(m_warnings.removeIf([&text](const QString &w) { return w.contains(text); }));
}

bool ScreenHarness::verifyNoWarnings()
{
    if (m_warnings.isEmpty())
        return true;
    QTest::qFail(qPrintable(QStringLiteral("QML reported:\n") + m_warnings.join(u'\n')), __FILE__,
                 __LINE__);
    // Reported once: a window kept for the next row fails that row only for what it says.
    m_warnings.clear();
    return false;
}
