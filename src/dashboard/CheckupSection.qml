import QtQuick
import Korvane

// "Your weekly checkup": how many verdicts need attention, and a card for each.
Column {
    id: section
    required property AppModel model
    required property OverviewModel vm

    spacing: 8

    Item {
        width: parent.width
        height: Math.max(heading.implicitHeight, count.implicitHeight)
        Text {
            id: heading
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.right: count.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: "Your weekly checkup"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            elide: Text.ElideRight
        }
        Row {
            id: count
            objectName: "attentionCount"
            readonly property int n: section.vm.attentionCount
            // "All clear" only when every checkup reached a verdict; else how many did.
            readonly property bool partial: section.vm.checkedCount < section.vm.checkupCount
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            Symbol {
                name: count.n > 0 ? "exclamationmark.circle.fill"
                                  : count.partial ? "questionmark.circle.fill" : "checkmark.circle.fill"
                color: label.color
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                textFormat: Text.PlainText
                text: count.n > 0 ? count.n + " need" + (count.n === 1 ? "s" : "") + " attention"
                                  : count.partial ? section.vm.checkedCount + " of " + section.vm.checkupCount + " checked"
                                                  : "All clear"
                color: count.n > 0 ? Theme.systemOrange : count.partial ? Theme.textSecondary : Theme.systemGreen
                font: Theme.font(Appearance.Callout, Font.Medium)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Grid {
        id: grid
        width: parent.width
        readonly property real cellWidth: AdaptiveColumns.width(width, 260, 100000, 12)
        columns: AdaptiveColumns.count(width, 260, 12)
        spacing: 12
        Repeater {
            model: section.vm.checkups
            CheckupCard {
                required property var modelData
                width: grid.cellWidth
                model: section.model
                checkup: modelData
            }
        }
    }
}
