import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The grid of the result table: a 460-point box scrolling both ways, the column names on a
// tint, then the rows with every second one shaded. Columns share the width (each at least
// 140 points); a row shorter than the header is centred. Only rows in view are made.
Rectangle {
    id: grid

    property queryResult result
    property int rows: 0
    property color tint

    readonly property int columnCount: Math.max(1, result.columns.length)
    // The column width; each cell adds 8 points of padding on either side.
    readonly property real cellWidth: Math.max(140, (width - 1) / columnCount)
    readonly property real contentWidth: Math.max(width, widestRow * (cellWidth + 16))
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
                        model: grid.result.columns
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
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            delegate: Rectangle {
                id: line
                required property int index
                readonly property var cells: grid.result.row(index)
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
                            required property string modelData
                            width: grid.cellWidth + 16
                            height: Math.min(cell.implicitHeight, 3 * metrics.lineSpacing) + 10
                            clip: true
                            TextEdit {
                                id: cell
                                x: 8
                                y: 5
                                width: grid.cellWidth
                                readOnly: true
                                selectByMouse: true
                                textFormat: TextEdit.PlainText
                                wrapMode: TextEdit.Wrap
                                text: parent.modelData
                                font: metrics.font
                                color: Theme.textPrimary
                                selectionColor: Theme.alpha(Theme.accent, 0.45)
                            }
                        }
                    }
                }
            }
        }
    }

    FontMetrics {
        id: metrics
        font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
    }
}
