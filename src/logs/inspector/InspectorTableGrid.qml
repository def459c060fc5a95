import QtQuick
import QtQuick.Controls
import Korvane

// The rows of one table: bold column names above a divider, then the cells, each at most two
// lines and 320 points wide, so a wide table scrolls sideways. Only visible cells exist. A
// cell that is longer shows its head and its size, and opens whole on demand (cellOpened).
Item {
    id: grid

    required property InspectorTableModel table

    signal cellOpened(int row, int column)

    readonly property font cellFont: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
    readonly property font headerFont: Theme.font(Appearance.Caption, Font.Bold)

    HorizontalHeaderView {
        id: header
        objectName: "tableHeader"
        x: 10
        y: 10
        width: parent.width - 20
        syncView: cells
        clip: true
        // The proxy a header view reads its model through knows no roles of the table's own.
        delegate: Text {
            required property int column
            text: grid.table.shownColumn(column)
            textFormat: Text.PlainText
            font: grid.headerFont
            color: Theme.textPrimary
            elide: Text.ElideRight
            padding: 2
        }
    }
    Rectangle {
        id: divider
        x: 10
        y: header.y + header.height + 2
        width: Math.min(parent.width - 20, cells.contentWidth)
        height: Theme.hairline
        color: Qt.rgba(1, 1, 1, 0.2)
    }
    TableView {
        id: cells
        objectName: "tableCells"
        x: 10
        y: divider.y + 4
        width: parent.width - 20
        height: parent.height - y - 10
        clip: true
        columnSpacing: 14
        rowSpacing: 3
        boundsBehavior: Flickable.StopAtBounds
        model: grid.table
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
        columnWidthProvider: column => Math.max(40, Math.min(320, grid.table.longestText(column) * fontMetrics.averageCharacterWidth + 8))

        delegate: Item {
            id: cellBox
            required property string shownText
            required property bool isCut
            required property string shownSize
            required property int row
            required property int column
            objectName: "tableCell"
            implicitWidth: Math.min(320, Math.max(cell.contentWidth, more.visible ? more.implicitWidth : 0) + 4)
            implicitHeight: Math.min(cell.contentHeight, 2 * fontMetrics.lineSpacing) + (more.visible ? more.implicitHeight + 2 : 0)
            Item {
                width: parent.width
                height: Math.min(cell.contentHeight, 2 * fontMetrics.lineSpacing)
                clip: true
                TextEdit {
                    id: cell
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAnywhere
                    text: cellBox.shownText
                    font: grid.cellFont
                    color: Theme.textPrimary
                    selectionColor: Theme.alpha(Theme.accent, 0.45)
                }
            }
            // What the head leaves out: its size, and the way to the whole value.
            AbstractButton {
                id: more
                objectName: "openCell"
                visible: cellBox.isCut
                y: Math.min(cell.contentHeight, 2 * fontMetrics.lineSpacing) + 2
                focusPolicy: Qt.TabFocus
                text: "Show all · " + cellBox.shownSize
                onClicked: grid.cellOpened(cellBox.row, cellBox.column)
                contentItem: Text {
                    text: more.text
                    textFormat: Text.PlainText
                    color: more.hovered ? Theme.textPrimary : Theme.accent
                    font: Theme.font(Appearance.Caption2, Font.DemiBold)
                }
                background: FocusRing {
                    shown: more.visualFocus
                    cornerRadius: 4
                }
            }
        }
    }
    FontMetrics {
        id: fontMetrics
        font: grid.cellFont
    }
}
