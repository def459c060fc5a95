import QtQuick
import QtQuick.Shapes

// A free-standing blurred circle, centred on this item's centre; it draws past its own
// bounds as far as the blur reaches, so place it by its centre.
Item {
    id: glow
    property real diameter: 100
    property real blur: 60
    property color color: "white"

    implicitWidth: diameter
    implicitHeight: diameter

    Shape {
        readonly property real reach: grad.reach
        // Through a layer: kept inside a scrolling parent's clip on the raster renderer.
        layer.enabled: true
        x: glow.width / 2 - reach
        y: glow.height / 2 - reach
        width: 2 * reach
        height: 2 * reach

        RoundedRectPath {
            w: 2 * grad.reach
            h: 2 * grad.reach
            fillGradient: GlowGradient {
                id: grad
                cx: grad.reach
                cy: grad.reach
                diameter: glow.diameter
                blur: glow.blur
                color: glow.color
            }
        }
    }
}
