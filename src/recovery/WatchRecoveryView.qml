import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The Apple Watch tool: the phone backups on this computer (a Watch backs up inside its
// phone's backup), the kinds of Watch data the chosen one holds, and the detail sheet of one
// kind. Encrypted backups are handed to the device tool, which asks for the password; once it
// has decrypted the same backup, the kinds come from its per-domain counts.
Item {
    id: view

    required property WatchRecoveryModel vm
    required property AppModel model

    readonly property DeviceModel device: model.deviceModel
    readonly property color tint: Qt.rgba(0.85, 0.30, 0.52, 1)
    // The item whose detail sheet is open, or undefined.
    property var detailItem: undefined

    // The kinds from the device tool's counts when it has the selected encrypted backup open
    // and decrypted; undefined otherwise.
    readonly property var unlockedList: vm.unlockedItemsValue(vm.selected, device.backupPath, device.decryptedPath,
                                                              device.nativeManifestDB, device.domains)
    readonly property bool unlocked: unlockedList !== undefined
    readonly property var items: unlocked ? unlockedList : vm.watchItems
    readonly property bool locked: vm.selected !== undefined && vm.selected.encrypted && !unlocked

    function isOpened(backup) {
        return vm.isOpened(device.backupPath, backup.path)
    }
    // The device tool's screen comes up with this backup opening in it. The page goes away
    // with the switch, so the switch waits until the pressed button's handler has ended.
    function handOver(backup) {
        device.startOpenBackupFolder(backup.path)
        Qt.callLater(view.model.open, Module.Devices)
    }
    function showDetail(item) {
        detailItem = item
        detailSheet.open()
    }

    implicitWidth: 900
    implicitHeight: 900

    Component.onCompleted: {
        if (vm.backups.length === 0)
            vm.scan()
    }

    ScrollView {
        id: scroll
        objectName: "watchScroll"
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 14

            Item {
                Layout.preferredHeight: 0
            }
            HeaderCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: Navigation.moduleTitle(Module.RecoveryWatch)
                symbol: "applewatch"
                tint: view.tint
                blurb: "See what's saved on your Apple Watch: your health, workouts, activity, and app data. Your Watch backs up into your paired iPhone, so we look for that iPhone backup "
                       + (Qt.platform.os === "osx" ? "in Finder" : "on this computer") + " and show you what's inside."
            }
            WatchBackupsCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                vm: view.vm
                device: view.device
                onOpenFolder: folderDialog.open()
                onHandOver: backup => view.handOver(backup)
            }
            WatchDataCard {
                visible: view.vm.selected !== undefined
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                vm: view.vm
                items: view.items
                unlocked: view.unlocked
                locked: view.locked
                selectedOpened: view.vm.selected !== undefined && view.isOpened(view.vm.selected)
                onHandOver: backup => view.handOver(backup)
                onOpenItem: item => view.showDetail(item)
            }
            Item {
                Layout.preferredHeight: 2
            }
        }
    }

    FileChooser {
        id: folderDialog
        objectName: "backupFolderDialog"
        mode: FileChooser.Folder
        showHidden: true
        title: Qt.platform.os === "osx"
               ? "Choose an iPhone backup folder (Finder keeps them in ~/Library/Application Support/MobileSync/Backup)"
               : "Choose an iPhone backup folder (idevicebackup2 names each after its phone's UDID)"
        acceptLabel: "Open"
        currentFolder: view.vm.backupFolderUrl
        onAccepted: view.vm.openFolder(chosenUrl)
    }

    Popup {
        id: detailSheet
        objectName: "watchDetailSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        // Takes the keyboard when it opens, so Escape closes it.
        focus: true
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.45)
        }
        width: Math.min(680, (parent ? parent.width : 720) - 40)
        height: Math.min(600, (parent ? parent.height : 640) - 20)
        // Opaque: the page behind must not show through the sheet.
        background: Rectangle {
            radius: Theme.cardRadius
            color: Qt.rgba(0.1, 0.1, 0.14, 1)
            border.width: Theme.hairline
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        onClosed: view.detailItem = undefined

        contentItem: Loader {
            active: view.detailItem !== undefined
            sourceComponent: WatchDetailView {
                item: view.detailItem
                device: view.device
                backupPath: view.vm.selected !== undefined ? view.vm.selected.path : ""
                // The sheet goes with its Done button: after the button's handler has ended.
                onClose: Qt.callLater(detailSheet.close)
            }
        }
    }
}
