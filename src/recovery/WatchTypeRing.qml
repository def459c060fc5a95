import QtQuick
import QtQuick.Shapes
import Korvane

// One Health data type: a ring filled to its count's share of the largest type's, the count
// in the middle, the type's name and its share of all samples below.
Column {
    id: cell

    property var stat
    property color color: "#ff375f"
    // count / the largest count, 0 to 1
    property real fraction: 0
    property string share
    property bool animate: false

    // The arc drawn: at least a sliver once shown, nothing before.
    readonly property real target: animate ? Math.max(fraction, 0.02) : 0
    property real shown: target
    Behavior on shown {
        enabled: !Theme.renderMode
        NumberAnimation {
            duration: 900
            easing.type: Easing.OutCubic
        }
    }

    objectName: "typeRing"
    spacing: 8

    Item {
        width: 104
        height: 104
        anchors.horizontalCenter: parent.horizontalCenter

        Shape {
            anchors.fill: parent
            // Through a layer, which keeps the ring inside a scrolling parent's clip.
            layer.enabled: true
            ShapePath {
                strokeColor: Theme.alpha(cell.color, 0.18)
                strokeWidth: 11
                fillColor: "transparent"
                PathAngleArc {
                    centerX: 52; centerY: 52; radiusX: 46.5; radiusY: 46.5
                    startAngle: 0; sweepAngle: 360
                }
            }
            ShapePath {
                strokeColor: cell.shown > 0 ? cell.color : "transparent"
                strokeWidth: 11
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc {
                    centerX: 52; centerY: 52; radiusX: 46.5; radiusY: 46.5
                    startAngle: -90; sweepAngle: 360 * Math.min(1, cell.shown)
                }
            }
        }
        Text {
            objectName: "ringCount"
            anchors.centerIn: parent
            width: parent.width - 26
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            text: cell.stat ? WatchFormat.countText(cell.stat.count) : ""
            color: Theme.textPrimary
            font: Theme.font(Appearance.Callout, Font.Bold)
        }
    }
    Column {
        width: parent.width
        spacing: 1
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: cell.stat ? cell.stat.type : ""
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font: Theme.font(Appearance.Caption2, Font.Medium)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            objectName: "ringShare"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: cell.share
            color: Theme.textSecondary
            font: Theme.sizedFont(9)
        }
    }
}
