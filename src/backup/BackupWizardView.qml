import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The guided setup of the folder mirror, in four steps. Every change goes straight into the
// model (and its settings), so leaving early undoes nothing.
Item {
    id: wizard
    required property MacFolderSyncModel sync
    property int step: 0
    readonly property var titles: ["What to back up", "Where to keep it", "When it runs", "Review & start"]
    readonly property var icons: ["folder.fill.badge.plus", "externaldrive.fill.badge.plus", "bolt.horizontal.circle.fill", "checkmark.seal.fill"]
    readonly property bool hasDestination: sync.destination !== undefined
    property bool starting: false
    signal done

    implicitWidth: 580
    implicitHeight: 560
    focus: true
    Keys.onEscapePressed: wizard.done()

    function startFirstBackup() {
        wizard.starting = true;
        wizard.sync.sync();
        // A refused run returns at once; its reason stays in the model's status. A run
        // whose checks ended it may have finished already (starting is then false).
        if (wizard.starting && !wizard.sync.isSyncing) {
            wizard.starting = false;
            wizard.done();
        }
    }

    Connections {
        target: wizard.sync
        function onSyncFinished() {
            if (wizard.starting) {
                wizard.starting = false;
                wizard.done();
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            Symbol {
                name: wizard.icons[wizard.step]
                size: Theme.font(Appearance.Title2).pixelSize
                color: Theme.systemGreen
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: "Backup wizard"
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "wizardStepTitle"
                    Layout.fillWidth: true
                    text: wizard.titles[wizard.step]
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Title3, Font.DemiBold)
                    elide: Text.ElideRight
                }
            }
            Row {
                spacing: 6
                Repeater {
                    model: wizard.titles.length
                    delegate: Rectangle {
                        required property int index
                        objectName: "stepDot"
                        width: 8
                        height: 8
                        radius: 4
                        color: index === wizard.step ? Theme.systemGreen : Theme.alpha(Theme.textSecondary, 0.3)
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(1, 1, 1, 0.1)
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            Loader {
                x: 20
                y: 20
                width: scroll.availableWidth - 40
                height: item ? item.implicitHeight + 40 : 0
                sourceComponent: [stepFolders, stepDestination, stepWhen, stepReview][wizard.step]
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 8
            GlassButton {
                objectName: "wizardCancel"
                text: "Cancel"
                onClicked: wizard.done()
            }
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "wizardBack"
                text: "Back"
                visible: wizard.step >= 1
                onClicked: wizard.step -= 1
            }
            GlassButton {
                objectName: "wizardNext"
                text: "Next"
                prominent: true
                visible: wizard.step < wizard.titles.length - 1
                enabled: !(wizard.step === 1 && !wizard.hasDestination)
                onClicked: wizard.step += 1
            }
            GlassButton {
                objectName: "wizardStart"
                text: "Start first backup"
                symbol: "play.fill"
                prominent: true
                tint: Theme.systemGreen
                visible: wizard.step === wizard.titles.length - 1
                enabled: wizard.hasDestination && !wizard.sync.isSyncing
                onClicked: wizard.startFirstBackup()
            }
        }
    }

    Component {
        id: stepFolders
        Column {
            spacing: 12
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: "Choose the folders you want protected. Documents, Desktop and Downloads are here to start. Add anything else that matters."
                color: Theme.textSecondary
                font: Theme.font(Appearance.Body)
                wrapMode: Text.Wrap
            }
            Repeater {
                model: wizard.sync.sources
                delegate: Rectangle {
                    required property string modelData
                    width: parent ? parent.width : 0
                    implicitHeight: sourceRow.implicitHeight + 20
                    radius: 10
                    color: Theme.alpha(Theme.quaternaryFill, Theme.quaternaryFill.a * 0.35 / 0.18)
                    BackupSourceRow {
                        id: sourceRow
                        x: 10
                        y: 10
                        width: parent.width - 20
                        sync: wizard.sync
                        path: modelData
                        target: Appearance.shownText(wizard.sync.targetFolders[modelData]) || ""
                        problem: Appearance.shownBody(wizard.sync.sourceProblems[modelData]) || ""
                    }
                }
            }
            GlassButton {
                objectName: "wizardAddFolder"
                text: "Add a folder…"
                symbol: "plus"
                onClicked: addDialog.open()
            }
        }
    }

    Component {
        id: stepDestination
        Column {
            spacing: 12
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: "Pick a folder on your external drive to keep the backup in. Plug the drive in if it isn't already."
                color: Theme.textSecondary
                font: Theme.font(Appearance.Body)
                wrapMode: Text.Wrap
            }
            Rectangle {
                width: parent.width
                implicitHeight: destRow.implicitHeight + 24
                radius: 12
                color: Theme.alpha(Theme.quaternaryFill, Theme.quaternaryFill.a * 0.35 / 0.18)
                RowLayout {
                    id: destRow
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10
                    Symbol {
                        name: "externaldrive"
                        size: Theme.font(Appearance.Title2).pixelSize
                        color: Theme.accent
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Text {
                            textFormat: Text.PlainText
                            objectName: "wizardDestination"
                            Layout.fillWidth: true
                            text: wizard.hasDestination ? Appearance.shownText(wizard.sync.destination) : "No folder chosen yet"
                            color: wizard.hasDestination ? Theme.textPrimary : Theme.systemOrange
                            font: Theme.font(Appearance.Callout)
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                        Row {
                            spacing: 4
                            Symbol {
                                name: wizard.sync.destMounted ? "checkmark.circle.fill" : "exclamationmark.circle"
                                size: Theme.font(Appearance.Caption).pixelSize + 2
                                color: wizard.sync.destMounted ? Theme.systemGreen : Theme.systemOrange
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "wizardDriveLabel"
                                text: Appearance.shownText(wizard.sync.driveText)
                                color: wizard.sync.destMounted ? Theme.systemGreen : Theme.systemOrange
                                font: Theme.font(Appearance.Caption)
                            }
                        }
                    }
                }
            }
            GlassButton {
                objectName: "wizardChooseDestination"
                text: "Choose backup folder…"
                symbol: "folder.badge.plus"
                prominent: true
                onClicked: destinationDialog.open()
            }
        }
    }

    Component {
        id: stepWhen
        Column {
            spacing: 16
            ToolSwitch {
                id: autoSwitch
                objectName: "wizardAutoSwitch"
                width: parent.width
                tint: Theme.systemGreen
                checked: wizard.sync.autoOnConnect
                onToggled: wizard.sync.autoOnConnect = checked
                contentItem: SwitchLabel {
                    leftPadding: autoSwitch.indicator.width + autoSwitch.spacing
                    title: "Back up automatically when I plug in the drive"
                    detail: "The backup starts on its own the moment this drive connects. Recommended."
                }
            }
            ToolSwitch {
                id: mirrorSwitch
                objectName: "wizardMirrorSwitch"
                width: parent.width
                tint: Theme.systemOrange
                checked: wizard.sync.mirror
                onToggled: wizard.sync.mirror = checked
                contentItem: SwitchLabel {
                    leftPadding: mirrorSwitch.indicator.width + mirrorSwitch.spacing
                    title: "Exact mirror"
                    detail: "Also remove files from the drive that you deleted on " + (Qt.platform.os === "osx" ? "the Mac" : "this computer") + ". Leave this off to only add and update files, which is safer."
                }
            }
        }
    }

    Component {
        id: stepReview
        Column {
            spacing: 12
            Repeater {
                model: [
                    { symbol: "folder.fill", label: "Folders", value: wizard.sync.sources.length + " selected" },
                    { symbol: "externaldrive.fill", label: "Destination", value: wizard.hasDestination ? wizard.sync.destination : "Not set" },
                    { symbol: "bolt.horizontal.circle", label: "On plug-in", value: wizard.sync.autoOnConnect ? "Backs up automatically" : "Manual only" },
                    { symbol: "arrow.triangle.2.circlepath", label: "Mode", value: wizard.sync.mirror ? "Exact mirror" : "Add & update only" }
                ]
                delegate: Rectangle {
                    required property var modelData
                    width: parent ? parent.width : 0
                    implicitHeight: summaryRow.implicitHeight + 20
                    radius: 10
                    color: Theme.alpha(Theme.quaternaryFill, Theme.quaternaryFill.a * 0.35 / 0.18)
                    RowLayout {
                        id: summaryRow
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 10
                        Symbol {
                            Layout.preferredWidth: 22
                            name: modelData.symbol
                            size: 16
                            color: Theme.accent
                        }
                        Text {
                            textFormat: Text.PlainText
                            Layout.preferredWidth: 110 * Theme.fontScale
                            text: Appearance.shownText(modelData.label)
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Callout, Font.DemiBold)
                            elide: Text.ElideRight
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "reviewValue"
                            Layout.fillWidth: true
                            text: Appearance.shownText(modelData.value)
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Callout)
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                        }
                    }
                }
            }
            Row {
                visible: !wizard.hasDestination
                spacing: 5
                Symbol {
                    name: "exclamationmark.triangle"
                    size: Theme.font(Appearance.Caption).pixelSize + 2
                    color: Theme.systemOrange
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "reviewWarning"
                    text: "Choose a destination in step 2 before starting."
                    color: Theme.systemOrange
                    font: Theme.font(Appearance.Caption)
                }
            }
            Row {
                visible: wizard.sync.isSyncing
                spacing: 6
                Spinner {
                    running: parent.visible && !Theme.renderMode
                    implicitWidth: 14
                    implicitHeight: 14
                }
                Text {
                    textFormat: Text.PlainText
                    text: Appearance.shownText(wizard.sync.progress)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "reviewStatus"
                width: parent.width
                visible: !wizard.sync.isSyncing && wizard.sync.status.length > 0
                text: Appearance.shownBody(wizard.sync.status)
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.Wrap
            }
        }
    }

    FileChooser {
        id: destinationDialog
        objectName: "destinationDialog"
        mode: FileChooser.Folder
        title: "Choose a folder on your external drive"
        acceptLabel: "Use this folder"
        currentFolder: wizard.sync.drivesFolder
        onAccepted: wizard.sync.chooseDestination(chosenUrl)
    }
    FileChooser {
        id: addDialog
        objectName: "addDialog"
        mode: FileChooser.Folder
        title: Qt.platform.os === "osx" ? "Choose folders on your Mac to back up" : "Choose folders to back up"
        acceptLabel: "Add"
        onAccepted: wizard.sync.addSource(chosenUrl)
    }
}
