import QtQuick
import Korvane

// A free-standing blurred circle, centred on this item's centre; it draws past its own
// bounds as far as the blur reaches, so place it by its centre.
Item {
    id: glow
    property real diameter: 100
    property real blur: 60
    property color color: "white"

    implicitWidth: diameter
    implicitHeight: diameter

    GlowDisc {
        id: disc
        x: glow.width / 2 - reach
        y: glow.height / 2 - reach
        width: 2 * reach
        height: 2 * reach
        diameter: glow.diameter
        blur: glow.blur
        color: glow.color
    }
}
