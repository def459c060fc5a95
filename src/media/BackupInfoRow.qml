import QtQuick
import QtQuick.Layouts
import Korvane

// One key and value of a backup photo's information: the key right-aligned in a column of
// fixed width, the value selectable. Takes no room when the value is empty.
RowLayout {
    id: row

    required property string key
    property var value
    property real keyWidth: 90
    property font font: Theme.font(Appearance.Caption)

    readonly property string valueText: value === undefined || value === null ? "" : String(value)

    visible: valueText.length > 0
    spacing: 8

    Text {
        objectName: "infoKey"
        text: row.key
        textFormat: Text.PlainText
        font: row.font
        color: Theme.textSecondary
        horizontalAlignment: Text.AlignRight
        elide: Text.ElideLeft
        Layout.preferredWidth: row.keyWidth
        Layout.alignment: Qt.AlignTop
    }
    TextEdit {
        objectName: "infoValue"
        text: row.valueText
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        font: row.font
        color: Theme.textPrimary
        selectionColor: Theme.alpha(Theme.accent, 0.5)
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
    }
}
