import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// After a failed backup: what its tool printed says it was the connection, so five things to
// try in order, and buttons for the ones the app can do; a failure that tells nothing of the
// connection gets none of that, only the ways to go on. The close button only hides the help;
// what the buttons start reports in the model's status.
ColumnLayout {
    id: help

    required property DeviceModel vm
    // The card's device, for "Try backup again".
    required property var device
    readonly property bool connection: help.vm.backupFailure !== DeviceModel.Other

    spacing: 8

    RowLayout {
        spacing: 6
        Layout.fillWidth: true
        Symbol {
            name: "wrench.and.screwdriver.fill"
            size: Theme.font(Appearance.Headline).pixelSize + 1
            color: Theme.systemOrange
        }
        Text {
            textFormat: Text.PlainText
            objectName: "helpTitle"
            text: !help.connection ? "The backup didn't finish"
                  : help.vm.backupFailure === DeviceModel.Error256 ? "Backup couldn't connect (error -256)"
                  : "Backup couldn't connect"
            font: Theme.font(Appearance.Headline)
            color: Theme.systemOrange
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "helpIntro"
        text: help.connection ? "This is a connection problem, not your data. Try these in order:"
                              : help.vm.shownFailureWords !== ""
                                ? "The backup tool's last words: \u201c" + help.vm.shownFailureWords + "\u201d"
                                : "What happened is said above."
        font: Theme.font(Appearance.Callout)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ColumnLayout {
        objectName: "helpSteps"
        visible: help.connection
        spacing: 4
        Layout.fillWidth: true
        Repeater {
            model: [
                "Unlock the phone and turn off Auto-Lock (Settings › Display & Brightness › Auto-Lock › Never). Keep it on the Home Screen.",
                "Use an Apple cable plugged straight into the Mac, not through a hub or dock.",
                "On the phone, if asked, tap Trust and enter your passcode. If unsure, unpair below and reconnect.",
                "Reset the USB connection, then try again.",
                "If your iPhone is on a newer iOS than the tools support, update the device tools."
            ]
            delegate: RowLayout {
                id: step
                required property string modelData
                required property int index
                spacing: 8
                Layout.fillWidth: true
                Rectangle {
                    readonly property real side: Math.max(18, number.implicitHeight + 2)
                    implicitWidth: side
                    implicitHeight: side
                    radius: side / 2
                    color: Theme.alpha(Theme.accent, 0.2)
                    Layout.alignment: Qt.AlignTop
                    Text {
                        id: number
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: step.index + 1
                        font: Theme.font(Appearance.Caption, Font.Bold)
                        color: Theme.textPrimary
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: step.modelData
                    font: Theme.font(Appearance.Caption)
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                }
            }
        }
    }
    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Flow {
            spacing: 8
            Layout.fillWidth: true
            GlassButton {
                objectName: "resetUsb"
                visible: help.connection
                prominent: true
                symbol: "cable.connector.horizontal"
                text: "Reset USB connection"
                enabled: !help.vm.isWorking
                onClicked: help.vm.startResetUSB()
            }
            GlassButton {
                objectName: "updateTools"
                visible: help.connection
                symbol: "arrow.down.circle"
                text: help.vm.installing ? "Updating…" : "Update device tools"
                enabled: !help.vm.isWorking
                onClicked: help.vm.startUpdateTools()
            }
            GlassButton {
                objectName: "tryBackupAgain"
                symbol: "arrow.clockwise"
                text: "Try backup again"
                enabled: !help.vm.isWorking
                onClicked: help.vm.startBackupOf(help.device)
            }
            GlassButton {
                objectName: "resumeAfterFailure"
                // Looked at again when a run ends or the last folder changes.
                visible: help.vm.canResume
                symbol: "arrow.clockwise.circle"
                text: "Resume"
                enabled: !help.vm.isWorking
                onClicked: help.vm.startResumeBackup()
            }
        }
        AbstractButton {
            objectName: "closeHelp"
            Layout.alignment: Qt.AlignTop
            implicitWidth: 24
            implicitHeight: 24
            focusPolicy: Qt.TabFocus
            contentItem: Symbol {
                name: "xmark"
                size: 13
                color: Theme.textSecondary
            }
            background: FocusRing {
                shown: parent.visualFocus
                cornerRadius: 12
            }
            onClicked: help.vm.troubleshoot = false
        }
    }
}
