import QtQuick
import QtQuick.Layouts
import Korvane

// The place of one section of the device screen, holding whatever card is put in it. It
// takes room only while its condition holds and it has something to show.
Item {
    id: slot

    // Whether the section's condition holds.
    property bool shown: false
    default property alias content: holder.data

    visible: shown && holder.childrenRect.height > 0
    implicitHeight: holder.childrenRect.height
    Layout.fillWidth: true
    Layout.leftMargin: 20
    Layout.rightMargin: 20

    Item {
        id: holder
        width: slot.width
        height: childrenRect.height
    }
}
