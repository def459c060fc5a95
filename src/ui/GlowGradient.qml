import QtQuick
import QtQuick.Shapes

// A blurred filled circle drawn as a radial gradient: a disc of the given diameter, blurred
// with the given radius, centred at (cx, cy). Gradients cost little under the software
// renderer, where a real blur of radius 90-150 would not.
RadialGradient {
    id: g
    property real cx: 0
    property real cy: 0
    property real diameter: 100
    property real blur: 60
    property color color: "white"

    readonly property real discRadius: Math.max(1, diameter / 2)
    // The blur's spread; a Gaussian of this sigma fades to nothing within 2 sigma.
    readonly property real sigma: Math.max(1, blur / 2)
    readonly property real reach: discRadius + 2 * sigma

    function level(fraction) {
        // Disc edge convolved with a Gaussian, along the radius: 1 - Phi((d - a) / sigma).
        const d = fraction * reach;
        const z = (d - discRadius) / sigma;
        const t = 1 / (1 + 0.3275911 * Math.abs(z) / Math.SQRT2);
        const erf = 1 - (((((1.061405429 * t - 1.453152027) * t) + 1.421413741) * t - 0.284496736) * t + 0.254829592) * t * Math.exp(-z * z / 2);
        const phi = 0.5 * (1 + (z < 0 ? -erf : erf));
        return 1 - phi;
    }
    function stopColor(fraction) {
        return Qt.rgba(color.r, color.g, color.b, color.a * level(fraction));
    }

    centerX: cx
    centerY: cy
    focalX: cx
    focalY: cy
    centerRadius: reach
    focalRadius: 0
    spread: ShapeGradient.PadSpread

    GradientStop {
        position: 0.0
        color: g.stopColor(0.0)
    }
    GradientStop {
        position: 0.3
        color: g.stopColor(0.3)
    }
    GradientStop {
        position: 0.5
        color: g.stopColor(0.5)
    }
    GradientStop {
        position: 0.62
        color: g.stopColor(0.62)
    }
    GradientStop {
        position: 0.74
        color: g.stopColor(0.74)
    }
    GradientStop {
        position: 0.86
        color: g.stopColor(0.86)
    }
    GradientStop {
        position: 1.0
        color: Qt.rgba(g.color.r, g.color.g, g.color.b, 0)
    }
}
