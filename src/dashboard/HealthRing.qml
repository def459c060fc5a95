import QtQuick
import QtQuick.Shapes
import Korvane

// The health score as a ring: a faint track, an arc of score out of 100 starting at twelve
// o'clock, and the number above "of 100".
Item {
    id: ring
    property int score: 100
    readonly property color tint: score >= 85 ? Theme.systemGreen
                                : score >= 70 ? Theme.systemMint
                                : score >= 50 ? Theme.systemOrange : Theme.systemRed
    // A score of 0 still shows a dot.
    property real fraction: Math.max(score, 1) / 100

    implicitWidth: 84
    implicitHeight: 84

    Behavior on fraction {
        enabled: !Theme.renderMode
        SpringAnimation { spring: 3; damping: 0.4 }
    }

    Shape {
        anchors.fill: parent
        // Drawn through a layer, which keeps the ring inside a scrolling parent's clip on the
        // raster renderer; drawn straight, it painted over what sits above the scroll area.
        layer.enabled: true
        ShapePath {
            strokeColor: Theme.quaternaryFill
            strokeWidth: 8
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: 42; centerY: 42; radiusX: 38; radiusY: 38
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: ring.tint
            strokeWidth: 8
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 42; centerY: 42; radiusX: 38; radiusY: 38
                startAngle: -90; sweepAngle: 360 * Math.min(1, ring.fraction)
            }
        }
    }
    Column {
        anchors.centerIn: parent
        Text {
            objectName: "ringScore"
            anchors.horizontalCenter: parent.horizontalCenter
            text: ring.score
            color: Theme.textPrimary
            font: Theme.sizedFont(22, Font.Bold)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "of 100"
            color: Theme.textSecondary
            font: Theme.sizedFont(10)
        }
    }
}
