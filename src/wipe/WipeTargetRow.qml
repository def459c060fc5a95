import QtQuick
import QtQuick.Layouts
import Korvane

// One item to erase: its size, kind, name, the folder it is in with its volume's badge words,
// and a remove button.
RowLayout {
    id: row
    required property var target
    property bool removable: true
    signal removeRequested

    spacing: 10

    SizePill {
        bytes: row.target.bytes
        Layout.alignment: Qt.AlignVCenter
    }
    Symbol {
        name: row.target.isDirectory ? "folder" : "doc"
        size: 16
        color: Theme.textSecondary
        Layout.alignment: Qt.AlignVCenter
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 1
        Text {
            textFormat: Text.PlainText
            objectName: "targetName"
            Layout.fillWidth: true
            text: Appearance.shownText(row.target.name)
            color: Theme.textPrimary
            font: Theme.font(Appearance.Body, Font.Medium)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Flow {
            Layout.fillWidth: true
            spacing: 6
            Text {
                textFormat: Text.PlainText
                width: Math.min(implicitWidth, parent.width)
                text: Appearance.shownText(row.target.folder)
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            Repeater {
                model: row.target.hasVolume ? row.target.volume.tags : []
                delegate: TagChip {
                    required property string modelData
                    text: Appearance.shownText(modelData)
                }
            }
            TagChip {
                visible: row.target.inICloud
                text: "iCloud"
                tone: Theme.systemOrange
                fill: Theme.alpha(Theme.systemOrange, 0.2)
            }
        }
    }
    GlassButton {
        objectName: "removeTarget"
        symbol: "xmark"
        small: true
        enabled: row.removable
        Accessible.name: "Remove " + row.target.name
        onClicked: row.removeRequested()
    }
}
