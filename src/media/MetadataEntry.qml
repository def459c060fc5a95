import QtQuick
import QtQuick.Layouts
import Korvane

// One entry of a metadata listing (MetadataListModel) in a column: a section's title, or a
// key and its value.
ColumnLayout {
    id: entry

    required property bool isTitle
    required property string title
    required property string key
    required property string value
    required property bool gap
    property real keyWidth: 90
    property font font: Theme.font(Appearance.Caption2)

    objectName: isTitle ? "section:" + title : "row:" + key
    spacing: 0
    Layout.topMargin: isTitle && gap ? 10 : 0

    Text {
        visible: entry.isTitle
        text: entry.title.toUpperCase()
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption2, Font.Bold)
        color: Theme.accent
        Layout.fillWidth: true
    }
    BackupInfoRow {
        visible: !entry.isTitle && valueText.length > 0
        key: entry.key
        value: entry.value
        keyWidth: entry.keyWidth
        font: entry.font
        Layout.fillWidth: true
    }
}
