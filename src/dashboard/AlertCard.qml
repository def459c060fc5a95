import QtQuick
import Korvane

// A card that reports something to act on: a bar in the tint along its leading edge, a
// header with symbol, title, subtitle and a Review button, then the rows given as content.
Card {
    id: card
    property color tint: Theme.systemRed
    property string symbol
    property real symbolSize: 30
    property string title
    property string subtitle
    property string buttonSymbol
    default property alias rows: rowColumn.data
    signal review

    padding: 16
    spacing: 12

    Rectangle {
        parent: card
        x: 0
        y: 10
        width: 5
        height: card.height - 20
        radius: 3
        color: card.tint
    }
    Item {
        width: parent.width
        height: Math.max(icon.implicitHeight, texts.implicitHeight, reviewButton.implicitHeight)
        Symbol {
            id: icon
            name: card.symbol
            size: card.symbolSize
            color: card.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            id: texts
            anchors.left: icon.right
            anchors.leftMargin: 12
            anchors.right: reviewButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                textFormat: Text.PlainText
                objectName: "alertTitle"
                width: parent.width
                text: card.title
                color: Theme.textPrimary
                font: Theme.font(Appearance.Title3, Font.Bold, Appearance.Rounded)
                wrapMode: Text.WordWrap
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: card.subtitle
                color: Theme.textSecondary
                font: Theme.font(Appearance.Body)
                wrapMode: Text.WordWrap
            }
        }
        GlassButton {
            id: reviewButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            prominent: true
            symbol: card.buttonSymbol
            text: "Review"
            onClicked: card.review()
        }
    }
    Column {
        id: rowColumn
        width: parent.width
        spacing: 8
    }
}
