import QtQuick
import QtQuick.Layouts
import Korvane

// The Messages page header: what the tool reads, and Refresh.
HeaderCard {
    id: card
    required property MessagesModel vm

    title: Navigation.moduleTitle(Module.Messages)
    symbol: "message.fill"
    tint: Qt.rgba(0.3, 0.68, 1.0, 1)
    blurb: Qt.platform.os === "osx" ? "Your message history, read straight from each app's own database on this Mac. That includes photos, and messages that were deleted or edited, where they can still be recovered. Nothing leaves your Mac." : "Your message history, read straight from each app's own database on this computer. That includes photos, and messages that were deleted or edited, where they can still be recovered. Nothing leaves your computer."

    RowLayout {
        width: parent.width
        spacing: 8
        Symbol {
            name: "bubble.left.and.bubble.right.fill"
            size: Theme.font(Appearance.Caption).pixelSize + 2
            color: Qt.rgba(1, 1, 1, 0.8)
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "Apple Messages (iMessage & SMS)"
            color: Qt.rgba(1, 1, 1, 0.8)
            font: Theme.font(Appearance.Caption)
            elide: Text.ElideRight
        }
        GlassButton {
            objectName: "refreshMessages"
            text: card.vm.isLoading ? "Reading…" : "Refresh"
            symbol: "arrow.clockwise"
            tint: "white"
            enabled: !card.vm.isLoading
            onClicked: card.vm.load()
        }
    }
}
