#pragma once

#include "LocalOnlyNetworkFactory.h"
#include "StallWatchdog.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;
#include <QQuickWindow>

// Loads one QML component of the Korvane module offscreen, records every QML warning or
// error while it lives, and writes what it shows to <build>/screens/<name>.png. A warning
// fails the running test when the harness goes, unless the test cleared it on purpose. While
// it lives the GUI thread is watched (StallWatchdog): a hold past the limit fails the test.
// Its engine is set up as the app's: the same network access (a fetch it refuses is logged,
// and so fails the test) and plain tooltips.
class ScreenHarness : public QObject
{
    Q_OBJECT

public:
    ScreenHarness();
    ~ScreenHarness() override;

    [[nodiscard]] QQmlEngine *engine() const { return m_engine.get(); }

    // path is the file's path inside the module, e.g. "app/window/Main.qml". A component whose
    // root is an Item is shown in a window like the app's main window (its controls read the
    // same font) of the given size (its implicit size, else 1200 x 800, when none is given).
    // False when it failed to load.
    bool load(const QString &path, const QVariantMap &properties = {}, QSize size = {});

    // The test's own QML (a file of the tests folder, or inline), compiled into component the
    // way load() compiles a screen: the engine's loader thread compiles it while the GUI
    // thread waits, which is the test's setting up, not a screen's hold.
    static void compile(QQmlComponent &component, const QUrl &url);
    static void compile(QQmlComponent &component, const QByteArray &qml, const QUrl &url = {});

    [[nodiscard]] QObject *root() const { return m_root; }
    // The root as an item; nullptr when it is a window.
    [[nodiscard]] QQuickItem *rootItem() const;
    [[nodiscard]] QQuickWindow *window() const { return m_window; }

    // Lets bindings, animations and pending events settle, and every screen the window is
    // loading come (see waitForScreens).
    void settle(int milliseconds = 50);
    // Waits, answering the event loop, until no screen under the window's content is still
    // being compiled (a page's screen arrives once its files are ready) and nothing is still
    // being made between frames: as long as that takes.
    void waitForScreens();
    // The same for the screens under root.
    static void waitForScreens(QQuickItem *root);
    // Whether a screen under root (a page's, or a sheet a Loader makes from its file) is still
    // being compiled or made.
    [[nodiscard]] static bool screensLoading(QQuickItem *root);

    // Renders the window and writes it as a PNG; returns the file's path (empty on failure).
    QString savePng(const QString &name);
    // The same for another window the test shows (no settling first).
    static QString savePng(QQuickWindow *window, const QString &name);
    // What the window shows, drawn once more into a picture for the test to read. The drawing
    // polishes and renders the window as its frames do, and the stall watchdog counts it as it
    // counts them; only writing the picture out (savePng) is the test's own.
    [[nodiscard]] QImage grab() const { return grab(m_window); }
    [[nodiscard]] static QImage grab(QQuickWindow *window);

    // Sets the kit's still-image flag (Theme.renderMode) in this engine, the way the
    // renderer does; screens then draw without motion or interaction. False, with the
    // error recorded as a warning, when it could not be set.
    [[nodiscard]] bool setRenderMode(bool on);

    [[nodiscard]] QStringList warnings() const { return m_warnings; }
    void clearWarnings() { m_warnings.clear(); }
    // Takes every recorded message holding text out of those the harness reports, wherever
    // it came among them, and returns how many there were.
    int takeWarnings(const QString &text);

    // Fails the current test when anything was reported (and forgets it, once told).
    [[nodiscard]] bool verifyNoWarnings();

    static QString screensDir();

private:
    // Something of a screen is still being made between frames.
    [[nodiscard]] bool incubating() const;

    static void messageHandler(QtMsgType type, const QMessageLogContext &context,
                               const QString &message);
    // The window an item is shown in: one like the app's main window (null, with the error
    // recorded, when it could not be made).
    [[nodiscard]] std::unique_ptr<QQuickWindow> appWindow();

    // First, so it watches the engine's making and the screen's ending too.
    StallWatchdog::Watch m_watch;
    // Before the engine, so it outlives it.
    LocalOnlyNetworkFactory m_network;
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QObject> m_root;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<QQuickWindow> m_ownedWindow;
    QStringList m_warnings;
    QtMessageHandler m_previousHandler = nullptr;
};

// Fails the test with the recorded messages when a screen reported any warning.
#define KORVANE_VERIFY_NO_QML_WARNINGS(harness)                                                    \
    do {                                                                                           \
        if (!(harness).verifyNoWarnings())                                                         \
            return;                                                                                \
    } while (false)
