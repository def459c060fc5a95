import QtQuick
import Korvane

// A small labelled figure: the value large, the label (and its symbol) under it.
Column {
    id: tile
    property string label
    property string value
    property string symbol

    spacing: 2
    width: Math.max(120, implicitWidth)

    Text {
        textFormat: Text.PlainText
        text: tile.value
        color: Theme.textPrimary
        font: Theme.font(Appearance.Title2, Font.Bold, Appearance.Rounded)
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
    Row {
        spacing: 4
        Symbol {
            name: tile.symbol
            visible: tile.symbol.length > 0
            size: Theme.font(Appearance.Caption).pixelSize
            color: Theme.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: tile.label
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
