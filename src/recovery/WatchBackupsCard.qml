import QtQuick
import QtQuick.Layouts
import Korvane

// The phone backups found on this computer (or opened by hand), one row each; the model's
// status line stands in for them while there are none.
Card {
    id: card

    required property WatchRecoveryModel vm
    required property DeviceModel device

    signal openFolder()
    signal handOver(var backup)

    padding: 16
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 8

        Symbol {
            name: "iphone"
            size: Theme.font(Appearance.Title3).pixelSize
            color: Theme.textPrimary
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Qt.platform.os === "osx" ? "iPhone backups in Finder" : "iPhone backups on this computer"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            wrapMode: Text.Wrap
        }
        Spinner {
            objectName: "scanSpinner"
            visible: card.vm.isScanning
            running: visible
            implicitWidth: 18
            implicitHeight: 18
        }
        GlassButton {
            objectName: "openBackupFolder"
            small: true
            text: "Open a backup folder…"
            symbol: "folder.badge.plus"
            onClicked: card.openFolder()
        }
        GlassButton {
            objectName: "rescanBackups"
            small: true
            symbol: "arrow.clockwise"
            Accessible.name: "Look for backups again"
            onClicked: card.vm.scan()
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "openProblem"
        // The status line stands in for the list only while it is empty: a folder that
        // wasn't a backup is said here whatever the list holds.
        visible: text.length > 0 && card.vm.backups.length > 0
        width: parent.width
        text: Appearance.shownBody(card.vm.openProblem)
        color: Theme.systemOrange
        font: Theme.font(Appearance.Callout)
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        objectName: "backupsStatus"
        visible: card.vm.backups.length === 0
        width: parent.width
        text: Appearance.shownBody(card.vm.status)
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
        wrapMode: Text.Wrap
    }
    Repeater {
        model: card.vm.backups
        delegate: WatchBackupRow {
            required property var modelData
            width: card.width - 2 * card.padding
            backup: modelData
            selected: card.vm.selected !== undefined && card.vm.selected.id === modelData.id
            opened: card.vm.isOpened(card.device.backupPath, modelData.path)
            onPicked: card.vm.select(modelData.id)
            onHandOver: card.handOver(modelData)
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: card.vm.backups.length > 0
        width: parent.width
        text: "Tap a backup to peek at its Watch data below, or “Open the phone” to browse everything (and enter the password to unlock an encrypted backup)."
        color: Theme.textTertiary
        font: Theme.font(Appearance.Caption2)
        wrapMode: Text.Wrap
    }
}
