import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// A database preview: its tables as chips, and the first rows of the chosen one in a grid
// that makes cells only where it is scrolled.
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
                        model: db.vm.previewTables
                        delegate: AbstractButton {
                            id: chip
                            required property string modelData
                            readonly property bool chosen: db.vm.selectedTable === modelData
                            objectName: "table:" + modelData
                            text: modelData
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 4
                            bottomPadding: 4
                            onClicked: db.vm.selectTable(modelData)
                            contentItem: Text {
                                text: chip.text
                                textFormat: Text.PlainText
                                color: Theme.textPrimary
                                font: Theme.font(Appearance.Caption, chip.chosen ? Font.DemiBold : Font.Normal)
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
            description: db.vm.tableError
        }
    }
    Component {
        id: grid
        InspectorTableGrid {
            table: db.vm.table
        }
    }
}
