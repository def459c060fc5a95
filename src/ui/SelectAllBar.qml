import QtQuick
import QtQuick.Layouts
import Korvane

// Ticks or clears a whole list: "Select all", "Safe only", "Clear", and the count.
RowLayout {
    id: bar
    property int total: 0
    property int selected: 0

    signal all
    signal safe
    signal none

    spacing: 8

    GlassButton {
        text: qsTr("Select all")
        symbol: "checkmark.circle.fill"
        prominent: true
        onClicked: bar.all()
    }
    GlassButton {
        text: qsTr("Safe only")
        symbol: "checkmark.shield"
        onClicked: bar.safe()
    }
    GlassButton {
        text: qsTr("Clear")
        symbol: "circle"
        enabled: bar.selected !== 0
        onClicked: bar.none()
    }
    Item {
        Layout.fillWidth: true
    }
    Text {
        text: qsTr("%1 of %2 selected").arg(bar.selected).arg(bar.total)
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
    }
}
