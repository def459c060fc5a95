import QtQuick
import Korvane

// One scanned area: what is safe to clean, what needs a look, and the way to its list.
Card {
    id: card
    required property AppModel model
    required property var area

    padding: 14
    spacing: 8

    Row {
        width: parent.width
        spacing: 8
        Symbol {
            name: card.area.symbol
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width - 30
            text: Appearance.shownBody(card.area.title)
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            wrapMode: Text.Wrap
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    // A list that could not look has measured nothing: it says so instead of showing zeros.
    Text {
        objectName: "areaUnavailable"
        visible: card.area.unavailable.length > 0
        width: parent.width
        text: "Not available: " + Appearance.shownBody(card.area.unavailable)
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
    Row {
        visible: card.area.unavailable.length === 0
        width: parent.width
        spacing: 12
        StatTile {
            width: (parent.width - 12) / 2
            label: "safe · " + card.area.safeCount
            value: Appearance.formatBytes(card.area.safeBytes)
        }
        StatTile {
            width: (parent.width - 12) / 2
            label: "review · " + card.area.reviewCount
            value: Appearance.formatBytes(card.area.reviewBytes)
        }
    }
    GlassButton {
        small: true
        text: "Look through"
        onClicked: Qt.callLater(card.model.open, card.area.module)
    }
}
