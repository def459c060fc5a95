import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// One database file: its tables, each previewed (first 1000 rows) in a result table, or the
// text left in its freed pages and write-ahead log. Read-only; "Done" emits close().
Item {
    id: sheet

    required property string path
    // The file's own name, when path is a copy under another name (the private copy of a
    // backup's file); the path's last component otherwise.
    property string name: ""
    signal close()

    readonly property color tint: Qt.rgba(1.0, 0.45, 0.68, 1)

    implicitWidth: 800
    implicitHeight: 660

    SQLiteViewer {
        id: viewer
        path: sheet.path
    }
    Component.onCompleted: viewer.loadTables()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Symbol {
                name: "cylinder.split.1x2"
                size: 16
            }
            Text {
                objectName: "sheetTitle"
                text: "Database · " + (sheet.name.length > 0 ? sheet.name : sheet.path.substring(sheet.path.lastIndexOf("/") + 1))
                textFormat: Text.PlainText
                font: Theme.font(Appearance.Headline)
                color: Theme.textPrimary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            SegmentedPicker {
                objectName: "modePicker"
                options: ["Tables", "Recover deleted"]
                currentIndex: viewer.mode === SQLiteViewer.Deleted ? 1 : 0
                onActivated: index => viewer.mode = index === 1 ? SQLiteViewer.Deleted : SQLiteViewer.Tables
            }
            GlassButton {
                objectName: "doneButton"
                text: "Done"
                onClicked: sheet.close()
            }
        }

        // Tables.
        Text {
            textFormat: Text.PlainText
            objectName: "noTables"
            visible: viewer.mode === SQLiteViewer.Tables && viewer.tables.length === 0
            text: "No tables found."
            font: Theme.font(Appearance.Body)
            color: Theme.textSecondary
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Flickable {
            objectName: "tableButtons"
            visible: viewer.mode === SQLiteViewer.Tables && viewer.tables.length > 0
            Layout.fillWidth: true
            implicitHeight: tableButtons.implicitHeight
            contentWidth: tableButtons.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: tableButtons
                spacing: 6
                Repeater {
                    model: viewer.shownTables
                    delegate: AbstractButton {
                        id: tableButton
                        required property string modelData
                        required property int index
                        readonly property bool chosen: viewer.shownSelected === modelData
                        readonly property color tint: chosen ? sheet.tint : Theme.textSecondary
                        objectName: "table:" + modelData
                        text: modelData
                        focusPolicy: Qt.TabFocus
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 3
                        bottomPadding: 3
                        onClicked: viewer.selectAt(index)
                        contentItem: Text {
                            text: tableButton.text
                            textFormat: Text.PlainText
                            font: Theme.sizedFont(11, Font.Medium)
                            color: tableButton.chosen ? sheet.tint : Theme.textPrimary
                        }
                        background: Rectangle {
                            implicitHeight: 22
                            radius: 6
                            color: Theme.alpha(tableButton.tint, tableButton.down ? 0.3 : 0.16)
                            border.width: 1
                            border.color: Theme.alpha(tableButton.tint, 0.5)
                            FocusRing {
                                shown: tableButton.visualFocus
                                cornerRadius: parent.radius
                            }
                        }
                    }
                }
            }
        }
        Flickable {
            objectName: "preview"
            visible: viewer.mode === SQLiteViewer.Tables && viewer.hasResult
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: previewTable.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            LogTable {
                id: previewTable
                width: parent.width
                title: viewer.shownSelected
                result: viewer.result
            }
        }

        // Recover deleted.
        ColumnLayout {
            objectName: "recovery"
            visible: viewer.mode === SQLiteViewer.Deleted
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 10
            Text {
                textFormat: Text.PlainText
                objectName: "recoveryNote"
                text: "Text pulled from this database's freed pages and WAL: content that was deleted but not yet overwritten. Fragments are listed in the order they were found: the database file first, then its WAL."
                font: Theme.font(Appearance.Caption)
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Row {
                objectName: "scanning"
                visible: viewer.recovering
                spacing: 8
                Layout.alignment: Qt.AlignHCenter
                Spinner {
                    width: 18
                    height: 18
                    running: viewer.recovering
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Scanning free pages…"
                    font: Theme.font(Appearance.Body)
                    color: Theme.textSecondary
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "nothingRecovered"
                visible: !viewer.recovering && viewer.hasRecovered && viewer.recoveredCount === 0
                text: viewer.nothingRecoveredText
                font: Theme.font(Appearance.Body)
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            RowLayout {
                visible: !viewer.recovering && viewer.recoveredCount > 0
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    objectName: "fragmentCount"
                    text: viewer.recoveredCount + (viewer.recoveredCount === 1 ? " fragment" : " fragments")
                    font: Theme.font(Appearance.Caption)
                    color: Theme.textSecondary
                    Layout.fillWidth: true
                }
                GlassButton {
                    objectName: "copyAllButton"
                    small: true
                    text: "Copy all"
                    symbol: "doc.on.doc"
                    onClicked: viewer.copyAll()
                }
            }
            ListView {
                id: fragmentList
                objectName: "fragments"
                visible: !viewer.recovering && viewer.recoveredCount > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 460
                Layout.maximumHeight: 460
                clip: true
                spacing: 4
                boundsBehavior: Flickable.StopAtBounds
                model: viewer.recovering ? [] : viewer.shownRecovered
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: Rectangle {
                    required property string modelData
                    width: ListView.view.width
                    height: fragment.implicitHeight + 8
                    radius: 6
                    color: Qt.rgba(1, 1, 1, 0.04)
                    TextEdit {
                        id: fragment
                        x: 6
                        y: 4
                        width: parent.width - 12
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: parent.modelData
                        font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
                        color: Theme.textPrimary
                        selectionColor: Theme.alpha(Theme.accent, 0.45)
                    }
                }
            }
            // The height the list can't use, below everything: without it the layout spread it
            // over the rows and the note sat in the middle of a blank band. The list keeps its
            // full height beside it, as it prefers the most it may take.
            Item {
                Layout.fillHeight: true
            }
        }
        Item {
            visible: viewer.mode === SQLiteViewer.Tables && !viewer.hasResult
            Layout.fillHeight: true
        }
    }
}
