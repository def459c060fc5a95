#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <memory>

class LocalOnlyNetworkFactory;
class QQmlEngine;

// One screen as the renderer builds it: a QML file of the module with its initial
// properties, drawn over the backdrop, or over the shot base colour that covers it.
struct ShotScreen
{
    // The file's path inside the module, e.g. "dashboard/OverviewView.qml".
    QString path;
    QVariantMap properties;
    bool onShotBase = false;
};

// One pass of a shot: the file suffix and the colour scheme the screen is drawn in.
struct RenderVariant
{
    QString suffix;
    bool dark = false;
};

// Draws screens of the app, off screen, into PNG files: each shot once light and once dark,
// at twice its size in pixels, with the still-image flag on, the "signal" accent and text
// scale 1.0 whatever the settings say. Files are named "vx_<shot>_<suffix>.png" and land in
// the app's private folder (or the folder given), each replacing a file of that name without
// following a link there. Nothing is reported: a variant that can't be drawn or written
// leaves its file missing and the next one is still drawn.
class ScreenRenderer
{
public:
    // Without an engine the renderer makes its own, so the screens it draws never restyle a
    // window on screen; an empty folder means the private folder.
    explicit ScreenRenderer(const QString &folder = {}, QQmlEngine *engine = nullptr);
    ~ScreenRenderer();
    ScreenRenderer(const ScreenRenderer &) = delete;
    ScreenRenderer &operator=(const ScreenRenderer &) = delete;

    static constexpr double kScale = 2.0;

    // "light", then "dark".
    [[nodiscard]] static const QList<RenderVariant> &variants();

    // The folder the files go to; empty when there is none.
    [[nodiscard]] QString folder() const { return m_folder; }
    [[nodiscard]] QString filePath(const QString &shot, const RenderVariant &variant) const;

    // Both variants of one shot of size (in points), light first.
    void renderShot(const ShotScreen &screen, const QString &name, QSizeF size);

    // One variant as an image of twice size in pixels; a null image when it could not be
    // drawn.
    [[nodiscard]] QImage renderImage(const ShotScreen &screen, QSizeF size,
                                     const RenderVariant &variant);

private:
    [[nodiscard]] QObject *theme();

    QString m_folder;
    // Before the engine it serves, so it outlives it.
    std::unique_ptr<LocalOnlyNetworkFactory> m_network;
    std::unique_ptr<QQmlEngine> m_ownEngine;
    QPointer<QQmlEngine> m_engine;
    QPointer<QObject> m_theme;
};
