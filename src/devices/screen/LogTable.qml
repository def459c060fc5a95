import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// One query result under a title, as a card: the row count and export buttons, then the
// error, "Nothing found." or a grid of at most 2000 rows. CSV and PDF save every row; the
// files are built and written off the GUI thread once a file is chosen.
//
// extraExports: array of {label, icon, action}; action(result) runs with the whole result.
Card {
    id: table

    property string title
    property queryResult result
    property var extraExports: []

    // The tint of the device screen: table header and selected buttons.
    readonly property color tint: Qt.rgba(1.0, 0.45, 0.68, 1)
    readonly property int shownRows: Math.min(2000, result.rowCount)
    readonly property bool offersExports: !result.failed && result.rowCount > 0

    padding: 16
    spacing: 8

    // The file name of the last export that could not be written; empty when none failed.
    property string failedExport: ""

    LogTableExport {
        id: exporter
        onFinished: (file, ok) => table.failedExport = ok ? "" : Appearance.shownBody(file.toString().substring(file.toString().lastIndexOf("/") + 1))
    }

    // The title, with the row count and exports beside it where they fit and under it where
    // they don't (a narrow sheet, the largest text): the title is never squeezed to nothing.
    GridLayout {
        width: parent.width
        columns: titleText.implicitWidth + columnSpacing + actions.implicitWidth <= width ? 2 : 1
        columnSpacing: 8
        rowSpacing: 6
        Text {
            id: titleText
            objectName: "tableTitle"
            text: table.title
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Headline)
            color: Theme.textPrimary
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            Layout.fillWidth: true
        }
        RowLayout {
            id: actions
            spacing: 8
            visible: table.offersExports
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            Text {
                textFormat: Text.PlainText
                objectName: "rowCount"
                text: table.result.rowCount + (table.result.rowCount === 1 ? " row" : " rows")
                font: Theme.font(Appearance.Caption)
                color: Theme.textSecondary
            }
            Repeater {
                model: table.offersExports ? table.extraExports : []
                delegate: GlassButton {
                    required property var modelData
                    objectName: "export:" + modelData.label
                    small: true
                    text: modelData.label
                    symbol: modelData.icon
                    onClicked: modelData.action(table.result)
                }
            }
            GlassButton {
                objectName: "csvButton"
                small: true
                text: "CSV"
                symbol: "tablecells"
                onClicked: table.openSave(csvDialog, "csv")
            }
            GlassButton {
                objectName: "pdfButton"
                small: true
                text: "PDF"
                symbol: "doc.richtext"
                onClicked: table.openSave(pdfDialog, "pdf")
            }
        }
    }

    // A CSV or PDF that could not be written says so.
    RowLayout {
        objectName: "exportFailed"
        visible: table.failedExport.length > 0
        width: parent.width
        spacing: 6
        Symbol {
            name: "exclamationmark.triangle.fill"
            color: Theme.systemOrange
            size: Theme.font(Appearance.Caption).pixelSize + 1
        }
        Text {
            text: "Couldn't save “" + table.failedExport + "”. Nothing was written; choose another place and try again."
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Caption)
            color: Theme.systemOrange
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    RowLayout {
        objectName: "tableError"
        visible: table.result.failed
        width: parent.width
        spacing: 6
        Symbol {
            name: "exclamationmark.triangle"
            color: Theme.systemOrange
            size: 15
        }
        Text {
            text: Appearance.shownBody(table.result.error)
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Callout)
            color: Theme.systemOrange
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "nothingFound"
        visible: !table.result.failed && table.result.rowCount === 0
        text: "Nothing found."
        font: Theme.font(Appearance.Body)
        color: Theme.textSecondary
    }

    LogTableGrid {
        objectName: "tableGrid"
        visible: table.offersExports
        width: parent.width
        result: table.result
        rows: table.shownRows
        tint: table.tint
    }

    function openSave(dialog, extension) {
        dialog.fileName = exporter.suggestedName(table.title, extension)
        dialog.open()
    }

    FileChooser {
        id: csvDialog
        objectName: "csvDialog"
        title: "Save the table as CSV"
        mode: FileChooser.Save
        defaultSuffix: "csv"
        nameFilters: ["Comma-separated values (*.csv)"]
        onAccepted: exporter.saveCsv(table.result, chosenUrl)
    }
    FileChooser {
        id: pdfDialog
        objectName: "pdfDialog"
        title: "Save the table as PDF"
        mode: FileChooser.Save
        defaultSuffix: "pdf"
        nameFilters: ["PDF documents (*.pdf)"]
        onAccepted: exporter.savePdf(table.title, table.result, chosenUrl)
    }
}
