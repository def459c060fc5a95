import QtQuick
import Korvane

// The label row of a statistics tile: symbol, then the label in the secondary colour.
Row {
    id: row
    property string label
    property string symbol

    spacing: 5
    Symbol {
        name: row.symbol
        size: Theme.font(Appearance.Caption).pixelSize
        color: Theme.textSecondary
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        textFormat: Text.PlainText
        text: row.label
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        anchors.verticalCenter: parent.verticalCenter
    }
}
