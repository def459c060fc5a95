import QtQuick
import Korvane

// A big symbol or picture over a softly pulsing blurred circle. pulse switches between the
// rest and the pulse scale; the owner animates it.
Item {
    id: badge
    property color glowColor: Theme.signal
    property real glowWidth: 150
    property real glowBlur: 50
    property real restScale: 0.95
    property real pulseScale: 1.1
    property bool pulse: false
    default property alias foreground: front.data

    implicitWidth: Math.max(glowWidth, front.childrenRect.width)
    implicitHeight: Math.max(glowWidth, front.childrenRect.height)

    // How far the glow has breathed out: 0 at the rest scale, 1 at the pulse scale.
    property real breath: pulse ? 1 : 0
    Behavior on breath {
        enabled: !Theme.renderMode
        NumberAnimation {
            duration: 1400
            easing.type: Easing.InOutSine
        }
    }
    // The raster renderer repaints the whole glow for every new scale; there the breath moves
    // in a few visible steps instead of every frame, so an idle sheet costs almost nothing.
    readonly property real shownBreath: GraphicsInfo.api === GraphicsInfo.Software
                                        ? Math.round(breath * 8) / 8 : breath

    Glow {
        anchors.centerIn: parent
        diameter: badge.glowWidth
        blur: badge.glowBlur
        color: badge.glowColor
        scale: badge.restScale + (badge.pulseScale - badge.restScale) * badge.shownBreath
    }
    Item {
        id: front
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
