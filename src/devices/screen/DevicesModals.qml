import QtQuick
import Korvane

// The phone screen's modal pieces. Each comes up while its value of the page's view state is
// set and clears it when it closes, whichever way: the remove-app, delete-one and delete-all
// confirmations, the database, property-list and fragments sheets (keyed by their records),
// the "Couldn't open" alert, and the save panel of the text exports.
Item {
    id: modals

    // The DevicesView whose view state drives these pieces.
    required property var page
    required property DeviceModel vm
    required property DevicesScreen screen

    // Offers the save panel for the open backup's report.
    function saveReport() {
        reportDialog.fileName = "device-archive-report.md"
        reportDialog.open()
    }
    // A save that failed says so.
    function saveFailed(message) {
        saveFailedAlert.message = message
        saveFailedAlert.open()
    }

    // Offers the save panel for one export of a whole result.
    function saveText(result, kind, defaultName, ext) {
        textExportDialog.pending = result
        textExportDialog.kind = kind
        textExportDialog.defaultSuffix = ext
        textExportDialog.fileName = defaultName
        textExportDialog.open()
    }

    // Removing an app from the device its list was read from; the dialog names both.
    DeviceConfirmation {
        id: removeDialog
        objectName: "removeAppDialog"
        property var app: null
        property var device: null
        title: "Delete “" + (app ? Appearance.shownText(app.name) : "app") + "” and all its data?"
        message: "Removes " + (app ? Appearance.shownBody(app.name) : "the app") + " from " + (device ? DeviceCardFormat.shownName(device.name) : "the iPhone") + " along with all of its files: cache, photos, documents and databases. This frees up the space right away and can't be undone. Back up first if you want to keep any of it."
        actionLabel: "Delete app + all data"
        onConfirmed: {
            if (modals.page.removeDevice)
                modals.vm.startUninstall(app, modals.page.removeDevice)
            modals.page.pendingRemove = null
        }
        onClosed: modals.page.pendingRemove = null
    }

    DeviceConfirmation {
        id: deleteAllDialog
        objectName: "deleteAllDialog"
        title: "Delete all backups?"
        message: Qt.platform.os === "osx" ? "Moves every iOS backup found on this Mac to the Trash. You can restore them from the Trash until you empty it." : "Moves every iOS backup found on this computer to the Trash. You can restore them from the Trash until you empty it."
        actionLabel: "Move all to Trash"
        onConfirmed: modals.vm.startTrashAllBackups()
        onClosed: modals.page.confirmDeleteAll = false
    }

    DeviceConfirmation {
        id: deleteOneDialog
        objectName: "deleteBackupDialog"
        property var backup: null
        title: "Delete this backup?"
        message: "Moves “" + (backup ? Appearance.shownText(backup.name) : "") + "” to the Trash. You can restore it until you empty the Trash."
        actionLabel: "Move to Trash"
        onConfirmed: modals.vm.startTrashBackup(backup)
        onClosed: modals.page.pendingDelete = null
    }

    DeviceConfirmation {
        id: artifactAlert
        objectName: "artifactAlert"
        title: "Couldn't open"
        message: modals.page.artifactError ? Appearance.shownBody(modals.page.artifactError) : ""
        cancelLabel: "OK"
        onClosed: modals.page.artifactError = null
    }

    Connections {
        target: modals.page
        function onPendingRemoveChanged() {
            const app = modals.page.pendingRemove
            if (app) {
                removeDialog.app = app
                removeDialog.device = modals.page.removeDevice
                removeDialog.open()
            } else {
                removeDialog.close()
            }
        }
        function onConfirmDeleteAllChanged() {
            modals.page.confirmDeleteAll ? deleteAllDialog.open() : deleteAllDialog.close()
        }
        function onPendingDeleteChanged() {
            const backup = modals.page.pendingDelete
            if (backup) {
                deleteOneDialog.backup = backup
                deleteOneDialog.open()
            } else {
                deleteOneDialog.close()
            }
        }
        function onArtifactErrorChanged() {
            modals.page.artifactError ? artifactAlert.open() : artifactAlert.close()
        }
    }

    DeviceSheetPopup {
        objectName: "databaseSheet"
        record: modals.page.artifactDB
        source: Qt.resolvedUrl("SQLiteViewerSheet.qml")
        propertiesOf: r => ({ "path": r.path, "name": r.name })
        onDismissed: modals.page.artifactDB = null
    }
    DeviceSheetPopup {
        objectName: "plistSheet"
        record: modals.page.artifactPlist
        source: Qt.resolvedUrl("PlistViewerSheet.qml")
        propertiesOf: r => ({ "item": r })
        onDismissed: modals.page.artifactPlist = null
    }
    DeviceSheetPopup {
        objectName: "ghostSheet"
        record: modals.page.ghostDetail
        source: Qt.resolvedUrl("GhostDetailSheet.qml")
        propertiesOf: r => ({ "detail": r, "filter": "" })
        onDismissed: modals.page.ghostDetail = null
    }

    DeviceConfirmation {
        id: saveFailedAlert
        objectName: "saveFailedAlert"
        title: "Couldn't save"
        cancelLabel: "OK"
    }
    Connections {
        target: modals.screen
        function onExported(file, ok, error) {
            if (!ok)
                modals.saveFailed(error)
        }
    }
    TextFileSaver {
        id: reportSaver
        onFinished: (file, ok, error) => {
            if (!ok)
                modals.saveFailed(error)
        }
    }
    FileChooser {
        id: reportDialog
        objectName: "reportDialog"
        title: "Save the backup report"
        mode: FileChooser.Save
        defaultSuffix: "md"
        nameFilters: ["Plain text (*.md *.txt)"]
        // The report as it is when the file is chosen.
        onAccepted: reportSaver.saveText(modals.vm.report, chosenUrl)
    }

    FileChooser {
        id: textExportDialog
        objectName: "textExportDialog"
        title: kind === "vcard" ? "Save the contacts" : "Save the calendar"
        property var pending: null
        property string kind: "vcard"
        mode: FileChooser.Save
        onAccepted: modals.screen.saveText(kind, pending, chosenUrl)
    }
}
