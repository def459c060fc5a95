import QtQuick
import QtQuick.Layouts
import Korvane

// Ticks or clears a whole list: "Select all", "Safe only", "Clear", and the count. When large
// text in a narrow window leaves no room, the count goes under the buttons, then "Clear"
// with it, instead of pushing the page wider than its window.
GridLayout {
    id: bar
    property int total: 0
    property int selected: 0

    signal all
    signal safe
    signal none

    // The room the parent gives, not the bar's own width: that follows from the columns.
    readonly property real room: parent ? parent.width - Layout.leftMargin - Layout.rightMargin : 0
    readonly property real buttonsWidth: selectAll.implicitWidth + safeOnly.implicitWidth
                                         + clear.implicitWidth + 2 * columnSpacing
    readonly property bool countBeside: room <= 0
        || buttonsWidth + columnSpacing + count.implicitWidth <= room
    readonly property bool buttonsInOneRow: countBeside || buttonsWidth <= room

    columns: countBeside ? 5 : buttonsInOneRow ? 3 : 2
    columnSpacing: 8
    rowSpacing: 6

    GlassButton {
        id: selectAll
        text: qsTr("Select all")
        symbol: "checkmark.circle.fill"
        prominent: true
        onClicked: bar.all()
    }
    GlassButton {
        id: safeOnly
        text: qsTr("Safe only")
        symbol: "checkmark.shield"
        onClicked: bar.safe()
    }
    GlassButton {
        id: clear
        text: qsTr("Clear")
        symbol: "circle"
        enabled: bar.selected !== 0
        onClicked: bar.none()
    }
    Item {
        visible: bar.countBeside
        Layout.fillWidth: true
    }
    Text {
        id: count
        textFormat: Text.PlainText
        Layout.columnSpan: bar.countBeside || !bar.buttonsInOneRow ? 1 : 3
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        text: qsTr("%1 of %2 selected").arg(bar.selected).arg(bar.total)
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
    }
}
