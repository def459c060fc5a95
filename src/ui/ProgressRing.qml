import QtQuick
import QtQuick.Shapes
import Korvane

// A ring gauge filling its square: a full-circle track and, on it, an arc from twelve
// o'clock clockwise over fraction of the circle. Each circle is drawn as two arcs of at most
// half a turn: one arc of a whole turn starts and ends at the same point, and the default
// (OpenGL) renderer may draw nothing for it, so a full score would show an empty ring.
Item {
    id: ring

    // 0 to 1; clamped.
    property real fraction: 0
    property real lineWidth: 8
    property color trackColor: Theme.quaternaryFill
    property color arcColor: Theme.accent
    // The arc's ends are round, the track's flat.
    property bool roundCap: true

    readonly property real shown: Math.max(0, Math.min(1, fraction))
    readonly property real centre: width / 2
    readonly property real radius: Math.max(0, (width - lineWidth) / 2)
    // The arc as two sweeps: up to half a turn, then the rest.
    readonly property real firstSweep: 360 * Math.min(shown, 0.5)
    readonly property real secondSweep: 360 * Math.max(0, shown - 0.5)

    implicitWidth: 84
    implicitHeight: width

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: ring.trackColor
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.centre; centerY: ring.centre
                radiusX: ring.radius; radiusY: ring.radius
                startAngle: -90; sweepAngle: 180
            }
            PathAngleArc {
                centerX: ring.centre; centerY: ring.centre
                radiusX: ring.radius; radiusY: ring.radius
                moveToStart: false
                startAngle: 90; sweepAngle: 180
            }
        }
    }
    // The arc is a shape of its own, hidden rather than stroked in a see-through colour: the
    // default renderer makes no stroke for a see-through path and does not make one later
    // when its colour alone changes, so a ring first drawn unmeasured stayed empty.
    Shape {
        anchors.fill: parent
        visible: ring.shown > 0 && ring.arcColor.a > 0
        opacity: ring.arcColor.a
        ShapePath {
            objectName: "ringArc"
            strokeColor: Qt.rgba(ring.arcColor.r, ring.arcColor.g, ring.arcColor.b, 1)
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ring.roundCap ? ShapePath.RoundCap : ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.centre; centerY: ring.centre
                radiusX: ring.radius; radiusY: ring.radius
                startAngle: -90; sweepAngle: ring.firstSweep
            }
            // Starts where the first ends, so a short arc gains no stray line.
            PathAngleArc {
                centerX: ring.centre; centerY: ring.centre
                radiusX: ring.radius; radiusY: ring.radius
                moveToStart: false
                startAngle: -90 + ring.firstSweep; sweepAngle: ring.secondSweep
            }
        }
    }
}
