import QtQuick
import Korvane

// Two columns of metadata: each key in the secondary colour, right-aligned in a column as
// wide as the widest key, then its value, which the user can select and copy.
Item {
    id: grid
    // [{key, value}]
    property var rows: []
    property font font: Theme.font(Appearance.Caption)
    property real columnSpacing: 12
    property alias spacing: column.spacing

    readonly property real keyWidth: {
        let widest = 0
        for (const row of rows)
            widest = Math.max(widest, metrics.advanceWidth(row.key))
        return Math.min(Math.ceil(widest), width * 0.45)
    }

    // Laid out by the width it is given, not by its content's.
    implicitWidth: 200
    implicitHeight: column.implicitHeight

    FontMetrics {
        id: metrics
        font: grid.font
    }

    Column {
        id: column
        width: grid.width

        Repeater {
            model: grid.rows
            delegate: Row {
                required property var modelData
                spacing: grid.columnSpacing
                width: grid.width
                Text {
                    objectName: "metadataKey"
                    width: grid.keyWidth
                    text: modelData.key
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideLeft
                    color: Theme.textSecondary
                    font: grid.font
                }
                TextEdit {
                    objectName: "metadataValue"
                    width: Math.max(0, grid.width - grid.keyWidth - grid.columnSpacing)
                    text: modelData.value
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.textPrimary
                    selectionColor: Theme.alpha(Theme.accent, 0.5)
                    font: grid.font
                }
            }
        }
    }
}
