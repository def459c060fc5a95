import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Korvane

// The menu bar item's panel: a frameless window under the item holding the widget. It
// hides when it loses focus, like a menu.
Window {
    id: panel

    required property AppModel model

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: widget.implicitWidth
    height: widget.implicitHeight
    color: Theme.dark ? Qt.rgba(0.08, 0.08, 0.12, 1) : "white"

    onActiveChanged: if (!active) panel.hide()

    // The widget's own popups take the keyboard when they open, as the main window's do.
    PopupGuard {
        overlay: widget.Overlay.overlay
    }

    WidgetView {
        id: widget
        anchors.fill: parent
        model: panel.model
    }
}
