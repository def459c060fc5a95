import QtQuick
import Korvane

// The background of small tiles.
Rectangle {
    property real cornerRadius: 12

    radius: cornerRadius
    color: Theme.dark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0.96, 0.97, 0.99, 1)
    border.width: Theme.hairline
    border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.05)
}
