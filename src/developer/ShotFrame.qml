import QtQuick
import Korvane

// What a screen is drawn on for an image: the window's backdrop, the shot base colour over
// it where asked, and the screen on top, filling the shot's width from the top.
Item {
    id: frame

    property bool onShotBase: false
    readonly property Item content: host

    Backdrop {
        anchors.fill: parent
    }
    // A colour layer takes all the space it is offered, so these shots have the same dark
    // ground in both colour schemes.
    Rectangle {
        anchors.fill: parent
        visible: frame.onShotBase
        color: Qt.rgba(0.05, 0.06, 0.10, 1)
    }
    Item {
        id: host
        anchors.fill: parent
    }
}
