import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The device card's actions, each for the card's own device. They wrap onto a second line
// when the card is narrow, so none is cut off.
Flow {
    id: row

    required property DeviceModel vm
    required property var device

    spacing: 8

    GlassButton {
        objectName: "pairDevice"
        visible: !row.device.paired
        symbol: "shield"
        text: "Pair / Trust"
        onClicked: row.vm.startPair(row.device)
    }
    GlassButton {
        objectName: "backUpDevice"
        prominent: true
        symbol: "externaldrive.badge.plus"
        text: "Back up to Storage"
        enabled: !row.vm.isWorking
        onClicked: row.vm.startBackupOf(row.device)
    }
    GlassButton {
        objectName: "resumeBackup"
        // Looked at again when a run ends or the last folder changes.
        visible: !row.vm.isBackingUp && row.vm.canResume
        symbol: "arrow.clockwise.circle"
        text: "Resume last backup"
        onClicked: row.vm.startResumeBackup()
    }
    GlassButton {
        objectName: "pullCrashLogs"
        symbol: "ant"
        text: "Pull crash logs"
        enabled: !row.vm.isWorking
        onClicked: row.vm.startCopyCrashLogs(row.device)
    }
    // While the logs are copied: the way to end a copy whose tool hangs.
    GlassButton {
        objectName: "stopCrashLogs"
        visible: row.vm.isCopyingCrashLogs
        destructive: true
        symbol: "xmark.circle"
        text: "Stop copying logs"
        onClicked: row.vm.stopCrashLogs()
    }
    GlassButton {
        objectName: "manageApps"
        symbol: "trash.square"
        text: row.vm.isListingApps ? "Reading…" : "Manage apps"
        enabled: !row.vm.isWorking && !row.vm.isListingApps && row.device.paired
        onClicked: row.vm.startListInstalledApps(row.device)
    }
}
