import QtQuick
import QtQuick.Layouts
import Korvane

// One group of findings in a card: title, total size, the group's own tick and clear
// buttons, then a row per finding. isOn(item) tells a finding's tick state; clicks come
// back through toggled(item, on), all() and none().
Card {
    id: group
    property string title
    property real bytes: 0
    property var rows: []
    property var isOn: function (item) {
        return false;
    }
    property color tint: Theme.accent

    signal all
    signal none
    signal toggled(var item, bool on)
    signal wipeRequested(string path)

    padding: 14
    spacing: 4

    GroupCardHeader {
        width: parent.width
        title: group.title
        bytes: group.bytes
        onAll: group.all()
        onNone: group.none()
    }
    Repeater {
        model: group.rows
        ScanItemRow {
            required property var modelData
            width: parent ? parent.width : 0
            item: modelData
            tint: group.tint
            isOn: group.isOn(modelData)
            onToggled: on => group.toggled(modelData, on)
            onWipeRequested: path => group.wipeRequested(path)
        }
    }
}
