import QtQuick
import Korvane

// A live figure with a usage bar: label row, bar, one-line caption.
Item {
    id: tile
    property string label
    property string symbol
    property real fraction: 0
    property string caption

    implicitHeight: column.implicitHeight + 20

    TileFill {
        anchors.fill: parent
        cornerRadius: 12
    }
    Column {
        id: column
        x: 10
        y: 10
        width: tile.width - 20
        spacing: 4
        TileLabel {
            width: parent.width
            label: tile.label
            symbol: tile.symbol
        }
        Item {
            width: parent.width
            height: 6
            Rectangle {
                anchors.fill: parent
                radius: 3
                color: Theme.quaternaryFill
            }
            Rectangle {
                objectName: "meterFill"
                height: parent.height
                radius: 3
                width: Math.max(4, tile.fraction < 1 ? tile.fraction * parent.width : parent.width)
                color: tile.fraction > 0.85 ? Theme.systemOrange : Theme.accent
            }
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: tile.caption
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption2)
            wrapMode: Text.Wrap
        }
    }
}
