import QtQuick
import Korvane

// The "Workbench" cards: as many columns as fit at 240 points or more, 16 apart, none wider
// than 340, from the left edge; every card as tall as the tallest, so rows line up.
Item {
    id: grid
    property var tools: []

    // A card was activated outside the renderer.
    signal activated(int module)

    // The widest title at the current text size, with the card's icon and margins: large
    // text widens the columns rather than cutting titles short.
    FontMetrics {
        id: titleMetrics
        font: Theme.sizedFont(16, Font.DemiBold, Appearance.Rounded)
    }
    readonly property real titledWidth: {
        // Read again whenever the font changes.
        titleMetrics.font
        let widest = 0
        for (const tool of grid.tools)
            widest = Math.max(widest, titleMetrics.advanceWidth(Navigation.moduleTitle(tool)))
        return Math.ceil(14 + 50 + 13 + widest + 2 + 14)
    }
    // Never wider than the grid: a title longer than that wraps instead (see ToolCard).
    readonly property real minimumColumn: Math.max(240, Math.min(titledWidth, width))
    readonly property real maximumColumn: Math.max(340, minimumColumn)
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

        Repeater {
            id: cards
            model: grid.tools
            ToolCard {
                required property var modelData
                width: grid.columnWidth
                height: Math.max(implicitHeight, grid.cardHeight)
                module: modelData
                onActivated: grid.activated(modelData)
            }
        }
    }
}
