import QtQuick
import QtQuick.Layouts
import Korvane

// The commands typed in a shell, newest first. Values assigned to keys, tokens and
// passwords are hidden, since history files keep them in the clear.
ColumnLayout {
    id: card
    required property KnowsModel vm

    signal clearRequested

    spacing: 10

    KnowsSectionHeader {
        Layout.fillWidth: true
        symbol: "terminal.fill"
        title: "Commands you've typed"
        badge: card.vm.shellCount > 0 ? String(card.vm.shellCount) : ""
        GlassButton {
            objectName: "clearShellButton"
            visible: card.vm.shellCount > 0
            text: "Clear"
            symbol: "trash"
            destructive: true
            small: true
            onClicked: card.clearRequested()
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "shellClearStatus"
        visible: card.vm.shellClearStatus.length > 0
        text: Appearance.shownBody(card.vm.shellClearStatus)
        color: Theme.systemOrange
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Text {
        textFormat: Text.PlainText
        text: "Your shell keeps a history of every command, sometimes including secrets."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Repeater {
        model: card.vm.shellRecent.slice(0, 12)
        Text {
            textFormat: Text.PlainText
            required property string modelData
            objectName: "shellLine"
            text: TrailFormat.maskSecrets(Appearance.shownBody(modelData))
            color: Theme.textPrimary
            font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            Layout.fillWidth: true
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: card.vm.shellRecent.length === 0
        text: "No shell history found."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
    }
}
