import QtQuick
import Korvane

// The glow badge of a permission page: the symbol on a tinted gradient tile.
GlowBadge {
    id: icon
    property color tint: Theme.signal
    property string symbol

    glowColor: Theme.alpha(tint, 0.4)
    glowWidth: 150
    glowBlur: 50
    restScale: 0.95
    pulseScale: 1.1

    Item {
        width: 120
        height: 120
        SoftShadow {
            anchors.fill: parent
            cornerRadius: 30
            radius: 20
            offsetY: 8
            color: Theme.alpha(icon.tint, 0.6)
        }
        TintedTile {
            anchors.fill: parent
            tint: icon.tint
            mix: 0.4
            cornerRadius: 30
        }
        Symbol {
            anchors.centerIn: parent
            name: icon.symbol
            size: 64
            color: "white"
        }
    }
}
