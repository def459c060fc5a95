import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// "Backups on this Mac": every backup the model found, opened with a click (again to read it
// afresh), revealed or deleted from its menu, any other backup folder opened through a folder
// panel. The open backup's row unfolds into its contents. Deletions only raise the screen's
// confirmations.
Card {
    id: card

    required property DeviceModel vm
    // The DevicesView whose view state the contents block and the deletions use.
    required property var page

    readonly property color rowColor: Qt.rgba(0.2, 0.78, 0.45, 1)

    padding: 16
    spacing: 8

    RowLayout {
        id: header
        width: parent.width
        spacing: 8
        Symbol {
            name: "clock.badge.checkmark"
            size: Theme.font(Appearance.Headline).pixelSize + 2
        }
        Text {
            objectName: "backupsTitle"
            text: Qt.platform.os === "osx" ? "Backups on this Mac" : "Backups on this computer"
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Headline)
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        GlassButton {
            objectName: "openBackupFolder"
            small: true
            symbol: "folder.badge.plus"
            text: "Open a folder…"
            onClicked: folderDialog.open()
        }
        GlassButton {
            objectName: "refreshBackups"
            small: true
            symbol: "arrow.clockwise"
            Accessible.name: "Refresh the list of backups"
            onClicked: card.vm.startRefreshBackups()
        }
        GlassButton {
            objectName: "deleteAllBackups"
            visible: card.vm.existingBackups.length > 0
            small: true
            destructive: true
            symbol: "trash"
            enabled: !card.vm.isWorking
            ToolTip.visible: hovered
            ToolTip.text: "Delete all backups"
            ToolTip.delay: 500
            Accessible.name: "Delete all backups"
            onClicked: card.page.confirmDeleteAll = true
        }
    }

    Text {
        width: parent.width
        // Linux has neither of the apps that make these backups on a Mac: here they come from
        // the device tools or are copied over from another computer.
        text: Qt.platform.os === "osx"
              ? "Open a backup you made with Finder or iTunes (no device needed) to read its photos, messages and more."
              : "Open a backup made on this computer or copied here (no device needed) to read its photos, messages and more."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }

    Text {
        objectName: "noBackups"
        visible: card.vm.existingBackups.length === 0
        width: parent.width
        // A backup opened from elsewhere is open all the same: the note says where it shows.
        // Nothing is said to be missing before the folders were looked through.
        text: card.vm.backupListing !== DeviceModel.Read ? "Looking for backups…"
              : card.page.isSet(card.vm.backupPath) && !card.page.openBackupIsListed
              ? "No other backups found on this " + (Qt.platform.os === "osx" ? "Mac" : "computer") + ". The backup you opened is shown below."
              : "No backups found. Use “Open a folder…” to point at one."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Callout)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }

    Column {
        width: parent.width
        spacing: 8
        Repeater {
            model: card.vm.existingBackups
            delegate: BackupRow {
                required property var modelData
                width: parent ? parent.width : 0
                vm: card.vm
                page: card.page
                backup: modelData
                rowColor: card.rowColor
            }
        }
    }

    FileChooser {
        id: folderDialog
        objectName: "backupFolderDialog"
        mode: FileChooser.Folder
        title: "Choose an iOS backup folder (contains a Manifest.db file)."
        acceptLabel: "Open backup"
        onAccepted: card.page.openBackupFolder(chosenUrl)
    }
}
