import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// One backup on this computer: a click opens it (the open one reads it again), its menu
// reveals it or asks to delete it. The open backup's row unfolds into its contents.
Column {
    id: row

    required property DeviceModel vm
    required property var page
    required property var backup
    property color rowColor: Qt.rgba(0.2, 0.78, 0.45, 1)

    readonly property bool isOpen: vm.backupPath !== undefined && vm.backupPath !== null && backup.folder === vm.backupPath

    spacing: 8

    Button {
        id: rowButton
        objectName: "backupRow"
        readonly property string folder: row.backup.folder
        width: row.width
        enabled: !row.vm.isWorking
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        padding: 10
        leftPadding: 12
        rightPadding: 12
        opacity: enabled ? 1 : 0.55
        Accessible.name: Appearance.shownText(row.backup.name)
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        // The Menu key or Shift+F10 opens the row's menu, as a right click does.
        Keys.onPressed: event => Theme.openMenuOnContextKey(event, () => rowMenu.popupUnder(rowButton))
        onClicked: row.vm.startOpenBackup(row.backup)

        contentItem: RowLayout {
            spacing: 10
            Symbol {
                objectName: "backupIcon"
                name: row.backup.encrypted ? "lock.doc.fill" : "doc.on.doc.fill"
                size: Theme.font(Appearance.Title2).pixelSize
                color: row.rowColor
                Layout.preferredWidth: Theme.font(Appearance.Title2).pixelSize + 8
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    objectName: "backupName"
                    text: Appearance.shownText(row.backup.name)
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Headline)
                    color: Theme.textPrimary
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "backupCaption"
                    visible: text.length > 0
                    text: Appearance.shownText(row.backup.subtitle)
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Caption)
                    color: Theme.textSecondary
                    // Model, system and date: wraps at the largest text rather than losing
                    // the date; a caption grown from outside text still stops at three lines.
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                    Layout.fillWidth: true
                }
            }
            Row {
                objectName: "openIndicator"
                spacing: 5
                Layout.alignment: Qt.AlignVCenter
                Text {
                    textFormat: Text.PlainText
                    text: row.isOpen ? "Open" : "Tap to open"
                    font: Theme.font(Appearance.Caption, row.isOpen ? Font.Bold : Font.Normal)
                    color: row.rowColor
                    anchors.verticalCenter: parent.verticalCenter
                }
                Symbol {
                    name: row.isOpen ? "chevron.down.circle.fill" : "arrow.right.circle.fill"
                    size: Theme.font(Appearance.Title3).pixelSize
                    color: row.rowColor
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        background: Rectangle {
            radius: 12
            color: Theme.alpha(row.rowColor, rowButton.down ? 0.24 : rowButton.hovered ? 0.2 : 0.16)
            border.width: 1.5
            border.color: Theme.alpha(row.rowColor, 0.55)
            FocusRing {
                shown: rowButton.visualFocus
                cornerRadius: parent.radius
            }
        }

        // Takes the right button's press before the button sees it, so a right click only
        // shows the menu (a handler beside the button let it open the backup as well).
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: rowMenu.popup()
        }
        KitMenu {
            id: rowMenu
            objectName: "backupMenu"
            MenuItem {
                objectName: "revealBackup"
                text: DesktopActions.revealInFileManagerLabel
                onTriggered: row.page.revealInFinder(row.backup.folder)
            }
            MenuItem {
                objectName: "deleteBackup"
                text: "Delete backup"
                onTriggered: row.page.pendingDelete = row.backup
            }
        }
    }

    // The open backup's contents, under its row.
    Rectangle {
        objectName: "openBackupContents"
        visible: row.isOpen
        width: row.width
        height: visible ? contents.implicitHeight + 24 : 0
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.04)
        opacity: visible ? 1 : 0
        Behavior on opacity {
            enabled: !Theme.renderMode
            NumberAnimation { duration: 180 }
        }
        Loader {
            id: contents
            active: row.isOpen
            // Made over a few frames: the window goes on drawing while the backup opens.
            asynchronous: true
            x: 12
            y: 12
            width: parent.width - 24
            sourceComponent: BackupContents {
                vm: row.vm
                page: row.page
                inRow: true
            }
        }
    }
}
