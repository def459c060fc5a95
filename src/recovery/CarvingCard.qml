import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Carving by signature: the plugged-in drives, the source and the folder the files go to,
// the kinds of files to look for, the run with its progress, and what it found.
Card {
    id: card

    required property MacRecoveryModel vm
    property color tint: Theme.accent

    padding: 16
    spacing: 12

    RowLayout {
        width: parent.width
        spacing: 8

        Symbol {
            name: "wand.and.rays"
            size: 18
        }
        Text {
            textFormat: Text.PlainText
            text: "Undelete by signature carving"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Spinner {
            objectName: "carvingSpinner"
            visible: card.vm.isCarving
            running: visible && !Theme.renderMode
            implicitWidth: 16
            implicitHeight: 16
        }
    }

    RowLayout {
        width: parent.width
        spacing: 8

        Text {
            textFormat: Text.PlainText
            text: "Plugged-in drives"
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption, Font.DemiBold)
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Spinner {
            visible: card.vm.isScanningDrives
            running: visible && !Theme.renderMode
            implicitWidth: 12
            implicitHeight: 12
        }
        GlassButton {
            objectName: "refreshDrives"
            symbol: "arrow.clockwise"
            small: true
            onClicked: card.vm.refreshDrives()
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "noDrives"
        width: parent.width
        visible: card.vm.drives.length === 0
        text: "No external drive, USB stick, or SD card detected. Plug one in and refresh, or choose a disk image below."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption2)
        wrapMode: Text.Wrap
    }
    Repeater {
        model: card.vm.drives

        CarveDriveRow {
            required property var modelData
            width: parent ? parent.width : 0
            drive: modelData
            vm: card.vm
            tint: card.tint
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "passwordNote"
        width: parent.width
        visible: card.vm.drives.length > 0
        text: "Scanning a drive asks for your password once (it needs read access to the raw disk), then reads it directly. Nothing on the drive is changed."
        color: Theme.textTertiary
        font: Theme.font(Appearance.Caption2)
        wrapMode: Text.Wrap
    }

    Rectangle {
        width: parent.width
        height: Theme.hairline
        color: Theme.alpha(Theme.textPrimary, 0.12)
    }

    Rectangle {
        width: parent.width
        implicitHeight: sourceRow.implicitHeight + 20
        radius: 10
        color: Theme.alpha(Theme.quaternaryFill, 0.4 * Theme.quaternaryFill.a)

        RowLayout {
            id: sourceRow
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 10

            Symbol {
                name: "internaldrive"
                color: card.tint
                size: 18
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    textFormat: Text.PlainText
                    text: "Source to scan"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Caption, Font.DemiBold)
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "sourceLine"
                    Layout.fillWidth: true
                    text: card.vm.carveSource.length > 0 ? Appearance.shownText(card.vm.carveSourceDescription) : "No image or drive chosen"
                    color: card.vm.carveSource.length > 0 ? Theme.textSecondary : Theme.systemOrange
                    font: Theme.font(Appearance.Caption2)
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
            }
            GlassButton {
                objectName: "chooseSource"
                text: "Choose…"
                symbol: "doc.badge.plus"
                small: true
                enabled: !card.vm.isCarving
                onClicked: sourceDialog.open()
            }
        }
    }

    CarveOutputRow {
        width: parent.width
        vm: card.vm
        tint: card.tint
    }

    FlowLayout {
        objectName: "typeChips"
        width: parent.width
        spacing: 8

        Repeater {
            model: card.vm.categories

            GlassButton {
                required property var modelData
                objectName: "chip_" + modelData.id
                text: Appearance.shownText(modelData.title)
                symbol: modelData.on ? "checkmark.circle.fill" : "circle"
                prominent: modelData.on
                tint: card.tint
                small: true
                enabled: !card.vm.isCarving
                onClicked: card.vm.toggleCategory(modelData.id)
            }
        }
    }

    CarveActionRow {
        width: parent.width
        vm: card.vm
    }

    Column {
        objectName: "carveProgress"
        width: parent.width
        visible: card.vm.isCarving
        spacing: 4

        Rectangle {
            width: parent.width
            height: 6
            radius: 3
            color: Theme.quaternaryFill
            Rectangle {
                width: parent.width * card.vm.carveProgress
                height: parent.height
                radius: 3
                color: card.tint
            }
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: Appearance.formatBytes(card.vm.carveScanned) + " of " + Appearance.formatBytes(card.vm.carveTotal) + " scanned"
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption2)
            elide: Text.ElideRight
        }
    }

    CarveResults {
        width: parent.width
        visible: card.vm.recoveredCount > 0
        vm: card.vm
        tint: card.tint
    }

    FileChooser {
        id: sourceDialog
        objectName: "sourceDialog"
        mode: FileChooser.File
        title: "Choose a disk image (.dmg/.img), a raw card dump, or any file to carve"
        acceptLabel: "Scan this"
        showHidden: true
        onAccepted: card.vm.chooseSource(chosenUrl)
    }
}
