import QtQuick
import QtQuick.Shapes
import Korvane

// A page's soft two-spot wash of one colour: a large glow from the top leading area and a
// paler, smaller one from the bottom trailing corner.
Shape {
    id: wash
    property color color: Theme.accent

    readonly property color paler: Appearance.mix(color, "white", 0.25)

    RoundedRectPath {
        w: wash.width
        h: wash.height
        fillGradient: RadialGradient {
            centerX: wash.width * 0.28
            centerY: wash.height * 0.1
            centerRadius: 720
            focalX: centerX
            focalY: centerY
            // Flat inside the start radius (a focal circle would leave a hole there).
            GradientStop { position: 0; color: Qt.rgba(wash.color.r, wash.color.g, wash.color.b, wash.color.a * 0.32) }
            GradientStop { position: 40 / 720; color: Qt.rgba(wash.color.r, wash.color.g, wash.color.b, wash.color.a * 0.32) }
            GradientStop { position: 1; color: Qt.rgba(wash.color.r, wash.color.g, wash.color.b, 0) }
        }
    }
    RoundedRectPath {
        w: wash.width
        h: wash.height
        fillGradient: RadialGradient {
            centerX: wash.width * 0.9
            centerY: wash.height * 0.95
            centerRadius: 520
            focalX: centerX
            focalY: centerY
            GradientStop { position: 0; color: Qt.rgba(wash.paler.r, wash.paler.g, wash.paler.b, wash.paler.a * 0.16) }
            GradientStop { position: 20 / 520; color: Qt.rgba(wash.paler.r, wash.paler.g, wash.paler.b, wash.paler.a * 0.16) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
}
