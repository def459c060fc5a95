#pragma once

#include <QIcon>

// How the desktop knows the app's windows: by the desktop entry they belong to
// (dist/linux/korvane.desktop, whose name and icon the panel shows and groups them under; on
// Wayland the only link between a window and its entry), and by the icon the title bar and the
// task switcher draw (_NET_WM_ICON under X11), the same drawing the entry installs.
namespace WindowIdentity {

// The desktop entry's name, without ".desktop".
inline constexpr char kDesktopFileName[] = "korvane";

// The app's icon, drawn from its SVG at whatever size is asked.
[[nodiscard]] QIcon icon();

// Gives the running application both; call once its application object exists and before
// the first window is shown.
void apply();

} // namespace WindowIdentity
