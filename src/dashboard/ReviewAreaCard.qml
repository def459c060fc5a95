import QtQuick
import QtQuick.Controls.Basic
import Korvane

// One area of the review: cleaned whole or left out whole, with its safe items listed on
// request (at most 60 rows).
Card {
    id: card
    required property OverviewModel vm
    required property var area
    readonly property bool included: vm.excludedAreas.indexOf(area.id) < 0
    // Read again whenever the areas are recomputed (after a scan or a clean).
    readonly property var items: {
        card.vm.categories;
        return card.vm.safeItemsVariant(card.area.id);
    }
    property bool open: false

    padding: 12
    spacing: 6

    // The switch, the area's symbol and title, and what it holds. The title wraps in the room
    // the counts leave; where that can't hold its widest word (large text), the counts go under
    // it. Never cut: it names what the switch leaves out.
    Item {
        id: titleRow
        readonly property real titleX: icon.x + icon.width + 10
        readonly property real titleRoom: width - titleX - 10 - counts.implicitWidth
        readonly property bool stacked: titleRoom < Appearance.widestWord(title.text, title.font)
        readonly property real textHeight: stacked ? title.implicitHeight + 2 + counts.implicitHeight
                                                   : Math.max(title.implicitHeight, counts.implicitHeight)
        width: parent.width
        height: Math.max(toggle.implicitHeight, textHeight)
        // The kit's switch: the plain one's on and off tracks are hard to tell apart here.
        ToolSwitch {
            id: toggle
            objectName: "areaSwitch-" + card.area.id
            anchors.verticalCenter: parent.verticalCenter
            small: true
            checked: card.included
            onToggled: card.vm.toggleArea(card.area.id)
        }
        Symbol {
            id: icon
            anchors.left: toggle.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            name: card.area.symbol
            color: Theme.accent
        }
        Text {
            id: title
            textFormat: Text.PlainText
            x: titleRow.titleX
            y: (titleRow.height - titleRow.textHeight) / 2 + (titleRow.stacked ? 0 : (titleRow.textHeight - height) / 2)
            width: titleRow.stacked ? titleRow.width - x : Math.max(0, titleRow.titleRoom)
            text: Appearance.shownText(card.area.title)
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            wrapMode: Text.WordWrap
        }
        Text {
            id: counts
            textFormat: Text.PlainText
            x: titleRow.stacked ? titleRow.titleX : titleRow.width - width
            y: titleRow.stacked ? title.y + title.height + 2 : (titleRow.height - height) / 2
            text: card.area.safeCount + " item" + (card.area.safeCount === 1 ? "" : "s") + " · " + Appearance.formatBytes(card.area.safeBytes)
            color: Theme.textSecondary
            font: Theme.font(Appearance.Callout)
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "disclosure-" + card.area.id
        visible: card.items.length > 0
        enabled: card.included
        opacity: card.included ? 1 : 0.5
        text: (card.open && card.included ? "▾ " : "▸ ") + "Show the " + card.items.length + " item" + (card.items.length === 1 ? "" : "s")
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        TapHandler {
            enabled: card.included
            onTapped: card.open = !card.open
        }
    }
    Column {
        visible: card.open && card.included && card.items.length > 0
        width: parent.width
        topPadding: 4
        spacing: 3
        Repeater {
            model: card.open ? card.items.slice(0, 60) : []
            Row {
                required property var modelData
                width: parent ? parent.width : 0
                spacing: 8
                SizePill {
                    bytes: modelData.bytes
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width - 90
                    text: Appearance.shownText(modelData.title)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Caption)
                    elide: Text.ElideRight
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: card.items.length > 60
            text: "and " + (card.items.length - 60) + " more…"
            color: Theme.textTertiary
            font: Theme.font(Appearance.Caption2)
        }
    }
}
