import QtQuick
import Korvane

// The keyboard focus mark of a kit control: an accent outline a little outside the control's
// shape. Shown only while the control holds the keyboard focus, never for a mouse click.
Rectangle {
    id: ring
    objectName: "focusRing"
    // Whether the owner holds the keyboard focus.
    property bool shown: false
    // The owner's corner radius; the ring follows it at its own distance.
    property real cornerRadius: 8
    readonly property real gap: 3

    anchors.fill: parent
    anchors.margins: -gap
    radius: cornerRadius + gap
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
    z: 10

    // A dark hairline inside the accent: the ring still stands out around a control filled
    // with the accent or glowing in it.
    Rectangle {
        anchors.fill: parent
        anchors.margins: ring.border.width
        radius: Math.max(0, ring.radius - ring.border.width)
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.55)
    }
}
