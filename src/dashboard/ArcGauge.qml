import QtQuick
import QtQuick.Shapes
import Korvane

// A share from 0 to 1 as a three-quarter ring open at the bottom, with a figure and a
// caption in its middle.
Item {
    id: gauge
    property real value: 0
    property string big
    property string caption
    property color tint: Theme.accent
    property real size: 72
    readonly property real clamped: Math.max(0, Math.min(1, value))
    readonly property real line: size * 0.09
    readonly property real radius: (size - line) / 2

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.1)
            strokeWidth: gauge.line
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: gauge.size / 2; centerY: gauge.size / 2
                radiusX: gauge.radius; radiusY: gauge.radius
                startAngle: 135; sweepAngle: 270
            }
        }
    }
    // Hidden at 0 rather than stroked see-through: the default renderer makes no stroke for a
    // see-through path and none later when only its colour changes (see ProgressRing).
    Shape {
        anchors.fill: parent
        visible: gauge.clamped > 0
        ShapePath {
            strokeColor: gauge.tint
            strokeWidth: gauge.line
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: gauge.size / 2; centerY: gauge.size / 2
                radiusX: gauge.radius; radiusY: gauge.radius
                startAngle: 135; sweepAngle: 270 * gauge.clamped
            }
        }
    }
    Column {
        anchors.centerIn: parent
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: gauge.big
            color: Theme.textPrimary
            font: Theme.sizedFont(Math.round(gauge.size * 0.28), Font.Bold)
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: gauge.caption
            color: Theme.textSecondary
            font: Theme.sizedFont(Math.round(gauge.size * 0.14), Font.Medium)
        }
    }
}
