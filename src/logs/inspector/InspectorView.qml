import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The folder inspector: the eight roots as chips, the listed folder on the left with its
// path and up button, the selected file's preview on the right. Move to Trash asks first;
// "Analyse logs" opens the log and security analysis of the listed folder.
Item {
    id: view

    required property InspectorModel vm
    property AppModel model: null
    // The entry waiting for the Move to Trash confirmation; null while none is.
    property var confirmDelete: null
    property bool showAnalysis: false

    implicitWidth: 1000
    implicitHeight: 700

    // The first showing lists the first root; later ones show what was left behind.
    Component.onCompleted: {
        if (vm.entries.count === 0)
            vm.startLoad()
    }

    onConfirmDeleteChanged: {
        if (confirmDelete)
            confirmDialog.open()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.bottomMargin: 14
        spacing: 8

        PageTitle {
            Layout.fillWidth: true
            Layout.topMargin: 12
            title: Navigation.moduleTitle(Module.Inspector)
            symbol: Navigation.moduleSymbol(Module.Inspector)
            tint: Navigation.moduleColor(Module.Inspector)
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            InspectorRootStrip {
                Layout.fillWidth: true
                vm: view.vm
            }
            GlassButton {
                objectName: "analyseLogsButton"
                text: "Analyse logs"
                symbol: "sparkles"
                enabled: view.model !== null
                onClicked: view.showAnalysis = true
            }
        }

        // A Move to Trash that the file system refused.
        Rectangle {
            objectName: "trashFailure"
            visible: view.vm.trashFailure.length > 0
            Layout.fillWidth: true
            implicitHeight: failureText.implicitHeight + 12
            radius: 8
            color: Theme.alpha(Theme.systemRed, 0.18)
            border.width: Theme.hairline
            border.color: Theme.alpha(Theme.systemRed, 0.5)
            Text {
                id: failureText
                anchors.verticalCenter: parent.verticalCenter
                x: 10
                width: parent.width - 20
                text: Appearance.shownBody(view.vm.trashFailure)
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font: Theme.font(Appearance.Callout)
                wrapMode: Text.Wrap
            }
        }

        SplitView {
            id: split
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: Qt.Horizontal

            handle: Rectangle {
                implicitWidth: 6
                color: SplitHandle.pressed ? Theme.alpha(Theme.accent, 0.5)
                                           : SplitHandle.hovered ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
            }

            InspectorFileList {
                // In a narrow window the preview keeps what room is left after the list's
                // minimum, rather than running off the edge.
                SplitView.minimumWidth: 280
                SplitView.maximumWidth: 460
                SplitView.preferredWidth: Math.max(280, Math.min(340, split.width - 426))
                vm: view.vm
                onTrashRequested: entry => view.confirmDelete = entry
            }

            Item {
                SplitView.minimumWidth: Math.min(420, split.width - 286)
                SplitView.fillWidth: true
                CardGlass {
                    anchors.fill: parent
                    cornerRadius: 16
                }
                InspectorPreviewPane {
                    anchors.fill: parent
                    vm: view.vm
                    onDeleteRequested: view.confirmDelete = view.vm.selected
                }
            }
        }
    }

    KitDialog {
        id: confirmDialog
        objectName: "confirmDelete"
        anchors.centerIn: parent
        modal: true
        width: Math.min(460, view.width - 40)
        title: view.confirmDelete ? "Move \u201c" + Appearance.shownText(view.confirmDelete.name) + "\u201d to the Trash?" : ""
        // However the dialog goes, nothing waits for confirmation any more.
        onClosed: view.confirmDelete = null

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        contentItem: Text {
            textFormat: Text.PlainText
            text: "It can be put back from the Trash."
            color: Theme.textSecondary
            font: Theme.font(Appearance.Callout)
            wrapMode: Text.Wrap
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "cancelTrash"
                text: "Cancel"
                onClicked: confirmDialog.close()
            }
            GlassButton {
                objectName: "confirmTrash"
                text: "Move to Trash"
                prominent: true
                destructive: true
                onClicked: {
                    if (view.confirmDelete)
                        view.vm.startTrash(view.confirmDelete)
                    confirmDialog.close()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }

    AdvisorSheetPopup {
        objectName: "analysisPopup"
        visible: view.showAnalysis && view.model !== null
        onClosed: view.showAnalysis = false
        sheet: AnalysisSheet {
            vm: view.model.advisor
            title: "Log & security analysis"
            system: view.vm.logAnalystPrompt
            // The folder's log text is gathered off the GUI thread when the request starts.
            start: function () { view.vm.analyseFolderLogs(view.model.advisor, view.vm.logAnalystPrompt) }
            onDismissed: view.showAnalysis = false
        }
    }
}
