import QtQuick
import Korvane

// A share as a bar with eight tick marks; a share of 0 still shows a stub.
Item {
    id: fuel
    property real fraction: 0
    property color tint: Theme.accent

    implicitHeight: 15

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.08)
    }
    Rectangle {
        objectName: "fuelFill"
        height: parent.height
        radius: height / 2
        width: Math.max(10, parent.width * Math.max(0, Math.min(1, fuel.fraction)))
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.alpha(fuel.tint, 0.75) }
            GradientStop { position: 1; color: fuel.tint }
        }
    }
    Repeater {
        model: 8
        Rectangle {
            required property int index
            x: fuel.width * (index + 1) / 9
            width: 1
            height: fuel.height
            color: Qt.rgba(0, 0, 0, 0.28)
        }
    }
}
