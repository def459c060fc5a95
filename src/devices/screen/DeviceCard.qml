import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// One connected iPhone or iPad: who it is, its trust, battery and storage, its identifiers,
// what can be done with it, and the panels of a running or failed backup. Every action acts
// on this card's device.
Card {
    id: card

    required property DeviceModel vm
    required property var device
    // Where backups go, for the footnote.
    property string archiveFolder

    // The app chosen for removal from this device, for the screen's confirmation.
    signal removeRequested(var app, var device)

    readonly property bool showsApps: vm.installedApps.length > 0 && vm.installedAppsUdid === device.udid
    readonly property var chips: DeviceCardFormat.chips(device.serial, device.wifiMac, device.udid)

    padding: 16
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 12

        Symbol {
            objectName: "deviceSymbol"
            readonly property string symbolName: DeviceCardFormat.deviceSymbol(card.device.deviceClass)
            name: symbolName
            size: 30
            color: Theme.accent
            Layout.preferredWidth: 40
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                objectName: "deviceName"
                text: DeviceCardFormat.shownName(card.device.name)
                textFormat: Text.PlainText
                font: Theme.font(Appearance.Title3, Font.DemiBold)
                color: Theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            Text {
                objectName: "deviceSubtitle"
                text: DeviceCardFormat.subtitle(Appearance.shownText(card.vm.marketingName(card.device.product)), Appearance.shownText(card.device.version), Appearance.shownText(card.device.build))
                textFormat: Text.PlainText
                font: Theme.font(Appearance.Caption)
                color: Theme.textSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
        ColumnLayout {
            spacing: 3
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            Row {
                objectName: "trustBadge"
                readonly property bool trusted: card.device.paired
                // A pairing test that never answered leaves trust unknown, not refused.
                readonly property bool checked: card.device.paired || card.device.trustChecked
                readonly property color tint: trusted ? Theme.systemGreen : checked ? Theme.systemOrange : Theme.textSecondary
                spacing: 4
                Layout.alignment: Qt.AlignRight
                Symbol {
                    name: parent.trusted ? "checkmark.shield" : parent.checked ? "shield.slash" : "shield"
                    size: Theme.font(Appearance.Caption).pixelSize + 1
                    color: parent.tint
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: parent.trusted ? "Trusted" : parent.checked ? "Not trusted" : "Trust not checked"
                    font: Theme.font(Appearance.Caption, Font.DemiBold)
                    color: parent.tint
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                objectName: "battery"
                readonly property string symbolName: DeviceCardFormat.batterySymbol(card.device.batteryPercent)
                visible: card.device.batteryPercent >= 0
                spacing: 4
                Layout.alignment: Qt.AlignRight
                Symbol {
                    name: parent.symbolName
                    size: Theme.font(Appearance.Caption).pixelSize + 1
                    color: Theme.textSecondary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "batteryText"
                    text: card.device.batteryPercent + "%"
                    font: Theme.font(Appearance.Caption)
                    color: Theme.textSecondary
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }

    Column {
        objectName: "storage"
        visible: card.device.capacityTotal >= 1
        width: parent.width
        spacing: 3
        Rectangle {
            width: parent.width
            height: 8
            radius: 4
            color: Theme.quaternaryFill
            Rectangle {
                objectName: "storageUsed"
                // Nothing is drawn as used when the free space was not read.
                visible: card.device.freeSpaceRead
                width: Math.min(parent.width, Math.max(6, parent.width * DeviceCardFormat.usedFraction(card.device.capacityUsed, card.device.capacityTotal)))
                height: parent.height
                radius: 4
                color: Theme.accent
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "storageLine"
            width: parent.width
            text: DeviceCardFormat.storageLine(card.device.capacityUsed, card.device.capacityTotal, card.device.freeSpaceRead)
            font: Theme.font(Appearance.Caption2)
            color: Theme.textSecondary
            elide: Text.ElideRight
        }
    }

    Flow {
        width: parent.width
        spacing: 6
        Repeater {
            model: card.chips
            delegate: Rectangle {
                required property string modelData
                objectName: "chip"
                implicitWidth: chipText.implicitWidth + 12
                implicitHeight: chipText.implicitHeight + 4
                radius: height / 2
                color: Theme.quaternaryFill
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: Appearance.shownText(parent.modelData)
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Caption2)
                    color: Theme.textPrimary
                }
            }
        }
    }

    DeviceActionRow {
        width: parent.width
        vm: card.vm
        device: card.device
    }

    Item {
        objectName: "progressPanel"
        visible: card.vm.isBackingUp
        width: parent.width
        height: visible ? progress.implicitHeight + 24 : 0
        CardGlass {
            anchors.fill: parent
            cornerRadius: 12
        }
        BackupProgressPanel {
            id: progress
            x: 12
            y: 12
            width: parent.width - 24
            vm: card.vm
        }
    }

    InstalledAppsList {
        objectName: "installedApps"
        visible: card.showsApps
        width: parent.width
        vm: card.vm
        device: card.device
        onRemoveRequested: app => card.removeRequested(app, card.device)
    }

    Item {
        objectName: "errorHelp"
        visible: card.vm.troubleshoot && !card.vm.isBackingUp
        width: parent.width
        height: visible ? help.implicitHeight + 24 : 0
        CardGlass {
            anchors.fill: parent
            cornerRadius: 12
        }
        BackupErrorHelp {
            id: help
            x: 12
            y: 12
            width: parent.width - 24
            vm: card.vm
            device: card.device
        }
    }

    Text {
        objectName: "backupFootnote"
        width: parent.width
        text: "Keep the phone unlocked and plugged in during the backup. Turn off Auto-Lock in Settings › Display & Brightness. Backups are encrypted by the device and saved to " + (card.archiveFolder.length > 0 ? card.archiveFolder : "the Storage drive") + "."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textTertiary
        wrapMode: Text.Wrap
    }
}
