import QtQuick
import QtQuick.Shapes
import Korvane

// A history as a line over a filled area: zero at the bottom, the largest value at the top.
// The shape stays; each new sample only moves its points.
Item {
    id: spark
    property var values: []
    property color color: Theme.accent
    readonly property var points: DashboardText.sparklinePoints(values, width, height)
    readonly property bool drawn: points.length >= 2
    readonly property var area: drawn ? [Qt.point(points[0].x, height)].concat(points, [Qt.point(points[points.length - 1].x, height)]) : []

    Rectangle {
        visible: !spark.drawn
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: 2
        radius: 1
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
    }
    Shape {
        visible: spark.drawn
        anchors.fill: parent
        ShapePath {
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: 0; y2: spark.height
                GradientStop { position: 0; color: Theme.alpha(spark.color, 0.45) }
                GradientStop { position: 1; color: Theme.alpha(spark.color, 0.02) }
            }
            PathPolyline {
                path: spark.area
            }
        }
        ShapePath {
            strokeColor: spark.color
            strokeWidth: 1.6
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathPolyline {
                path: spark.points
            }
        }
    }
}
