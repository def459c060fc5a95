import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The text recovered from one database's freed space: a filter over the fragments (letter
// case ignored, typed text taken as it stands), a selectable list of at most 3000 of them,
// and "Save…", which writes every fragment of the record, one per line, where the user
// chooses. "Done" emits close().
Item {
    id: sheet

    required property ghostDetail detail
    property string filter: ""
    signal close()

    // What the last save came to: empty, or the sentence of a failed write.
    property string saveError: ""

    implicitWidth: 740
    implicitHeight: 620

    // The name the save panel proposes.
    function proposedName() {
        return saver.recoveredName(sheet.detail.title)
    }

    GhostLines {
        id: fragments
        lines: sheet.detail.lines
        query: sheet.filter
    }
    TextFileSaver {
        id: saver
        onFinished: (file, ok, error) => sheet.saveError = ok ? "" : Appearance.shownBody(error)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                Text {
                    objectName: "sheetTitle"
                    text: "Recovered: " + Appearance.shownText(sheet.detail.title)
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Headline)
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "fragmentCount"
                    text: sheet.detail.earlier
                          ? Appearance.counted(sheet.detail.lines.length, "earlier version") + " of rows the database still holds, carved from free space. A database moves a row when it changes and leaves the old copy behind: no deletion. Each says why it was judged so."
                          : Appearance.counted(sheet.detail.lines.length, "deleted-record fragment") + " carved from free space. This text was deleted on the phone but never physically erased."
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Caption)
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            GlassButton {
                objectName: "saveFragments"
                text: "Save…"
                symbol: "square.and.arrow.down"
                enabled: !saver.busy
                onClicked: {
                    saveDialog.fileName = sheet.proposedName()
                    saveDialog.open()
                }
            }
            GlassButton {
                objectName: "doneButton"
                text: "Done"
                prominent: true
                onClicked: sheet.close()
            }
        }

        // A failed save says so; the next attempt clears it.
        RowLayout {
            objectName: "saveError"
            visible: sheet.saveError.length > 0
            spacing: 6
            Layout.fillWidth: true
            Symbol {
                name: "exclamationmark.triangle.fill"
                color: Theme.systemOrange
                size: Theme.font(Appearance.Caption).pixelSize + 1
            }
            Text {
                text: sheet.saveError
                textFormat: Text.PlainText
                font: Theme.font(Appearance.Caption)
                color: Theme.systemOrange
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        TextField {
            id: filterField
            objectName: "fragmentFilter"
            text: sheet.filter
            onTextChanged: sheet.filter = text
            placeholderText: "Filter these fragments…"
            placeholderTextColor: Theme.textTertiary
            color: Theme.textPrimary
            font: Theme.font(Appearance.Body)
            selectByMouse: true
            Layout.fillWidth: true
            background: Rectangle {
                implicitHeight: 28
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.06)
                border.width: 1
                border.color: filterField.activeFocus ? Theme.alpha(Theme.accent, 0.8) : Qt.rgba(1, 1, 1, 0.14)
            }
        }

        // The list shows at most 3000 fragments; more matches are counted here.
        Text {
            objectName: "fragmentsCapped"
            visible: fragments.matchCount > fragments.shownCap
            text: "Showing the first " + fragments.shownCap + " of " + Appearance.counted(fragments.matchCount, "fragment") + ". “Save…” writes all of them."
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Caption)
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Rectangle {
            color: "transparent"
            radius: 8
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.10)
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                objectName: "fragmentList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: fragments
                reuseItems: true
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string text
                    objectName: "fragmentRow"
                    width: list.width
                    implicitHeight: fragment.implicitHeight + 10
                    // Stripes follow the place in the shown list, so they restart with the filter.
                    color: row.index % 2 === 1 ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                    TextEdit {
                        id: fragment
                        x: 8
                        y: 5
                        width: row.width - 16
                        text: Appearance.shownBody(row.text)
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
                        color: Theme.textPrimary
                        selectionColor: Theme.alpha(Theme.accent, 0.45)
                    }
                }
            }
        }
    }

    FileChooser {
        id: saveDialog
        objectName: "fragmentsSaveDialog"
        title: "Save the recovered fragments"
        mode: FileChooser.Save
        defaultSuffix: "txt"
        nameFilters: ["Plain text (*.txt)"]
        onAccepted: {
            sheet.saveError = ""
            saver.saveLines(sheet.detail.lines, chosenUrl)
        }
    }
}
