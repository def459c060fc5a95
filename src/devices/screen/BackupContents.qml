import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The open backup's contents: its folder, report and clearing; the password card while it is
// locked, the note once it is decrypted, the data-view buttons, and its first 20 domains as
// chips. Shown in the open row of the backups list (inRow) or as a card of its own.
ColumnLayout {
    id: block

    required property DeviceModel vm
    required property var page
    // Inside the backups list: a plain heading in place of the label.
    property bool inRow: false

    readonly property bool locked: page.needsDecryption
    readonly property bool decrypted: page.isSet(vm.decryptedPath) || page.isSet(vm.nativeManifestDB)
    readonly property int chipCap: 20

    spacing: 10

    // The heading and the actions share a row while both fit; otherwise the actions go under
    // the heading and wrap there, so the heading is never cut short to make room for them.
    GridLayout {
        id: header
        readonly property bool stacked: width < titleRow.implicitWidth + columnSpacing + actions.implicitWidth
        columns: stacked ? 1 : 2
        columnSpacing: 8
        rowSpacing: 6
        Layout.fillWidth: true

        RowLayout {
            id: titleRow
            spacing: 8
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Symbol {
                visible: !block.inRow
                name: "tray.full"
                size: Theme.font(Appearance.Headline).pixelSize + 2
            }
            Text {
                objectName: "contentsTitle"
                text: "Backup contents"
                textFormat: Text.PlainText
                font: block.inRow ? Theme.font(Appearance.Subheadline, Font.DemiBold) : Theme.font(Appearance.Headline)
                color: Theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                Layout.fillWidth: true
            }
        }
        FlowLayout {
            id: actions
            spacing: 6
            Layout.alignment: Qt.AlignTop | (header.stacked ? Qt.AlignLeft : Qt.AlignRight)
            Layout.fillWidth: header.stacked
            Layout.preferredWidth: header.stacked ? header.width : implicitWidth
            Layout.preferredHeight: implicitHeight

            GlassButton {
                objectName: "showBackupFolder"
                visible: block.page.isSet(block.vm.backupPath)
                small: true
                symbol: "folder"
                text: DesktopActions.showInFileManagerLabel
                onClicked: block.page.revealInFinder(block.vm.backupPath)
            }
            GlassButton {
                objectName: "saveReport"
                small: true
                symbol: "doc.text"
                text: "Save report"
                onClicked: block.page.saveReport()
            }
            GlassButton {
                objectName: "clearGathered"
                small: true
                destructive: true
                symbol: "trash"
                text: "Clear gathered files"
                ToolTip.visible: hovered || visualFocus
                ToolTip.delay: 400
                ToolTip.text: "Deletes only the copies this app made while reading the backup (decrypted databases, photos, recovered files), kept in its private temporary folder, and closes the backup. The backup itself is not touched."
                Accessible.description: ToolTip.text
                onClicked: block.vm.closeBackup()
            }
        }
    }

    // Locked: the password card on a light orange panel.
    Rectangle {
        objectName: "passwordPanel"
        visible: block.locked
        radius: 12
        color: Theme.alpha(Theme.systemOrange, 0.08)
        implicitHeight: passwordCard.implicitHeight + 24
        Layout.fillWidth: true
        BackupPasswordCard {
            id: passwordCard
            x: 12
            y: 12
            width: parent.width - 24
            vm: block.vm
            page: block.page
        }
    }

    Row {
        objectName: "decryptedNote"
        visible: block.decrypted
        spacing: 5
        // Readable is said only of what was decrypted: a database left out is named.
        readonly property bool complete: block.vm.notDecrypted.length === 0
        Symbol {
            name: "lock.open.fill"
            size: Theme.font(Appearance.Caption).pixelSize + 1
            color: parent.complete ? Theme.systemGreen : Theme.systemOrange
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "decryptedNoteText"
            textFormat: Text.PlainText
            // The reasons name files of the backup: cut and marked as outside text is.
            text: parent.complete ? "Decrypted. Messages, links and photos are readable."
                                  : Appearance.shownBody("Decrypted, but not all of it. "
                                                         + block.vm.notDecrypted.join(" "))
            wrapMode: Text.Wrap
            width: block.width - 30
            font: Theme.font(Appearance.Caption)
            color: parent.complete ? Theme.systemGreen : Theme.systemOrange
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    // The data-view buttons, then the photo sources, wrapping onto further rows.
    FlowLayout {
        objectName: "dataRow"
        spacing: 8
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
        DataViewButtons {
            vm: block.vm
            page: block.page
        }
        PhotoSources {
            isLoadingPhotos: block.vm.isLoadingPhotos
            isLoadingMedia: block.vm.isLoadingMedia
            currentEncrypted: block.vm.currentEncrypted
            decryptedPath: block.vm.decryptedPath
            nativeManifestDB: block.vm.nativeManifestDB
            hasWhatsApp: block.vm.hasWhatsApp
            onLoadPhotos: (domain, pathPrefix, ext, videos, title) => block.vm.startLoadPhotos(domain, pathPrefix, ext, videos, title)
            onLoadLibraryPhotos: (filter, title) => block.vm.startLoadLibraryPhotos(filter, title)
            onDeepScanAllApps: block.vm.startDeepScanAllApps()
        }
    }

    // The first 20 domains with their file counts, as many lines of chips as they need; a
    // domain longer than the whole line wraps inside its chip.
    Flow {
        id: chips
        objectName: "domainChips"
        visible: block.vm.domains.length > 0
        spacing: 6
        Layout.fillWidth: true
        Repeater {
            model: block.vm.domains.slice(0, block.chipCap)
            delegate: Rectangle {
                required property var modelData
                objectName: "domainChip"
                // Measured apart from the text, whose width follows the chip's.
                implicitWidth: Math.min(Math.ceil(chipMetrics.advanceWidth(chipText.text)) + 1, Math.max(chips.width - 12, 0)) + 12
                implicitHeight: chipText.height + 4
                radius: Math.min(height / 2, 10)
                color: Theme.quaternaryFill
                Text {
                    id: chipText
                    x: 6
                    y: 2
                    width: parent.width - 12
                    text: Appearance.shownText(modelData.domain) + " · " + Appearance.shownBody(modelData.files)
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Caption2)
                    color: Theme.textPrimary
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    FontMetrics {
                        id: chipMetrics
                        font: chipText.font
                    }
                }
            }
        }
    }
    Text {
        objectName: "domainsCapped"
        visible: block.vm.domains.length > block.chipCap
        text: "Showing " + block.chipCap + " of " + Appearance.counted(block.vm.domains.length, "domain") + "."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption2)
        color: Theme.textSecondary
        Layout.fillWidth: true
        elide: Text.ElideRight
    }
}
