import QtQuick
import QtQuick.Layouts
import Korvane

// Every file the user downloaded, where it came from and when.
ColumnLayout {
    id: card
    required property KnowsModel vm

    signal clearRequested

    spacing: 10

    ColumnLayout {
        spacing: 4
        Layout.fillWidth: true
        KnowsSectionHeader {
            Layout.fillWidth: true
            symbol: "arrow.down.circle.fill"
            title: "Downloads & where they came from"
            badge: card.vm.downloadsNotChecked.length > 0 ? "not checked" : card.vm.downloadCount + " recorded"
            GlassButton {
                objectName: "clearDownloadsButton"
                visible: card.vm.downloadCount > 0
                text: "Clear"
                symbol: "trash"
                destructive: true
                small: true
                onClicked: card.clearRequested()
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "downloadsClearStatus"
            visible: card.vm.clearStatus.length > 0
            text: Appearance.shownBody(card.vm.clearStatus)
            color: Theme.systemOrange
            font: Theme.font(Appearance.Caption)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Text {
            textFormat: Text.PlainText
            text: "Every file you downloaded, the site it came from, and when."
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    Repeater {
        model: card.vm.downloads.slice(0, 12)
        RowLayout {
            id: row
            required property var modelData
            Layout.fillWidth: true
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            spacing: 10
            Text {
                textFormat: Text.PlainText
                text: TrailFormat.relativeDate(row.modelData.date)
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                elide: Text.ElideRight
                Layout.preferredWidth: 70 * Theme.fontScale
                Layout.maximumWidth: 70 * Theme.fontScale
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: TrailFormat.downloadTitle(Appearance.shownBody(row.modelData.from), Appearance.shownBody(row.modelData.app))
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Callout, Font.Medium)
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    Layout.fillWidth: true
                }
                Text {
                    textFormat: Text.PlainText
                    text: row.modelData.from.length > 0 ? Appearance.shownBody(row.modelData.from) : "no source URL recorded"
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption2)
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    Layout.fillWidth: true
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: row.modelData.from.length > 0 && row.modelData.app.length > 0
                text: Appearance.shownBody(row.modelData.app)
                color: Theme.textTertiary
                font: Theme.font(Appearance.Caption2)
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                Layout.maximumWidth: 140
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: card.vm.downloadCount > 12
        text: "+ " + (card.vm.downloadCount - 12) + " more"
        color: Theme.textTertiary
        font: Theme.font(Appearance.Caption2)
    }
    Text {
        textFormat: Text.PlainText
        objectName: "downloadsEmpty"
        visible: card.vm.downloadCount === 0
        text: card.vm.downloadsNotChecked.length > 0 ? Appearance.shownBody(card.vm.downloadsNotChecked) : "No download history recorded."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
