import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// One carved file that is not a photo: its name, kind and size; pressing it opens the file.
AbstractButton {
    id: row

    required property string path
    required property string name
    required property string type
    required property var bytes
    required property bool partial
    property color tint: Theme.accent
    signal opened(string path)

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    implicitHeight: content.implicitHeight + 4
    onClicked: row.opened(row.path)

    background: Rectangle {
        radius: 6
        color: row.hovered || row.visualFocus ? Theme.quaternaryFill : "transparent"
    }
    contentItem: RowLayout {
        id: content
        spacing: 10

        Symbol {
            name: "doc.fill"
            color: row.tint
            size: 15
            Layout.preferredWidth: 20
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Appearance.shownText(row.name)
            color: Theme.textPrimary
            font: Theme.font(Appearance.Caption)
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        Text {
            textFormat: Text.PlainText
            objectName: "resultDetail"
            text: Appearance.shownText(row.type) + " · " + Appearance.formatBytes(row.bytes) + (row.partial ? " · cut short" : "")
            color: row.partial ? Theme.systemOrange : Theme.textSecondary
            font: Theme.font(Appearance.Caption2)
        }
    }
}
