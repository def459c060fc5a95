import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The grid of the result table: a 460-point box scrolling both ways, the column names on a
// tint, then the rows with every second one shaded. Columns share the width (each at least
// 140 points); a row shorter than the header is centred. Only rows in view are made, and a
// cell shows at most a few hundred characters of its text: a right click copies the whole
// cell or row.
Rectangle {
    id: grid

    property queryResult result
    property int rows: 0
    property color tint

    readonly property int columnCount: Math.max(1, result.columns.length)
    // The column width; each cell adds 8 points of padding on either side. The least width
    // grows with the text size, so a column's name keeps its words whole. Columns that fit
    // share the box inside the border with their padding, so the last one ends at its edge
    // instead of past it.
    readonly property real cellWidth: Math.max(140 * Math.max(1, Theme.fontScale), (width - 2) / columnCount - 16)
    readonly property real contentWidth: Math.max(width - 2, widestRow * (cellWidth + 16))
    // Cells of the widest line: the header or a longer row among those shown.
    readonly property int widestRow: Math.max(result.columns.length, result.widestRow(rows))

    implicitHeight: 460
    radius: 8
    color: "transparent"
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.1)
    clip: true

    Flickable {
        id: sideways
        anchors.fill: parent
        anchors.margins: 1
        contentWidth: grid.contentWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }

        ListView {
            id: lines
            objectName: "gridRows"
            width: grid.contentWidth
            height: sideways.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: grid.rows
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            header: Rectangle {
                width: lines.width
                height: headerCells.height
                color: Theme.alpha(grid.tint, 0.22)
                Row {
                    id: headerCells
                    x: (parent.width - width) / 2
                    Repeater {
                        model: grid.result.shownColumns
                        delegate: Text {
                            required property string modelData
                            width: grid.cellWidth + 16
                            leftPadding: 8
                            rightPadding: 8
                            topPadding: 6
                            bottomPadding: 6
                            text: modelData
                            textFormat: Text.PlainText
                            font: Theme.font(Appearance.Caption, Font.Bold)
                            color: Theme.textPrimary
                            // A column's name wraps in its column rather than ending short;
                            // the header stands as tall as its tallest name.
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            delegate: Rectangle {
                id: line
                required property int index
                readonly property var cells: grid.result.shownRow(index)
                objectName: "gridRow"
                width: lines.width
                height: cellsRow.height
                color: index % 2 === 1 ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                Row {
                    id: cellsRow
                    x: (parent.width - width) / 2
                    Repeater {
                        model: line.cells
                        delegate: Item {
                            id: cellBox
                            required property string modelData
                            required property int index
                            objectName: "gridCell"
                            width: grid.cellWidth + 16
                            height: lines3.height + 10
                            // At most three lines, cut at the third line's end rather than in
                            // the padding below it.
                            Item {
                                id: lines3
                                x: 8
                                y: 5
                                width: grid.cellWidth
                                height: Math.min(cell.implicitHeight, 3 * metrics.lineSpacing)
                                clip: true
                                TextEdit {
                                    id: cell
                                    width: grid.cellWidth
                                    readOnly: true
                                    selectByMouse: true
                                    textFormat: TextEdit.PlainText
                                    wrapMode: TextEdit.Wrap
                                    text: cellBox.modelData
                                    font: metrics.font
                                    color: Theme.textPrimary
                                    selectionColor: Theme.alpha(Theme.accent, 0.45)
                                    // On the text itself, which would take the press first.
                                    TapHandler {
                                        acceptedButtons: Qt.RightButton
                                        onTapped: grid.offerCopy(line.index, cellBox.index)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The cell a right click chose, copied whole (or its row, tab-separated) from the menu.
    property int menuRow: -1
    property int menuColumn: -1
    function offerCopy(row, column) {
        menuRow = row
        menuColumn = column
        cellMenu.popup()
    }
    KitMenu {
        id: cellMenu
        objectName: "cellMenu"
        MenuItem {
            objectName: "copyCell"
            text: "Copy cell"
            onTriggered: DesktopActions.copyText(grid.result.cell(grid.menuRow, grid.menuColumn))
        }
        MenuItem {
            objectName: "copyRow"
            text: "Copy row"
            onTriggered: DesktopActions.copyText(grid.result.row(grid.menuRow).join("\t"))
        }
    }

    FontMetrics {
        id: metrics
        font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
    }
}
