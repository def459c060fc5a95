import QtQuick
import Korvane

// A live figure as plain text under its label row.
Item {
    id: tile
    property string label
    property string symbol
    property string value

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
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: tile.value
            color: Theme.textPrimary
            font: Theme.font(Appearance.Body, Font.DemiBold, Appearance.Rounded)
            wrapMode: Text.Wrap
        }
    }
}
