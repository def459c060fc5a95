import QtQuick
import QtQuick.Controls
import Korvane

// The rows of one table: bold column names above a divider, then the cells, each at most two
// lines and 320 points wide, so a wide table scrolls sideways. Only visible cells exist.
Item {
    id: grid

    required property InspectorTableModel table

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
        delegate: Text {
            required property string display
            text: display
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
            required property string display
            implicitWidth: Math.min(320, cell.contentWidth + 4)
            implicitHeight: Math.min(cell.contentHeight, 2 * fontMetrics.lineSpacing)
            clip: true
            TextEdit {
                id: cell
                width: parent.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                text: parent.display
                font: grid.cellFont
                color: Theme.textPrimary
                selectionColor: Theme.alpha(Theme.accent, 0.45)
            }
        }
    }
    FontMetrics {
        id: fontMetrics
        font: grid.cellFont
    }
}
