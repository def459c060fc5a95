import QtQuick
import QtQuick.Shapes
import Korvane

// The small ring of the Security Level header: the share of recommended protections that are
// on as an arc, the level's symbol and a count in the middle. Above Safer it takes the level's
// colour and glows.
Item {
    id: ring

    property int score: 0
    property int level: 0
    property int good: 0
    property int total: 1

    readonly property color ringColor: PostureStyle.ringColor(score, level)
    readonly property bool glows: PostureStyle.ringGlows(level)
    readonly property real fraction: Math.max(0, Math.min(100, score)) / 100

    implicitWidth: 72
    implicitHeight: 72

    Accessible.role: Accessible.Indicator
    Accessible.name: PostureStyle.ringLabel(level, good, total)

    Glow {
        anchors.centerIn: parent
        diameter: 72
        blur: 22
        visible: ring.glows && ring.fraction > 0
        color: Theme.alpha(ring.ringColor, 0.55)
    }

    Shape {
        anchors.fill: parent
        // Through a layer: kept inside the scrolling page's clip on the raster renderer.
        layer.enabled: true
        ShapePath {
            strokeColor: Theme.quaternaryFill
            strokeWidth: 8
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: 36; centerY: 36; radiusX: 32; radiusY: 32
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: ring.fraction > 0 ? ring.ringColor : "transparent"
            strokeWidth: 8
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 36; centerY: 36; radiusX: 32; radiusY: 32
                startAngle: -90; sweepAngle: 360 * ring.fraction
            }
        }
    }

    Column {
        anchors.centerIn: parent
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: PostureStyle.symbol(ring.level)
            size: 15
            color: ring.ringColor
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: PostureStyle.ringCount(ring.level, ring.good, ring.total)
            color: Theme.textSecondary
            font: Theme.sizedFont(11, Font.Bold, Appearance.Rounded)
        }
    }
}
