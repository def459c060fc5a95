import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The Trash of every volume, newest first, each item put back into a folder the user picks,
// the one it was deleted from to begin with.
Card {
    id: card

    required property MacRecoveryModel vm
    property color tint: Theme.accent
    // The item whose folder is being chosen.
    property string pendingId
    property string pendingName

    // At most this many rows are built, however full the Trash is.
    readonly property var shownItems: vm.trashItems.slice(0, 200)

    padding: 16
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 8

        Symbol {
            name: "trash"
            size: 18
        }
        Text {
            textFormat: Text.PlainText
            text: "Trash"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Spinner {
            visible: card.vm.isScanningTrash
            running: visible && !Theme.renderMode
            implicitWidth: 16
            implicitHeight: 16
        }
        GlassButton {
            objectName: "refreshTrash"
            symbol: "arrow.clockwise"
            small: true
            onClicked: card.vm.refreshTrash()
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "trashStatus"
        width: parent.width
        visible: text.length > 0
        text: Appearance.shownBody(card.vm.trashStatus)
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        objectName: "restoreMessage"
        width: parent.width
        visible: text.length > 0
        text: Appearance.shownBody(card.vm.restoreMessage)
        color: text.startsWith("Couldn't") ? Theme.systemOrange : Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
    }
    Repeater {
        model: card.shownItems

        RowLayout {
            id: row
            required property var modelData
            width: parent ? parent.width : 0
            spacing: 10

            Symbol {
                name: row.modelData.isDir ? "folder.fill" : "doc.fill"
                color: card.tint
                size: 18
                Layout.topMargin: 1
                Layout.bottomMargin: 1
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    textFormat: Text.PlainText
                    objectName: "trashName"
                    Layout.fillWidth: true
                    text: Appearance.shownBody(row.modelData.displayName)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "trashDetail"
                    Layout.fillWidth: true
                    text: Appearance.formatBytes(row.modelData.bytes)
                          + (row.modelData.hasDeleted ? " · deleted " + RecoveryFormat.relativeTime(row.modelData.deleted) : "")
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption2)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            GlassButton {
                objectName: "recoverItem"
                text: "Recover…"
                symbol: "arrow.uturn.backward"
                small: true
                onClicked: {
                    card.pendingId = row.modelData.id
                    card.pendingName = row.modelData.displayName
                    folderDialog.currentFolder = card.vm.recoverFolderFor(row.modelData.id)
                    folderDialog.open()
                }
            }
        }
    }

    // The restore puts the item back by the folder's own bytes, so any folder can be chosen.
    FileChooser {
        id: folderDialog
        objectName: "restoreFolderDialog"
        mode: FileChooser.Folder
        title: "Choose where to put “" + card.pendingName + "”"
        acceptLabel: "Recover here"
        takesAnyName: true
        onAccepted: card.vm.restoreItem(card.pendingId, chosenUrl)
    }
}
