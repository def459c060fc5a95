import QtQuick
import Korvane

// The icon tile of a feature row.
Item {
    id: tile
    property string icon
    property color color: Theme.signal

    implicitWidth: 56
    implicitHeight: 56

    SoftShadow {
        anchors.fill: parent
        cornerRadius: 16
        radius: 10
        offsetY: 4
        color: Theme.alpha(tile.color, 0.5)
    }
    TintedTile {
        anchors.fill: parent
        tint: tile.color
        mix: 0.35
        cornerRadius: 16
    }
    Symbol {
        anchors.centerIn: parent
        name: tile.icon
        size: 24
        color: "white"
    }
}
