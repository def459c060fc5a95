import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The privacy tool: what macOS and the apps record about the user, the apps' permissions,
// the clipboard, recordings and diagnostic reports, and the data-store inventory with its
// removal. Everything that outlives the screen is in the model.
Item {
    id: view

    required property PrivacyModel vm
    // The root model; the routing hands it to every screen.
    property AppModel model: null
    property bool confirm: false
    // The report shown in the sheet; null while none is.
    property var viewingLog: null

    readonly property ScanListModel inventory: vm.inventory
    readonly property color tint: Qt.rgba(0.28, 0.68, 1.0, 1.0)

    implicitWidth: 900
    implicitHeight: 700

    Component.onCompleted: {
        if (!Theme.renderMode)
            vm.appear()
    }
    Component.onDestruction: player.stop()

    onConfirmChanged: confirm ? confirmDialog.open() : confirmDialog.close()
    onViewingLogChanged: {
        if (viewingLog)
            logSheet.open()
    }

    RecordingPlayer {
        id: player
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            id: page
            objectName: "privacyPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: sections.implicitHeight + 16
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            ColumnLayout {
                id: sections
                x: 20
                width: page.width - 40
                spacing: 14

                Item {
                    Layout.preferredHeight: 0
                }

                HeaderCard {
                    Layout.fillWidth: true
                    title: Navigation.moduleTitle(Module.Privacy)
                    symbol: "hand.raised.fill"
                    blurb: Qt.platform.os === "osx"
                           ? "What macOS and your apps collect about you, and which apps have sensitive access. Look it over, see what's risky, and clear out what you don't want. The AI analysis runs entirely on this Mac, with no internet needed."
                           : "What this system and your apps collect about you, and which apps have sensitive access. Look it over, see what's risky, and clear out what you don't want. The AI analysis runs entirely on this computer, with no internet needed."
                    tint: view.tint

                    ColumnLayout {
                        width: parent.width
                        spacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            Text {
                                textFormat: Text.PlainText
                                objectName: "inventoryStatus"
                                text: view.inventory.status.length > 0 ? Appearance.shownBody(view.inventory.status) : "Not scanned yet"
                                color: Qt.rgba(1, 1, 1, 0.8)
                                font: Theme.font(Appearance.Callout)
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            GlassButton {
                                objectName: "saveReportButton"
                                text: "Save report"
                                symbol: "doc.text"
                                tint: "white"
                                enabled: view.inventory.itemCount > 0
                                onClicked: saveDialog.open()
                            }
                            GlassButton {
                                objectName: "scanButton"
                                text: "Scan"
                                symbol: "magnifyingglass"
                                tint: "white"
                                enabled: !view.inventory.isBusy
                                onClicked: view.vm.rescan()
                            }
                        }
                        // A recording, report or saved report that the system refused.
                        Text {
                            textFormat: Text.PlainText
                            objectName: "fileStatus"
                            visible: view.vm.fileStatus.length > 0
                            text: Appearance.shownBody(view.vm.fileStatus)
                            color: "#ffd7a8"
                            font: Theme.font(Appearance.Caption)
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }

                // Made only when it shows: a hidden card is never given a width, and its
                // wrapping text laid out at none keeps the layout polishing.
                Loader {
                    active: !view.vm.fdaGranted
                    visible: active
                    Layout.fillWidth: true
                    sourceComponent: Card {
                        PrivacyAccessCard {
                            width: parent.width
                            vm: view.vm
                        }
                    }
                }
                Card {
                    Layout.fillWidth: true
                    PrivacyPermissionsCard {
                        width: parent.width
                        vm: view.vm
                    }
                }
                Card {
                    Layout.fillWidth: true
                    PrivacyClipboardCard {
                        width: parent.width
                        vm: view.vm
                    }
                }
                Card {
                    visible: view.vm.recordingCount > 0
                    Layout.fillWidth: true
                    PrivacyRecordingsCard {
                        width: parent.width
                        vm: view.vm
                        player: player
                    }
                }
                Card {
                    visible: view.vm.dataLogCount > 0
                    Layout.fillWidth: true
                    PrivacyDataLogsCard {
                        width: parent.width
                        vm: view.vm
                        onViewRequested: log => view.viewingLog = log
                    }
                }

                SelectAllBar {
                    visible: view.inventory.hasScanned
                    Layout.fillWidth: true
                    total: view.inventory.tickableCount
                    selected: view.inventory.selectedCount
                    onSafe: view.inventory.selectSafe()
                    onAll: view.inventory.selectAll()
                    onNone: view.inventory.selectNone()
                }

                Repeater {
                    model: view.inventory.groups
                    GroupCard {
                        required property string modelData
                        Layout.fillWidth: true
                        title: Appearance.shownBody(modelData)
                        tint: view.tint
                        // Both follow the rows and the ticks through the list's revisions.
                        bytes: view.inventory.viewRevision >= 0 ? view.inventory.bytesInGroup(modelData) : 0
                        rows: view.inventory.viewRevision >= 0 ? view.inventory.rowsInGroup(modelData) : []
                        isOn: function (item) {
                            return view.inventory.selectionRevision >= 0 && view.inventory.isSelected(item.id)
                        }
                        onAll: view.inventory.selectGroup(modelData, true)
                        onNone: view.inventory.selectGroup(modelData, false)
                        onToggled: (item, on) => view.inventory.toggle(item, on)
                    }
                }
            }
        }

        Item {
            id: bottomBar
            Layout.fillWidth: true
            implicitHeight: barRow.implicitHeight + 20

            CardGlass {
                anchors.fill: parent
                cornerRadius: 0
            }
            // Large text in a small window: the total and the button go under the status
            // rather than squeezing it to a word a line.
            GridLayout {
                id: barRow
                // Read from the items' own widths: a layout's own is settled only while it lays
                // out, and reading it here would lay the bar out again and again.
                readonly property bool stacked: barStatus.implicitWidth + tickedText.implicitWidth
                                                + removeTicked.implicitWidth + 12 + columnSpacing > width
                x: 20
                y: 10
                width: parent.width - 40
                columns: stacked ? 1 : 2
                columnSpacing: 12
                rowSpacing: 8

                Text {
                    id: barStatus
                    textFormat: Text.PlainText
                    text: Appearance.shownBody(view.inventory.status)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                RowLayout {
                    id: actionsGroup
                    Layout.alignment: Qt.AlignRight
                    spacing: 12
                    Text {
                        id: tickedText
                        textFormat: Text.PlainText
                        visible: view.inventory.hasScanned
                        text: view.inventory.selectedCount + " ticked · " + Appearance.formatBytes(view.inventory.selectedBytes)
                        color: Theme.textSecondary
                        font: Theme.sizedFont(13)
                    }
                    BigButton {
                        id: removeTicked
                        objectName: "removeTickedButton"
                        visible: view.inventory.hasScanned
                        title: "Remove ticked"
                        symbol: "trash"
                        role: "destructive"
                        enabled: view.inventory.selectedCount > 0 && !view.inventory.isBusy
                        onClicked: view.confirm = true
                    }
                }
            }
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "removeDialog"
        anchors.centerIn: parent
        modal: true
        width: Math.min(480, view.width - 40)
        title: "Remove " + Appearance.counted(view.inventory.selectedCount, "item") + " (" + Appearance.formatBytes(view.inventory.selectedBytes) + ")?"
        onClosed: view.confirm = false

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        contentItem: Text {
            textFormat: Text.PlainText
            text: "Files go to the Trash. Clearing location or behavioral data resets those features, and that's normal."
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            font: Theme.font(Appearance.Callout)
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                text: "Cancel"
                onClicked: confirmDialog.close()
            }
            GlassButton {
                objectName: "confirmRemoveButton"
                text: "Remove"
                prominent: true
                destructive: true
                enabled: !view.inventory.isBusy
                onClicked: {
                    confirmDialog.close()
                    view.inventory.startClean()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }

    FileChooser {
        id: saveDialog
        objectName: "saveDialog"
        mode: FileChooser.Save
        title: "Save privacy report"
        fileName: "privacy-report.md"
        defaultSuffix: "md"
        nameFilters: ["Plain text (*.md *.txt)"]
        onAccepted: view.vm.startSaveReport(chosenUrl)
    }

    DataLogSheet {
        id: logSheet
        vm: view.vm
        log: view.viewingLog
        anchors.centerIn: parent
        onClosed: view.viewingLog = null
    }
}
