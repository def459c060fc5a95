import QtQuick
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

        ProgressRing {
            anchors.fill: parent
            // Through a layer, which keeps the ring inside a scrolling parent's clip.
            layer.enabled: true
            lineWidth: 11
            trackColor: Theme.alpha(cell.color, 0.18)
            fraction: cell.shown
            arcColor: cell.color
        }
        Text {
            textFormat: Text.PlainText
            objectName: "ringCount"
            anchors.centerIn: parent
            width: parent.width - 26
            horizontalAlignment: Text.AlignHCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Theme.smallestFit(font.pixelSize, 8)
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
            textFormat: Text.PlainText
            objectName: "ringShare"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: cell.share
            color: Theme.textSecondary
            font: Theme.sizedFont(9)
        }
    }
}
