import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// A database preview: its tables as chips, and the first rows of the chosen one in a grid
// that makes cells only where it is scrolled. A cell too long for the grid opens whole in a
// sheet of its own.
Item {
    id: db

    required property InspectorModel vm

    EmptyState {
        objectName: "emptyDatabase"
        anchors.fill: parent
        visible: db.vm.previewTables.length === 0
        title: "Empty or unreadable database"
        symbol: "cylinder.split.1x2"
    }

    ColumnLayout {
        anchors.fill: parent
        visible: db.vm.previewTables.length > 0
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            spacing: 6
            Text {
                textFormat: Text.PlainText
                text: "Tables"
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
            }
            Flickable {
                Layout.fillWidth: true
                implicitHeight: chips.implicitHeight
                clip: true
                contentWidth: chips.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                Row {
                    id: chips
                    spacing: 6
                    Repeater {
                        model: db.vm.shownPreviewTables
                        delegate: AbstractButton {
                            id: chip
                            required property string modelData
                            required property int index
                            readonly property bool chosen: db.vm.selectedTableIndex === index
                            objectName: "table:" + modelData
                            text: modelData
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 4
                            bottomPadding: 4
                            // A long name keeps the chip a chip: its end goes, the name is in
                            // the tooltip.
                            implicitWidth: Math.min(contentItem.implicitWidth, 260) + leftPadding + rightPadding
                            onClicked: db.vm.selectTableAt(index)
                            contentItem: Text {
                                text: chip.text
                                textFormat: Text.PlainText
                                color: Theme.textPrimary
                                font: Theme.font(Appearance.Caption, chip.chosen ? Font.DemiBold : Font.Normal)
                                elide: Text.ElideRight
                                HoverHandler {
                                    id: chipHover
                                }
                                ToolTip.visible: chipHover.hovered && truncated
                                ToolTip.text: chip.text
                            }
                            background: Rectangle {
                                radius: height / 2
                                color: chip.chosen ? Theme.alpha(Theme.accent, 0.2) : Theme.quaternaryFill
                            }
                        }
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Theme.hairline
            color: Qt.rgba(1, 1, 1, 0.12)
        }

        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: !db.vm.hasTableResult ? pickTable
                             : db.vm.tableError.length > 0 ? tableFailed : grid
        }
    }

    Component {
        id: pickTable
        EmptyState {
            objectName: "pickTable"
            title: "Pick a table"
            symbol: "hand.tap"
            description: "Showing the first 200 rows. Read-only."
        }
    }
    Component {
        id: tableFailed
        EmptyState {
            objectName: "tableFailed"
            title: "Cannot read table"
            symbol: "exclamationmark.triangle"
            description: db.vm.shownTableError
        }
    }
    Component {
        id: grid
        InspectorTableGrid {
            table: db.vm.table
            onCellOpened: (row, column) => db.vm.openCell(row, column)
        }
    }

    // One cell whole: read again in the background, shown as far as it can be laid out,
    // copied whole.
    Connections {
        target: db.vm
        function onCellChanged() {
            if (db.vm.hasCell && !cellSheet.visible)
                cellSheet.open()
            else if (!db.vm.hasCell && cellSheet.visible)
                cellSheet.close()
        }
    }
    Popup {
        id: cellSheet
        objectName: "cellSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(720, parent.width - 80)
        height: Math.min(520, parent.height - 80)
        modal: true
        focus: true
        padding: 16
        closePolicy: Popup.CloseOnEscape
        onClosed: db.vm.closeCell()
        background: Rectangle {
            radius: Theme.cardRadius
            color: Qt.rgba(0.1, 0.1, 0.14, 0.98)
            border.width: Theme.hairline
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        contentItem: ColumnLayout {
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "cellTitle"
                    Layout.fillWidth: true
                    text: db.vm.shownCellTitle
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                Spinner {
                    visible: db.vm.isReadingCell
                    running: visible && !Theme.renderMode
                    implicitWidth: 18
                    implicitHeight: 18
                }
                GlassButton {
                    objectName: "copyCell"
                    text: "Copy"
                    symbol: "doc.on.doc"
                    enabled: !db.vm.isReadingCell && db.vm.shownCellError.length === 0
                    onClicked: db.vm.copyCell()
                }
                GlassButton {
                    objectName: "closeCell"
                    text: "Done"
                    onClicked: cellSheet.close()
                }
            }
            Text {
                objectName: "cellSize"
                Layout.fillWidth: true
                visible: text.length > 0
                text: db.vm.shownCellSize
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "cellError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: db.vm.shownCellError
                textFormat: Text.PlainText
                color: Theme.systemRed
                font: Theme.font(Appearance.Callout)
                wrapMode: Text.Wrap
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: availableWidth
                TextEdit {
                    objectName: "cellValue"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAnywhere
                    text: db.vm.shownCell
                    color: Theme.textPrimary
                    selectionColor: Theme.alpha(Theme.accent, 0.45)
                    selectedTextColor: Theme.textPrimary
                    font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
                }
            }
        }
    }
}
