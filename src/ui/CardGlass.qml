import QtQuick
import Korvane

// The card background of most screens; put it behind content (anchors.fill the card).
// Dark: a glass look live, a plain material when rendered to images. Light: white.
Item {
    id: glass
    property real cornerRadius: Theme.cardRadius

    // One fill for the three looks (rather than a rectangle for each, two of them hidden):
    // every card of every screen has one.
    Rectangle {
        objectName: "glassFill"
        anchors.fill: parent
        radius: glass.cornerRadius
        // Light: white. Still form: the regular material, a denser even fill.
        color: Theme.dark ? Qt.rgba(0.16, 0.16, 0.21, 0.78) : "white"
        // Live glass: a faint sheen that lets the backdrop's glows through.
        gradient: Theme.dark && !Theme.renderMode ? sheen : undefined

        Gradient {
            id: sheen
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
    Rectangle {
        anchors.fill: parent
        radius: glass.cornerRadius
        color: "transparent"
        border.width: Theme.hairline
        border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)
    }
}
