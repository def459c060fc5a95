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

    Glow {
        anchors.centerIn: parent
        diameter: badge.glowWidth
        blur: badge.glowBlur
        color: badge.glowColor
        scale: badge.pulse ? badge.pulseScale : badge.restScale
        Behavior on scale  {
            enabled: !Theme.renderMode
            NumberAnimation {
                duration: 1400
                easing.type: Easing.InOutSine
            }
        }
    }
    Item {
        id: front
        anchors.centerIn: parent
        width: childrenRect.width
        height: childrenRect.height
    }
}
