import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Wipe for good: collect files and folders (drop or choose), see what the system keeps that
// could still hold a copy, confirm, follow the steps of the run and read its verdict; and
// erase an external drive.
Item {
    id: view
    required property SecureWipeModel vm
    required property DriveEraseModel drives
    property bool confirmWipe: false
    property var confirmErase: null
    property bool dropTargeted: false
    readonly property bool mac: Qt.platform.os === "osx"
    readonly property color tint: Qt.rgba(1.0, 0.45, 0.3, 1.0)

    implicitWidth: 900
    implicitHeight: 700

    Component.onCompleted: {
        if (!view.vm.environmentLoaded)
            view.vm.loadEnvironment();
        if (view.drives.volumes.length === 0)
            view.drives.refresh();
    }
    onConfirmWipeChanged: confirmWipe ? wipeDialog.open() : wipeDialog.close()
    onConfirmEraseChanged: confirmErase !== null ? eraseDialog.open() : eraseDialog.close()

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            x: 20
            width: scroll.availableWidth - 40
            spacing: 12

            Item {
                Layout.preferredHeight: 2
            }

            HeaderCard {
                Layout.fillWidth: true
                title: Navigation.moduleTitle(Module.SecureWipe)
                symbol: "flame"
                tint: view.tint
                blurb: view.mac
                       ? "On a Mac, deleting a file for good means removing every copy macOS keeps, and relying on disk encryption to protect whatever blocks are left behind. Korvane does exactly that, and tells you what it couldn't reach. It only tries to overwrite data on volumes where that actually works."
                       : "Deleting a file for good means overwriting it, removing every copy the system keeps, and relying on disk encryption to protect whatever blocks are left behind. Korvane does exactly that, file by file, and tells you what it couldn't reach. It only overwrites data on file systems where that actually works."

                RowLayout {
                    width: parent.width
                    spacing: 8
                    Flow {
                        Layout.fillWidth: true
                        spacing: 8
                        // Each fact is told only once it was read: until then a chip says it
                        // is being checked, in grey, never green.
                        EnvironmentChip {
                            objectName: "fileVaultChip"
                            symbol: "lock"
                            checked: view.vm.fileVaultChecked
                            good: view.vm.fileVaultOn
                            text: !view.vm.environmentLoaded ? "checking encryption…"
                                  : !view.vm.fileVaultChecked ? "encryption not checked"
                                  : view.mac ? (view.vm.fileVaultOn ? "FileVault on" : "FileVault OFF")
                                             : (view.vm.fileVaultOn ? "Disk encryption on" : "Disk encryption OFF")
                        }
                        EnvironmentChip {
                            objectName: "snapshotsChip"
                            symbol: "clock.arrow.circlepath"
                            checked: view.vm.snapshotsChecked
                            good: view.vm.localSnapshots.length === 0
                            text: !view.vm.environmentLoaded ? "checking snapshots…"
                                  : !view.vm.snapshotsChecked ? "snapshots not checked"
                                  : view.vm.localSnapshots.length === 0 ? "no local snapshots" : Appearance.counted(view.vm.localSnapshots.length, "local snapshot")
                        }
                        EnvironmentChip {
                            objectName: "timeMachineChip"
                            symbol: "externaldrive"
                            checked: view.vm.destinationsChecked
                            good: view.vm.timeMachineDestinations === 0
                            text: !view.vm.environmentLoaded ? "checking backups…"
                                  : !view.vm.destinationsChecked ? "backups not checked"
                                  : view.vm.timeMachineDestinations === 0 ? "no Time Machine" : Appearance.counted(view.vm.timeMachineDestinations, "Time Machine destination")
                        }
                    }
                    GlassButton {
                        objectName: "refreshEnvironment"
                        symbol: "arrow.clockwise"
                        tint: "white"
                        Accessible.name: "Check again"
                        onClicked: view.vm.loadEnvironment()
                    }
                }
            }

            Card {
                id: dropCard
                objectName: "dropZone"
                Layout.fillWidth: true
                padding: 16
                spacing: 10

                RowLayout {
                    width: parent.width
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        objectName: "dropTitle"
                        Layout.fillWidth: true
                        text: view.vm.targetCount === 0 ? "Drop files or folders here"
                              : Appearance.counted(view.vm.targetCount, "item") + " \u00b7 " + Appearance.formatBytes(view.vm.totalBytes)
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Headline)
                        // At the largest text the buttons leave little room: the count and
                        // size go onto two lines rather than end in an ellipsis.
                        wrapMode: Text.WordWrap
                    }
                    GlassButton {
                        id: chooseButton
                        objectName: "chooseTargets"
                        text: "Choose…"
                        enabled: !view.vm.isBusy
                        onClicked: chooseMenu.popup(chooseButton, 0, chooseButton.height)
                        // The system's file panel picks files or a folder, not both: the menu
                        // offers each.
                        KitMenu {
                            id: chooseMenu
                            objectName: "chooseMenu"
                            MenuItem {
                                objectName: "chooseFiles"
                                text: "Files…"
                                onTriggered: fileChooser.open()
                            }
                            MenuItem {
                                objectName: "chooseFolder"
                                text: "A folder…"
                                onTriggered: folderChooser.open()
                            }
                        }
                    }
                    GlassButton {
                        objectName: "clearTargets"
                        text: "Clear"
                        visible: view.vm.targetCount > 0
                        enabled: !view.vm.isBusy
                        onClicked: view.vm.clear()
                    }
                    GlassButton {
                        objectName: "stopWipe"
                        text: view.vm.stopRequested ? "Stopping…" : "Stop"
                        visible: view.vm.isBusy
                        enabled: !view.vm.stopRequested
                        onClicked: view.vm.stop()
                    }
                    BigButton {
                        objectName: "wipeButton"
                        title: "Wipe for good"
                        symbol: "flame"
                        role: "destructive"
                        enabled: view.vm.targetCount > 0 && !view.vm.isBusy
                        onClicked: view.confirmWipe = true
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "refusal"
                    visible: view.vm.refusal.length > 0
                    width: parent.width
                    text: Appearance.shownBody(view.vm.refusal)
                    color: Theme.systemOrange
                    font: Theme.font(Appearance.Caption)
                    wrapMode: Text.Wrap
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "dropHint"
                    visible: view.vm.targetCount === 0
                    width: parent.width
                    height: Math.max(60, implicitHeight)
                    text: "Anything dropped here is deleted permanently, not moved to the Trash. Right-click any row elsewhere in Korvane and choose \u201cWipe for good\u2026\u201d to send it here."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: view.vm.targets
                    delegate: WipeTargetRow {
                        required property var modelData
                        width: dropCard.width - 2 * dropCard.padding
                        target: modelData
                        removable: !view.vm.isBusy
                        onRemoveRequested: view.vm.remove(modelData.url)
                    }
                }

                DropArea {
                    objectName: "dropArea"
                    parent: dropCard
                    anchors.fill: parent
                    enabled: !view.vm.isBusy
                    onEntered: drag => {
                        view.dropTargeted = drag.hasUrls;
                    }
                    onExited: view.dropTargeted = false
                    onDropped: drop => {
                        view.dropTargeted = false;
                        for (const url of drop.urls)
                            view.vm.addOne(url);
                        drop.accept();
                    }
                }
                Rectangle {
                    parent: dropCard
                    anchors.fill: parent
                    radius: 20
                    color: "transparent"
                    border.width: 2
                    border.color: view.dropTargeted ? Theme.accent : "transparent"
                }
            }

            WipeStepReport {
                Layout.fillWidth: true
                vm: view.vm
            }

            Card {
                objectName: "verdictCard"
                visible: view.vm.verdict !== undefined
                Layout.fillWidth: true
                padding: 16
                RowLayout {
                    width: parent.width
                    spacing: 8
                    Symbol {
                        Layout.alignment: Qt.AlignTop
                        name: view.vm.verdictGood ? "checkmark.seal.fill" : "exclamationmark.triangle.fill"
                        size: 18
                        color: view.vm.verdictGood ? Theme.systemGreen : Theme.systemOrange
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "verdictText"
                        Layout.fillWidth: true
                        text: view.vm.verdict === undefined ? "" : Appearance.shownBody(view.vm.verdict)
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Body)
                        wrapMode: Text.Wrap
                    }
                }
            }

            DriveEraseCard {
                Layout.fillWidth: true
                drives: view.drives
                onEraseRequested: volume => view.confirmErase = volume
            }

            Item {
                Layout.preferredHeight: 16
            }
        }
    }

    // The wipe acts on names by their bytes, so any name can be chosen.
    FileChooser {
        id: fileChooser
        objectName: "fileChooser"
        mode: FileChooser.Files
        title: "Choose files to wipe for good"
        acceptLabel: "Add"
        currentFolder: view.vm.homeFolderUrl
        takesAnyName: true
        onAccepted: view.vm.add(chosenUrls)
    }

    FileChooser {
        id: folderChooser
        objectName: "folderChooser"
        mode: FileChooser.Folder
        title: "Choose a folder to wipe for good"
        acceptLabel: "Add"
        currentFolder: view.vm.homeFolderUrl
        takesAnyName: true
        onAccepted: view.vm.add(chosenUrls)
    }

    Dialog {
        id: wipeDialog
        objectName: "wipeConfirm"
        anchors.centerIn: parent
        modal: true
        width: Math.min(520, view.width - 40)
        title: "Wipe " + Appearance.counted(view.vm.targetCount, "item") + " for good?"
        onClosed: view.confirmWipe = false
        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"
        contentItem: Column {
            spacing: 8
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: view.mac
                      ? "This skips the Trash completely. " + Appearance.formatBytes(view.vm.totalBytes) + " will be gone for good, local snapshots removed, and Time Machine asked to purge these paths too. You may be asked for your password once."
                      : "This skips the Trash completely. " + Appearance.formatBytes(view.vm.totalBytes) + " will be gone for good: each file is overwritten where its file system allows it, then removed. You may be asked for your password once."
                color: Theme.textPrimary
                font: Theme.font(Appearance.Body)
                wrapMode: Text.Wrap
            }
            // Every path that will go, so nothing is wiped unseen.
            Repeater {
                model: wipeDialog.visible ? view.vm.targets : []
                delegate: Text {
                    textFormat: Text.PlainText
                    required property var modelData
                    objectName: "confirmPath"
                    width: parent ? parent.width : 0
                    text: Appearance.shownText(modelData.path)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    elide: Text.ElideMiddle
                }
            }
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "wipeCancel"
                text: "Cancel"
                onClicked: wipeDialog.close()
            }
            GlassButton {
                objectName: "wipeConfirmButton"
                text: "Wipe for good"
                prominent: true
                destructive: true
                onClicked: {
                    wipeDialog.close();
                    view.vm.wipe();
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }

    Dialog {
        id: eraseDialog
        objectName: "eraseConfirm"
        anchors.centerIn: parent
        modal: true
        width: Math.min(520, view.width - 40)
        title: "Erase \u201c" + (view.confirmErase ? Appearance.shownText(view.confirmErase.name) : "") + "\u201d completely?"
        onClosed: view.confirmErase = null
        // The title holds the drive's own label: shown as written (the default header reads
        // markup), and wrapped rather than cut.
        header: Text {
            objectName: "eraseTitle"
            text: eraseDialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            padding: 12
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
        }
        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"
        contentItem: Text {
            textFormat: Text.PlainText
            text: view.confirmErase ? Appearance.shownBody(view.drives.methodText(view.confirmErase)) : ""
            color: Theme.textPrimary
            font: Theme.font(Appearance.Body)
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "eraseCancel"
                text: "Cancel"
                onClicked: eraseDialog.close()
            }
            GlassButton {
                objectName: "eraseConfirmButton"
                text: "Erase the whole volume"
                prominent: true
                destructive: true
                onClicked: {
                    const volume = view.confirmErase;
                    eraseDialog.close();
                    if (volume)
                        view.drives.erase(volume);
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }
}
