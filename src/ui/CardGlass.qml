import QtQuick
import Korvane

// The card background of most screens; put it behind content (anchors.fill the card).
// Dark: a glass look live, a plain material when rendered to images. Light: white.
Item {
    id: glass
    property real cornerRadius: Theme.cardRadius

    Rectangle {
        anchors.fill: parent
        radius: glass.cornerRadius
        visible: !Theme.dark
        color: "white"
    }
    // Live glass: a faint sheen that lets the backdrop's glows through.
    Rectangle {
        anchors.fill: parent
        radius: glass.cornerRadius
        visible: Theme.dark && !Theme.renderMode
        gradient: Gradient {
            GradientStop {
                position: 0.0
                color: Qt.rgba(1, 1, 1, 0.10)
            }
            GradientStop {
                position: 1.0
                color: Qt.rgba(1, 1, 1, 0.05)
            }
        }
    }
    // Still form: the regular material, a denser even fill.
    Rectangle {
        anchors.fill: parent
        radius: glass.cornerRadius
        visible: Theme.dark && Theme.renderMode
        color: Qt.rgba(0.16, 0.16, 0.21, 0.78)
    }
    Rectangle {
        anchors.fill: parent
        radius: glass.cornerRadius
        color: "transparent"
        border.width: Theme.hairline
        border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)
    }
}
