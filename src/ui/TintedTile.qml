import QtQuick
import QtQuick.Shapes
import Korvane

// A rounded rectangle filled with the gradient of a tint: from the tint at the top leading
// corner to the tint mixed with black (by mix) at the bottom trailing one.
Shape {
    id: tile
    property color tint: Theme.signal
    property color endColor: Theme.shade(tint, mix)
    property real mix: 0.35
    property real cornerRadius: 16

    RoundedRectPath {
        w: tile.width
        h: tile.height
        radius: tile.cornerRadius
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: tile.width
            y2: tile.height
            GradientStop {
                position: 0
                color: tile.tint
            }
            GradientStop {
                position: 1
                color: tile.endColor
            }
        }
    }
}
