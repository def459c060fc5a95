import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// One row of a group card of the pictures screen: the card's title row, a row of tiles, or
// the note under a long group. The list stacks one slice per row and creates only those
// near its viewport; each slice draws its band of the card, so they read as one card.
Item {
    id: slice
    // {kind: "header" | "tiles" | "more", group, start, first, last}
    required property var entry
    required property PicturesModel vm
    property int columns: 1
    property real cellWidth: 130
    // Changes with every tick, so the tiles read their ticks again.
    property int tickRevision: 0

    signal infoRequested(string path)

    readonly property var group: entry.group
    readonly property bool first: entry.first
    readonly property bool last: entry.last
    readonly property real padding: 12
    readonly property real gap: 12
    readonly property real bandTop: first ? gap : 0
    readonly property real contentTop: bandTop + (first ? padding : 0)

    implicitHeight: Math.ceil(contentTop + content.height + (last ? padding : 0) + (!last ? (entry.kind === "header" ? 8 : 10) : 0))

    // The card's band: a card taller than the band, clipped, so only the first and last
    // bands show rounded corners.
    Item {
        y: slice.bandTop
        width: parent.width
        height: parent.height - slice.bandTop
        clip: true
        CardGlass {
            y: slice.first ? 0 : -2 * Theme.cardRadius
            width: parent.width
            height: parent.height + (slice.first ? 0 : 2 * Theme.cardRadius) + (slice.last ? 0 : 2 * Theme.cardRadius)
        }
    }

    Item {
        id: content
        x: slice.padding
        y: slice.contentTop
        width: slice.width - 2 * slice.padding
        height: slice.entry.kind === "header" ? header.implicitHeight
              : slice.entry.kind === "tiles" ? tileRow.implicitHeight : moreText.implicitHeight

        ColumnLayout {
            id: header
            objectName: "groupHeader"
            visible: slice.entry.kind === "header"
            width: parent.width
            spacing: 4
            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Text {
                    objectName: "groupTitle"
                    text: slice.group.source
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    elide: Text.ElideRight
                    // Its whole name while the row has room; it gives way only when it has none.
                    Layout.preferredWidth: implicitWidth
                    Layout.minimumWidth: Math.min(implicitWidth, 60)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "groupFigures"
                    text: slice.group.count + " · " + Appearance.formatBytes(slice.group.bytes)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    Layout.minimumWidth: implicitWidth
                }
                Item {
                    Layout.fillWidth: true
                }
                GlassButton {
                    objectName: "selectAllButton"
                    text: "Select all"
                    small: true
                    onClicked: slice.vm.setSelectedForSource(slice.group.source, true)
                }
                GlassButton {
                    objectName: "clearButton"
                    text: "Clear"
                    small: true
                    onClicked: slice.vm.setSelectedForSource(slice.group.source, false)
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "cautionNote"
                visible: slice.group.cautionCount > 0
                text: slice.group.cautionCount === slice.group.count
                      ? "These files belong to other apps' data or a photo library, so Select all leaves them out. Tick one by one only what you're sure of."
                      : slice.group.cautionCount + " of these belong to another app's data or a photo library; Select all leaves them out."
                color: Theme.systemOrange
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        Row {
            id: tileRow
            visible: slice.entry.kind === "tiles"
            x: Math.max(0, (parent.width - slice.columns * slice.cellWidth - (slice.columns - 1) * 10) / 2)
            spacing: 10
            Repeater {
                model: slice.entry.kind === "tiles" ? slice.group.items.slice(slice.entry.start, slice.entry.start + slice.columns) : []
                delegate: Item {
                    id: cell
                    required property var modelData
                    width: slice.cellWidth
                    height: pictureTile.implicitHeight
                    PictureTile {
                        id: pictureTile
                        objectName: "pictureTile"
                        // The whole cell, so the name under the picture has the cell's width.
                        width: cell.width
                        picture: cell.modelData
                        ticked: (slice.tickRevision, slice.vm.isSelected(cell.modelData.id))
                        onToggled: on => slice.vm.setSelected(cell.modelData.id, on)
                        onInfoRequested: slice.infoRequested(cell.modelData.path)
                    }
                }
            }
        }

        Text {
            id: moreText
            textFormat: Text.PlainText
            objectName: "moreNote"
            visible: slice.entry.kind === "more"
            width: parent.width
            text: "Showing the 400 largest of " + slice.group.count + "."
            color: Theme.textTertiary
            font: Theme.font(Appearance.Caption2)
            wrapMode: Text.Wrap
        }
    }
}
