import QtQuick
import Korvane

// One verdict: how it stands, its sentence, and the way to its tool.
Card {
    id: card
    required property AppModel model
    required property var checkup
    readonly property var look: checkup.status === Overview.Attention
                                ? { "symbol": "exclamationmark.triangle.fill", "color": Theme.systemOrange, "label": "Needs attention" }
                                : checkup.status === Overview.Info
                                  ? { "symbol": "info.circle.fill", "color": "#ffd60a", "label": "Heads up" }
                                  : checkup.status === Overview.Unchecked
                                    ? { "symbol": "questionmark.circle.fill", "color": Theme.textSecondary, "label": "Not checked" }
                                    : { "symbol": "checkmark.circle.fill", "color": Theme.systemGreen, "label": "Good" }

    padding: 14
    spacing: 8

    Item {
        width: parent.width
        height: Math.max(statusIcon.implicitHeight, title.implicitHeight)
        Symbol {
            id: statusIcon
            name: card.look.symbol
            color: card.look.color
            size: Theme.font(Appearance.Title3).pixelSize
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: card.look.label
        }
        Text {
            id: title
            textFormat: Text.PlainText
            anchors.left: statusIcon.right
            anchors.leftMargin: 10
            anchors.right: ownSymbol.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: Appearance.shownText(card.checkup.title)
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            elide: Text.ElideRight
        }
        Symbol {
            id: ownSymbol
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: card.checkup.symbol
            color: Theme.textSecondary
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Appearance.shownBody(card.checkup.detail)
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
        wrapMode: Text.WordWrap
    }
    GlassButton {
        visible: card.checkup.hasModule
        small: true
        text: card.checkup.status === Overview.Attention ? "Review" : "Open"
        onClicked: Qt.callLater(card.model.open, card.checkup.module)
    }
}
