import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// One kind of Watch data: its symbol, name, what it holds and how many backup files; opens
// the kind's detail sheet.
AbstractButton {
    id: row

    property var item

    objectName: "watchItem_" + (item ? item.id : "")
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    padding: 10
    Accessible.name: item ? item.label : ""
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()

    background: Rectangle {
        radius: 10
        color: Theme.alpha(Theme.quaternaryFill, Theme.quaternaryFill.a * (row.down ? 0.6 : row.hovered ? 0.45 : 0.3))
        FocusRing {
            shown: row.visualFocus
            cornerRadius: parent.radius
        }
    }

    contentItem: RowLayout {
        spacing: 12
        Symbol {
            Layout.preferredWidth: 26
            name: row.item ? row.item.icon : ""
            size: Theme.font(Appearance.Title3).pixelSize
            color: Theme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.item ? Appearance.shownText(row.item.label) : ""
                color: Theme.textPrimary
                font: Theme.font(Appearance.Callout, Font.DemiBold)
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.item ? Appearance.shownBody(row.item.detail) : ""
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption2)
                wrapMode: Text.Wrap
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "itemFiles"
            text: row.item ? WatchFormat.filesText(row.item.files) : ""
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption2)
        }
        Symbol {
            name: "chevron.right"
            size: Theme.font(Appearance.Caption2).pixelSize
            color: Theme.textTertiary
        }
    }
}
