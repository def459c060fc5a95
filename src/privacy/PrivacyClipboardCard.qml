import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// What is on the clipboard right now, and clearing it.
ColumnLayout {
    id: card
    required property PrivacyModel vm

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Symbol {
            name: "doc.on.clipboard"
            size: 16
            color: Theme.accent
        }
        Text {
            textFormat: Text.PlainText
            text: "Clipboard"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            Layout.fillWidth: true
        }
        GlassButton {
            objectName: "refreshClipboardButton"
            symbol: "arrow.clockwise"
            small: true
            ToolTip.text: "Refresh"
            ToolTip.visible: hovered
            onClicked: card.vm.refreshClipboard()
        }
    }
    TileFill {
        Layout.fillWidth: true
        cornerRadius: 10
        implicitHeight: tileRow.implicitHeight + 20

        RowLayout {
            id: tileRow
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 12
            Symbol {
                name: card.vm.clipboard.symbol
                size: 20
                color: card.vm.clipboard.isEmpty ? Theme.systemGreen : Theme.accent
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    objectName: "clipboardKind"
                    text: Appearance.shownText(card.vm.clipboard.kind)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Subheadline, Font.DemiBold)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "clipboardPreview"
                    text: Appearance.shownBody(card.vm.clipboard.preview)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            GlassButton {
                objectName: "clearClipboardButton"
                text: "Clear"
                symbol: "trash"
                prominent: true
                small: true
                enabled: !card.vm.clipboard.isEmpty
                onClicked: card.vm.clearClipboard()
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        text: "The clipboard can hold passwords and other text long after you copied it. Clearing removes what's on it right now."
        color: Theme.textTertiary
        font: Theme.font(Appearance.Caption2)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
