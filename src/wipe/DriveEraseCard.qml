import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Erasing an external drive: the listed volumes with how each would be erased, the typed
// name that confirms, and one Erase button per volume that asks the page to confirm.
Card {
    id: card
    required property DriveEraseModel drives
    signal eraseRequested(var volume)

    padding: 16
    spacing: 10

    RowLayout {
        width: parent.width
        Symbol {
            name: "externaldrive.badge.xmark"
            size: Theme.font(Appearance.Headline).pixelSize + 2
            color: Theme.textPrimary
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "Erase an external drive"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            elide: Text.ElideRight
        }
        GlassButton {
            objectName: "refreshDrives"
            symbol: "arrow.clockwise"
            small: true
            Accessible.name: "Refresh drives"
            onClicked: card.drives.refresh()
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Qt.platform.os === "osx"
              ? "Encrypted volumes are erased instantly by discarding their key. Spinning disks get a full overwrite pass. Internal disks are never listed; for those use Erase All Content and Settings in System Settings."
              : "Encrypted volumes are erased instantly by discarding their key. Spinning disks get a full overwrite pass. Only removable and USB drives, and disk images you attached, are listed; internal disks never are. A drive is erased only once it has been unmounted."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Body)
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        objectName: "noVolumes"
        visible: card.drives.volumes.length === 0
        width: parent.width
        // "None" only once the volumes were read.
        text: card.drives.volumesRead ? "No external volumes are mounted." : "Looking for external volumes…"
        color: Theme.textSecondary
        font: Theme.font(Appearance.Body)
        wrapMode: Text.Wrap
    }
    Repeater {
        model: card.drives.volumes
        delegate: RowLayout {
            id: volumeRow
            required property var modelData
            width: card.width - 2 * card.padding
            spacing: 10
            Symbol {
                name: "externaldrive"
                size: 18
                color: Theme.textSecondary
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Appearance.shownText(volumeRow.modelData.name)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Body, Font.Medium)
                    elide: Text.ElideRight
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        text: Appearance.shownText(volumeRow.modelData.mountPoint)
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption)
                    }
                    Repeater {
                        model: volumeRow.modelData.tags
                        delegate: TagChip {
                            required property string modelData
                            text: Appearance.shownText(modelData)
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Appearance.shownBody(card.drives.methodText(volumeRow.modelData))
                    color: Theme.textTertiary
                    font: Theme.font(Appearance.Caption)
                    wrapMode: Text.Wrap
                }
            }
            TextField {
                id: confirmField
                objectName: "confirmNameField"
                Layout.preferredWidth: 160
                placeholderTextColor: Theme.textTertiary
                color: Theme.textPrimary
                font: Theme.font(Appearance.Body)
                text: card.drives.confirmName
                onTextEdited: card.drives.confirmName = text
                background: Rectangle {
                    radius: 6
                    color: Qt.rgba(1, 1, 1, 0.06)
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.18)
                }
                // The name to type, as the field's placeholder but plain: the style's
                // placeholder lays a name that looks like markup out as markup.
                Text {
                    objectName: "confirmNamePlaceholder"
                    anchors.fill: parent
                    leftPadding: confirmField.leftPadding
                    rightPadding: confirmField.rightPadding
                    topPadding: confirmField.topPadding
                    bottomPadding: confirmField.bottomPadding
                    verticalAlignment: Text.AlignVCenter
                    visible: confirmField.length === 0 && confirmField.preeditText.length === 0
                    text: "type \u201c" + Appearance.shownText(volumeRow.modelData.name) + "\u201d"
                    textFormat: Text.PlainText
                    color: confirmField.placeholderTextColor
                    font: confirmField.font
                    elide: Text.ElideRight
                }
            }
            GlassButton {
                objectName: "eraseButton"
                text: "Erase"
                symbol: "trash"
                destructive: true
                enabled: card.drives.confirmName === volumeRow.modelData.name && !card.drives.isBusy
                onClicked: card.eraseRequested(volumeRow.modelData)
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "eraseStatus"
        visible: card.drives.status.length > 0
        width: parent.width
        text: Appearance.shownBody(card.drives.status)
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
    }
}
