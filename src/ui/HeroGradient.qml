import QtQuick
import QtQuick.Shapes
import Korvane

// The dashboard hero's background: a violet-to-blue diagonal with a cyan and a pink glow.
// cornerRadius rounds (and clips) it.
Shape {
    id: hero
    property real cornerRadius: 0

    RoundedRectPath {
        w: hero.width
        h: hero.height
        radius: hero.cornerRadius
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: hero.width
            y2: hero.height
            GradientStop {
                position: 0
                color: Qt.rgba(0.4, 0.4, 1.0, 1)
            }
            GradientStop {
                position: 0.5
                color: Qt.rgba(0.55, 0.35, 1.0, 1)
            }
            GradientStop {
                position: 1
                color: Qt.rgba(0.3, 0.65, 1.0, 1)
            }
        }
    }
    RoundedRectPath {
        w: hero.width
        h: hero.height
        radius: hero.cornerRadius
        fillGradient: GlowGradient {
            cx: hero.width - 170 + 60
            cy: hero.height / 2 + 60
            diameter: Math.min(340, hero.height)
            blur: 120
            color: Qt.rgba(0.24, 0.86, 1.0, 0.5)
        }
    }
    RoundedRectPath {
        w: hero.width
        h: hero.height
        radius: hero.cornerRadius
        fillGradient: GlowGradient {
            cx: 130 - 40
            cy: hero.height / 2 - 40
            diameter: Math.min(260, hero.height)
            blur: 110
            color: Qt.rgba(1.0, 0.45, 0.85, 0.35)
        }
    }
}
