import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The apps that hold each privacy permission, with a switch that revokes one grant and a
// link to the permission's pane in System Settings.
ColumnLayout {
    id: card
    required property PrivacyModel vm

    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Symbol {
            name: "lock.shield"
            size: 16
            color: Theme.accent
        }
        Text {
            text: "App permissions"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
        }
        Item {
            Layout.fillWidth: true
        }
        Text {
            objectName: "permissionStatus"
            text: card.vm.permissionStatus
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
            // Wrapped, so a failure keeps its first words ("Could not revoke it…").
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignRight
            Layout.maximumWidth: card.width * 0.6
        }
    }
    Text {
        text: "Turn a permission off to revoke it. macOS won't let an app switch one back on, so “Add in Settings” opens the exact pane where you can grant it."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Text {
        visible: card.vm.serviceGroups.length === 0
        text: card.vm.fdaGranted ? "No permission grants found." : "Grant Full Disk Access to read and manage app permissions."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Body)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    Repeater {
        model: card.vm.serviceGroups
        ColumnLayout {
            id: block
            required property var modelData
            Layout.fillWidth: true
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 4
                Text {
                    text: block.modelData.service
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Body, Font.DemiBold)
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                GlassButton {
                    text: "Add in Settings"
                    symbol: "plus"
                    small: true
                    onClicked: card.vm.openLink(block.modelData.settingsURL)
                }
            }
            Repeater {
                model: block.modelData.grants.filter(grant => grant.allowed)
                Switch {
                    id: grantSwitch
                    required property var modelData
                    objectName: "grantSwitch"
                    // Always drawn on: turning it off asks the system to reset the grant, and
                    // the reload that follows decides whether the row stays.
                    checked: true
                    text: modelData.clientName
                    padding: 0
                    spacing: 8
                    Layout.fillWidth: true
                    onToggled: {
                        if (!checked)
                            card.vm.startRevoke(modelData)
                        checked = true
                    }
                    indicator: Rectangle {
                        implicitWidth: 30
                        implicitHeight: 18
                        y: (grantSwitch.height - height) / 2
                        radius: height / 2
                        color: Theme.accent
                        Rectangle {
                            width: 14
                            height: 14
                            radius: 7
                            y: 2
                            x: parent.width - width - 2
                            color: "white"
                        }
                    }
                    contentItem: Text {
                        leftPadding: grantSwitch.indicator.width + grantSwitch.spacing
                        text: grantSwitch.text
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Callout)
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 4
                implicitHeight: Theme.hairline
                color: Qt.rgba(1, 1, 1, 0.12)
            }
        }
    }
}
