import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The Backup page: the folder mirror to a drive (with its guided setup) and the developer
// snapshot pane, one scrolling column.
Item {
    id: view
    required property MacFolderSyncModel sync
    required property BackupModel github
    property bool showWizard: false
    property bool confirmSnapshot: false

    implicitWidth: 900
    implicitHeight: 700

    Component.onCompleted: {
        view.sync.startWatching();
        view.sync.refreshMounted();
        view.github.refreshNow();
    }

    onConfirmSnapshotChanged: {
        if (confirmSnapshot)
            confirm.open();
        else
            confirm.close();
    }
    onShowWizardChanged: {
        if (showWizard)
            wizardPopup.open();
        else
            wizardPopup.close();
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            x: 20
            width: scroll.availableWidth - 40
            spacing: 14

            Item {
                Layout.preferredHeight: 2
            }

            HeaderCard {
                Layout.fillWidth: true
                title: Navigation.moduleTitle(Module.Backup)
                symbol: "externaldrive.badge.checkmark"
                blurb: "Keep your important folders mirrored to an external drive, and have it back up on its own the moment you plug the drive in."
                tint: Qt.rgba(0.3, 0.6, 1.0, 1.0)

                Text {
                    textFormat: Text.PlainText
                    objectName: "headerLastRun"
                    width: parent.width
                    text: Appearance.shownBody(view.sync.lastRunText)
                    color: Qt.rgba(1, 1, 1, 0.8)
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                }
            }

            FolderMirrorCard {
                Layout.fillWidth: true
                sync: view.sync
                onWizardRequested: view.showWizard = true
            }

            SnapshotPaneCard {
                Layout.fillWidth: true
                github: view.github
                onSnapshotRequested: view.confirmSnapshot = true
            }

            Item {
                Layout.preferredHeight: 16
            }
        }
    }

    Popup {
        id: wizardPopup
        objectName: "wizardPopup"
        anchors.centerIn: parent
        modal: true
        padding: 0
        width: Math.min(580, view.width - 24)
        height: Math.min(560, view.height - 24)
        onClosed: view.showWizard = false
        background: Rectangle {
            radius: 14
            color: "#1f2029"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        contentItem: Loader {
            active: wizardPopup.visible
            sourceComponent: BackupWizardView {
                sync: view.sync
                onDone: wizardPopup.close()
            }
        }
    }

    KitDialog {
        id: confirm
        objectName: "snapshotConfirm"
        anchors.centerIn: parent
        modal: true
        title: Appearance.shownText(view.github.applyLabel) + "?"
        width: Math.min(440, view.width - 40)
        onClosed: view.confirmSnapshot = false

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        // A wrapping text as the content itself makes the dialog's height depend on itself
        // whenever its width changes (a binding loop); a layout settles it in one pass.
        contentItem: ColumnLayout {
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Makes a new dated snapshot of ~/Documents/GitHub on the Storage drive and keeps the newest five."
                color: Theme.textPrimary
                wrapMode: Text.Wrap
                font: Theme.font(Appearance.Body)
            }
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "snapshotCancel"
                text: "Cancel"
                onClicked: confirm.close()
            }
            GlassButton {
                objectName: "snapshotConfirmButton"
                text: Appearance.shownText(view.github.applyLabel)
                prominent: true
                destructive: true
                onClicked: {
                    confirm.close();
                    view.github.run(true);
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }
}
