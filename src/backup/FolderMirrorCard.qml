import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The folder mirror: drive state, the guided setup, the destination, the two switches, the
// folders to back up and "Back up now" with the run's progress or outcome.
Card {
    id: card
    required property MacFolderSyncModel sync
    signal wizardRequested

    padding: 16
    spacing: 12

    RowLayout {
        width: parent.width
        spacing: 8
        Symbol {
            name: "folder.badge.gearshape"
            size: 18
            color: Theme.textPrimary
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "Folder backup to a drive"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            wrapMode: Text.Wrap
        }
        Spinner {
            visible: card.sync.isSyncing
            running: visible && !Theme.renderMode
            implicitWidth: 16
            implicitHeight: 16
        }
        Symbol {
            name: card.sync.destMounted ? "bolt.horizontal.circle.fill" : "bolt.horizontal.circle"
            size: Theme.font(Appearance.Caption).pixelSize + 2
            color: card.sync.destMounted ? Theme.systemGreen : "grey"
        }
        Text {
            textFormat: Text.PlainText
            objectName: "driveLabel"
            text: Appearance.shownText(card.sync.driveText)
            color: card.sync.destMounted ? Theme.systemGreen : "grey"
            font: Theme.font(Appearance.Caption)
        }
    }

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: "Documents, Desktop and Downloads are included to start. Add any folder you like."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
    }

    GlassButton {
        objectName: "wizardButton"
        width: parent.width
        text: "Set up backup (guided wizard)"
        symbol: "wand.and.stars"
        prominent: true
        tint: Theme.systemGreen
        onClicked: card.wizardRequested()
    }

    Rectangle {
        width: parent.width
        implicitHeight: destinationRow.implicitHeight + 20
        radius: 10
        color: Theme.alpha(Theme.quaternaryFill, Theme.quaternaryFill.a * 0.4 / 0.18)
        RowLayout {
            id: destinationRow
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 10
            Symbol {
                name: "externaldrive"
                size: 18
                color: Theme.accent
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: "Backup folder on the drive"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Caption, Font.DemiBold)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "destinationText"
                    Layout.fillWidth: true
                    text: card.sync.destination === undefined ? "Not chosen yet" : Appearance.shownText(card.sync.destination)
                    color: card.sync.destination === undefined ? Theme.systemOrange : Theme.textSecondary
                    font: Theme.font(Appearance.Caption2)
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
            }
            GlassButton {
                objectName: "chooseDestination"
                text: "Choose…"
                symbol: "folder.badge.plus"
                small: true
                onClicked: destinationDialog.open()
            }
        }
    }

    ToolSwitch {
        id: autoSwitch
        objectName: "autoSwitch"
        width: parent.width
        tint: Theme.systemGreen
        checked: card.sync.autoOnConnect
        onToggled: card.sync.autoOnConnect = checked
        contentItem: SwitchLabel {
            leftPadding: autoSwitch.indicator.width + autoSwitch.spacing
            title: "Back up automatically when I plug in the drive"
            detail: Appearance.shownBody(card.sync.lastRunText)
        }
    }

    ToolSwitch {
        id: mirrorSwitch
        objectName: "mirrorSwitch"
        width: parent.width
        tint: Theme.systemOrange
        checked: card.sync.mirror
        onToggled: card.sync.mirror = checked
        contentItem: SwitchLabel {
            leftPadding: mirrorSwitch.indicator.width + mirrorSwitch.spacing
            title: "Exact mirror"
            detail: "Also delete files on the drive that you removed on " + (Qt.platform.os === "osx" ? "the Mac" : "this computer") + ". Leave this off to only add and update files, which is safer."
        }
    }

    RowLayout {
        width: parent.width
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "Folders to back up"
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption, Font.DemiBold)
            elide: Text.ElideRight
        }
        GlassButton {
            objectName: "addFolder"
            text: "Add folder…"
            symbol: "plus"
            small: true
            onClicked: addDialog.open()
        }
    }

    Repeater {
        model: card.sync.sources
        delegate: BackupSourceRow {
            required property string modelData
            width: card.width - 2 * card.padding
            sync: card.sync
            path: modelData
            target: Appearance.shownText(card.sync.targetFolders[modelData]) || ""
            problem: Appearance.shownBody(card.sync.sourceProblems[modelData]) || ""
        }
    }

    RowLayout {
        width: parent.width
        spacing: 10
        GlassButton {
            objectName: "backUpNow"
            text: card.sync.isSyncing ? "Backing up…" : "Back up now"
            symbol: "arrow.triangle.2.circlepath"
            prominent: true
            enabled: !card.sync.isSyncing && card.sync.destination !== undefined
            onClicked: card.sync.sync()
        }
        Text {
            textFormat: Text.PlainText
            objectName: "syncLine"
            Layout.fillWidth: true
            text: card.sync.progress.length > 0 ? Appearance.shownBody(card.sync.progress) : Appearance.shownBody(card.sync.status)
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
            wrapMode: Text.Wrap
        }
    }

    FileChooser {
        id: destinationDialog
        objectName: "destinationDialog"
        mode: FileChooser.Folder
        title: "Choose a folder on your external drive to back up into"
        acceptLabel: "Use this folder"
        currentFolder: card.sync.drivesFolder
        onAccepted: card.sync.chooseDestination(chosenUrl)
    }
    FileChooser {
        id: addDialog
        objectName: "addDialog"
        mode: FileChooser.Folder
        title: Qt.platform.os === "osx" ? "Choose folders on your Mac to back up" : "Choose folders to back up"
        acceptLabel: "Add"
        // No folder given: it opens in the home folder, where the user's own folders are.
        onAccepted: card.sync.addSource(chosenUrl)
    }
}
