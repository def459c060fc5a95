import QtQuick
import Korvane

// The glow badge of a granted permission and of the final page: a white check on a green
// disc. size 104 for the granted view, 110 (with the wider glow) for the final page.
GlowBadge {
    id: check
    property real size: 104
    property color discColor: Theme.goodGreen

    glowColor: Theme.alpha(discColor, 0.45)
    glowWidth: size >= 110 ? 180 : 170
    glowBlur: 55
    restScale: 0.92
    pulseScale: 1.12

    Item {
        width: check.size
        height: check.size
        // The glyph's check is cut out of its disc, so a white disc behind shows it white.
        Rectangle {
            anchors.centerIn: parent
            width: check.size * 0.5
            height: width
            radius: width / 2
            color: "white"
        }
        Symbol {
            anchors.centerIn: parent
            name: "checkmark.circle.fill"
            size: check.size
            color: check.discColor
        }
    }
}
