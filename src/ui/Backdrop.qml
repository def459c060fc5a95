import QtQuick
import Korvane

// The window background: a deep diagonal gradient with three soft colour glows. Live, it
// also tints the hosting window; rendered to images it leaves the window alone.
Item {
    id: backdrop

    // Drawn once into a texture under a hardware renderer, which otherwise paints the
    // gradient and three large blurred glows again with every frame of anything above it
    // (the live figures update every few seconds). The software renderer repaints only what
    // changed and needs none.
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && !Theme.renderMode

    Loader {
        active: !Theme.renderMode
        sourceComponent: WindowConfigurator {
            translucency: 0.02
            dark: Theme.dark
        }
    }

    DiagonalGradient {
        anchors.fill: parent
        startColor: Theme.dark ? Qt.rgba(0.08, 0.08, 0.15, 1) : Qt.rgba(0.93, 0.95, 0.99, 1)
        endColor: Theme.dark ? Qt.rgba(0.04, 0.04, 0.08, 1) : Qt.rgba(0.86, 0.89, 0.96, 1)
    }
    Glow {
        x: backdrop.width / 2 - 260 - width / 2
        y: backdrop.height / 2 - 300 - height / 2
        diameter: Math.min(560, backdrop.height)
        blur: 150
        color: Qt.rgba(0.55, 0.45, 1.0, Theme.dark ? 0.3 : 0.16)
    }
    Glow {
        x: backdrop.width / 2 + 280 - width / 2
        y: backdrop.height / 2 + 260 - height / 2
        diameter: Math.min(520, backdrop.height)
        blur: 150
        color: Qt.rgba(0.24, 0.86, 1.0, Theme.dark ? 0.22 : 0.14)
    }
    Glow {
        x: backdrop.width / 2 + 300 - width / 2
        y: backdrop.height / 2 - 260 - height / 2
        diameter: Math.min(420, backdrop.height)
        blur: 150
        color: Qt.rgba(1.0, 0.45, 0.78, Theme.dark ? 0.16 : 0.1)
    }
}
