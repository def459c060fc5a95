import QtQuick
import QtQuick.Shapes
import Korvane

// The first-run flow's full-window backdrop: a deep violet gradient with three still colour
// clouds.
Item {
    id: bg

    Shape {
        anchors.fill: parent
        RoundedRectPath {
            w: bg.width
            h: bg.height
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: bg.width
                y2: bg.height
                GradientStop {
                    position: 0
                    color: Qt.rgba(0.09, 0.07, 0.24, 1)
                }
                GradientStop {
                    position: 1
                    color: Qt.rgba(0.05, 0.05, 0.14, 1)
                }
            }
        }
    }
    Glow {
        x: bg.width / 2 - 220 - width / 2
        y: bg.height / 2 - 240 - height / 2
        diameter: Math.min(520, bg.height)
        blur: 150
        color: Qt.rgba(0.55, 0.4, 1.0, 0.38)
    }
    Glow {
        x: bg.width / 2 + 240 - width / 2
        y: bg.height / 2 + 240 - height / 2
        diameter: Math.min(480, bg.height)
        blur: 150
        color: Qt.rgba(0.24, 0.86, 1.0, 0.3)
    }
    Glow {
        x: bg.width / 2 + 260 - width / 2
        y: bg.height / 2 - 220 - height / 2
        diameter: Math.min(380, bg.height)
        blur: 140
        color: Qt.rgba(1.0, 0.45, 0.78, 0.16)
    }
}
