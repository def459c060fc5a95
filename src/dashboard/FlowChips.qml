import QtQuick
import Korvane

// Alarm chips, two to a row.
Flow {
    id: chips
    property var items: []

    spacing: 6
    Repeater {
        model: chips.items
        Rectangle {
            id: chip
            required property var modelData
            // Two per row: each takes at most half the width.
            width: Math.min(chipText.implicitWidth + 31, (chips.width - 6) / 2)
            height: chipText.implicitHeight + 8
            radius: height / 2
            color: Theme.alpha(modelData.color, 0.18)
            Symbol {
                id: chipIcon
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                name: chip.modelData.icon
                size: 11
                color: chip.modelData.color
            }
            Text {
                id: chipText
                textFormat: Text.PlainText
                anchors.left: chipIcon.right
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, chip.width - 31)
                text: chip.modelData.text
                color: chip.modelData.color
                font: Theme.sizedFont(11, Font.DemiBold)
                elide: Text.ElideRight
            }
        }
    }
}
