#pragma once

#include <QSize>

class QQmlApplicationEngine;
class QQuickWindow;

// The app's window as main() makes it: the real engine loads the real main page, and the
// window is shown. What an engine so loaded does at its destruction is what the app does at
// its end, so tests of the teardown hold the engine as main() does and let it go.
namespace RealMainWindow {
// Loads the window into engine, resizes it when a size is given, shows it and waits until it
// is exposed; null when it can't be loaded or shown.
[[nodiscard]] QQuickWindow *loadAndShow(QQmlApplicationEngine &engine, QSize size = {});
} // namespace RealMainWindow
