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
            textFormat: Text.PlainText
            text: "App permissions"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "permissionStatus"
            text: Appearance.shownBody(card.vm.permissionStatus)
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
            // Wrapped, so a failure keeps all its words ("Could not revoke it…"). It takes the
            // rest of the row and sets its words at the right: its place never waits on how
            // wide its text measured last, which could leave a status that just arrived
            // hanging past the card's edge.
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignRight
            Layout.fillWidth: true
        }
    }
    Text {
        textFormat: Text.PlainText
        // Per-app consent records, and the settings pane that grants them, are a Mac's.
        text: Qt.platform.os === "osx"
              ? "Turn a permission off to revoke it. macOS won't let an app switch one back on, so “Add in Settings” opens the exact pane where you can grant it."
              : "This system keeps no per-app permission records, so there are none to list or revoke here."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Text {
        textFormat: Text.PlainText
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
                    textFormat: Text.PlainText
                    text: Appearance.shownText(block.modelData.service)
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
                KitSwitch {
                    required property var modelData
                    objectName: "grantSwitch"
                    // Always drawn on: turning it off asks the system to reset the grant, and
                    // the reload that follows decides whether the row stays.
                    checked: true
                    text: Appearance.shownBody(modelData.clientName)
                    trackWidth: 30
                    trackHeight: 18
                    spacing: 8
                    labelFont: Theme.font(Appearance.Callout)
                    Layout.fillWidth: true
                    onToggled: {
                        if (!checked)
                            card.vm.startRevoke(modelData)
                        checked = true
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
