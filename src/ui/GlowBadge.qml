import QtQuick
import Korvane

// A big symbol or picture over a softly pulsing blurred circle. pulse switches between the
// rest and the pulse scale; the owner flips it, and the glow eases there in steps.
Item {
    id: badge
    property color glowColor: Theme.signal
    property real glowWidth: 150
    property real glowBlur: 50
    property real restScale: 0.95
    property real pulseScale: 1.1
    property bool pulse: false
    default property alias foreground: front.data

    // How far the glow reaches from the badge's centre at its widest breath: it draws past the
    // badge's own box by its blur.
    readonly property real glowReach: glowWidth / 2 * Math.max(restScale, pulseScale) + glowBlur

    implicitWidth: Math.max(glowWidth, front.childrenRect.width)
    implicitHeight: Math.max(glowWidth, front.childrenRect.height)

    // How far the glow has breathed out: 0 at the rest scale, 1 at the pulse scale.
    readonly property real breath: ease.value
    SteppedEase {
        id: ease
        target: badge.pulse ? 1 : 0
        duration: 1800
    }

    Glow {
        anchors.centerIn: parent
        diameter: badge.glowWidth
        blur: badge.glowBlur
        color: badge.glowColor
        scale: badge.restScale + (badge.pulseScale - badge.restScale) * badge.breath
    }
    Item {
        id: front
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
