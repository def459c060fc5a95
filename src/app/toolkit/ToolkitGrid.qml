import QtQuick
import Korvane

// The "Workbench" cards: as many columns as fit at 240 points or more, 16 apart, none wider
// than 340, centred.
Item {
    id: grid
    property var tools: []

    // A card was activated outside the renderer.
    signal activated(int module)

    readonly property real minimumColumn: 240
    readonly property real maximumColumn: 340
    readonly property real gap: 16
    readonly property int columns: AdaptiveColumns.count(width, minimumColumn, gap)
    readonly property real columnWidth: AdaptiveColumns.width(width, minimumColumn, maximumColumn, gap)

    implicitHeight: cells.implicitHeight

    Grid {
        id: cells
        anchors.horizontalCenter: parent.horizontalCenter
        columns: grid.columns
        columnSpacing: grid.gap
        rowSpacing: grid.gap

        Repeater {
            model: grid.tools
            ToolCard {
                required property var modelData
                width: grid.columnWidth
                module: modelData
                onActivated: grid.activated(modelData)
            }
        }
    }
}
