import QtQuick
import Korvane

// The tool cards of a category page: as many columns as fit at 250 points or more, 16
// apart, none wider than 360, centred.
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

    implicitHeight: cells.implicitHeight

    Grid {
        id: cells
        anchors.horizontalCenter: parent.horizontalCenter
        columns: grid.columns
        columnSpacing: grid.gap
        rowSpacing: grid.gap
        verticalItemAlignment: Grid.AlignVCenter

        Repeater {
            model: grid.subs
            SubFeatureCard {
                required property var modelData
                width: grid.columnWidth
                sub: modelData
                color: grid.tint
                onActivated: grid.activated(modelData.module)
            }
        }
    }
}
