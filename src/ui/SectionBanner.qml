import QtQuick
import QtQuick.Shapes
import Korvane

// A tinted banner behind headers: a diagonal shade of the tint with two soft white glows.
// cornerRadius rounds (and clips) it; 0 leaves a plain rectangle.
Shape {
    id: banner
    property color tint: Theme.accent
    property real cornerRadius: 0

    // Drawn through a layer, which keeps the banner inside a scrolling parent's clip on the
    // raster renderer; drawn straight, it painted over what sits above the scroll area.
    layer.enabled: true

    RoundedRectPath {
        w: banner.width
        h: banner.height
        radius: banner.cornerRadius
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: banner.width
            y2: banner.height
            GradientStop {
                position: 0
                color: banner.tint
            }
            GradientStop {
                position: 1
                color: Theme.shade(banner.tint, 0.42)
            }
        }
    }
    // Top trailing glow: a 240-wide circle moved 60 right and 60 up.
    RoundedRectPath {
        w: banner.width
        h: banner.height
        radius: banner.cornerRadius
        fillGradient: GlowGradient {
            cx: banner.width - 120 + 60
            cy: banner.height / 2 - 60
            diameter: Math.min(240, banner.height)
            blur: 90
            color: Qt.rgba(1, 1, 1, 0.14)
        }
    }
    // Bottom leading glow: a 200-wide circle moved 40 left and 40 down.
    RoundedRectPath {
        w: banner.width
        h: banner.height
        radius: banner.cornerRadius
        fillGradient: GlowGradient {
            cx: 100 - 40
            cy: banner.height / 2 + 40
            diameter: Math.min(200, banner.height)
            blur: 90
            color: Qt.rgba(1, 1, 1, 0.08)
        }
    }
}
