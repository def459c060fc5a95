import QtQuick
import Korvane

// The welcome page's glow badge: the app's icon over two glows, a sparkle at its corner.
GlowBadge {
    id: hero
    // The app's own icon; without one a tinted tile with the app's symbol stands in.
    property url iconSource

    glowColor: Theme.alpha(Theme.signal, 0.45)
    glowWidth: 200
    glowBlur: 60
    restScale: 0.9
    pulseScale: 1.15

    Item {
        width: 200
        height: 200

        Glow {
            x: 100 + 40 - width / 2
            y: 100 - 20 - height / 2
            diameter: 160
            blur: 50
            color: Qt.rgba(0.6, 0.4, 1.0, 0.4)
        }
        Item {
            anchors.centerIn: parent
            width: 128
            height: 128
            SoftShadow {
                anchors.fill: parent
                anchors.margins: 8
                cornerRadius: 28
                radius: 18
                offsetY: 8
                color: Qt.rgba(0, 0, 0, 0.45)
            }
            Image {
                anchors.fill: parent
                source: hero.iconSource
                visible: hero.iconSource.toString().length > 0
                fillMode: Image.PreserveAspectFit
                smooth: true
            }
            TintedTile {
                anchors.fill: parent
                anchors.margins: 8
                visible: hero.iconSource.toString().length === 0
                tint: Theme.signal
                mix: 0.45
                cornerRadius: 26
                Symbol {
                    anchors.centerIn: parent
                    name: "waveform.path.ecg"
                    size: 64
                    color: "white"
                }
            }
        }
        Symbol {
            x: 100 + 48 - width / 2
            y: 100 - 44 - height / 2
            name: "sparkles"
            size: 24
            color: Theme.signal
        }
    }
}
