import QtQuick
import Korvane

// The tool cards of a category page: as many columns as fit at 250 points or more, 16
// apart, none wider than 360, from the left edge under the header; every card as tall as
// the tallest, so rows line up.
Item {
    id: grid
    property var subs: []
    property color tint: Theme.accent

    // A card was activated outside the renderer.
    signal activated(int module)

    readonly property real minimumColumn: 250
    readonly property real maximumColumn: 360
    readonly property real gap: 16
    readonly property int columns: AdaptiveColumns.count(width, minimumColumn, gap)
    readonly property real columnWidth: AdaptiveColumns.width(width, minimumColumn, maximumColumn, gap)

    // The tallest card's own height.
    readonly property real cardHeight: {
        let tallest = 0
        for (let i = 0; i < cards.count; ++i) {
            const card = cards.itemAt(i)
            if (card)
                tallest = Math.max(tallest, card.implicitHeight)
        }
        return tallest
    }

    implicitHeight: cells.implicitHeight

    Grid {
        id: cells
        anchors.left: parent.left
        columns: grid.columns
        columnSpacing: grid.gap
        rowSpacing: grid.gap
        verticalItemAlignment: Grid.AlignTop

        Repeater {
            id: cards
            model: grid.subs
            SubFeatureCard {
                required property var modelData
                width: grid.columnWidth
                height: Math.max(implicitHeight, grid.cardHeight)
                sub: modelData
                color: grid.tint
                onActivated: grid.activated(modelData.module)
            }
        }
    }
}
