import QtQuick
import Korvane

// A still pulse line in one colour: a soft glow, the line with a horizontal fade, and two
// glowing dots on the beat.
Canvas {
    id: graphic
    property color color: "white"
    // Rectangles of this drawing (x, y, width, height) that the line leaves clear: the texts
    // laid over it, which a line drawn through them would strike out.
    property var clearAreas: []

    readonly property PulseWave wave: PulseWave {}

    onColorChanged: requestPaint()
    onClearAreasChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()

    function faded(alpha) {
        return Qt.rgba(color.r, color.g, color.b, color.a * alpha)
    }

    function strokeWave(ctx, points) {
        ctx.beginPath()
        ctx.moveTo(points[0].x, points[0].y)
        for (let i = 1; i < points.length; ++i)
            ctx.lineTo(points[i].x, points[i].y)
        ctx.stroke()
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        if (width <= 0 || height <= 0)
            return
        const points = wave.path(0, 0, width, height)
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.miterLimit = 10

        // Glow: wide faint strokes, each narrower one adding to the middle, in place of a
        // blurred shadow (the canvas blurs on the GUI thread, pixel by pixel: a fifth of a
        // second for a header this wide, each time a category page opens).
        for (const [widthOfStroke, alpha] of [[26, 0.04], [18, 0.06], [10, 0.1]]) {
            ctx.strokeStyle = faded(alpha)
            ctx.lineWidth = widthOfStroke
            strokeWave(ctx, points)
        }

        // The line, fading in from the leading edge and out towards the trailing one.
        const fade = ctx.createLinearGradient(0, 0, width, 0)
        fade.addColorStop(0, faded(0.35))
        fade.addColorStop(0.5, faded(1))
        fade.addColorStop(1, faded(0.5))
        ctx.strokeStyle = fade
        ctx.lineWidth = 3
        strokeWave(ctx, points)

        // The dots, each in a halo of fainter discs.
        for (const d of wave.dots) {
            for (const [radius, alpha] of [[10, 0.12], [7, 0.2], [5, 0.35], [3.5, 1]]) {
                ctx.fillStyle = faded(alpha)
                ctx.beginPath()
                ctx.arc(d[0] * width, d[1] * height, radius, 0, 2 * Math.PI)
                ctx.fill()
            }
        }

        for (const r of clearAreas)
            ctx.clearRect(r.x, r.y, r.width, r.height)
    }
}
