import QtQuick
import Korvane

// The first-run flow's full-window backdrop: a deep violet gradient with three still colour
// clouds.
Item {
    id: bg
    // Still: drawn once into one image, so a frame of the breathing badges in front of it
    // does not blend the gradient and three large clouds again. The raster renderer
    // redraws only what changed, so it needs none.
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software

    DiagonalGradient {
        anchors.fill: parent
        startColor: Qt.rgba(0.09, 0.07, 0.24, 1)
        endColor: Qt.rgba(0.05, 0.05, 0.14, 1)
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
