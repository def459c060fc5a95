import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// What a carve found: a grid of the latest photos, then rows of the latest other files; the
// counts above them count every file.
Column {
    id: results

    required property MacRecoveryModel vm
    property color tint: Theme.accent

    readonly property real cell: 68
    readonly property int columns: AdaptiveColumns.count(width, cell, 8)
    readonly property real columnWidth: columns > 0 ? (width - (columns - 1) * 8) / columns : cell

    spacing: 8

    Rectangle {
        width: parent.width
        height: Theme.hairline
        color: Theme.alpha(Theme.textPrimary, 0.12)
    }
    RowLayout {
        width: parent.width
        spacing: 10

        Text {
            textFormat: Text.PlainText
            objectName: "recoveredCount"
            text: results.vm.recoveredCount + " recovered"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Caption, Font.DemiBold)
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        GlassButton {
            objectName: "revealOutput"
            visible: results.vm.carveOutput.length > 0
            text: DesktopActions.revealInFileManagerLabel
            symbol: "folder"
            small: true
            onClicked: results.vm.revealOutput()
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "photosCount"
        width: parent.width
        visible: results.vm.photoResults.total > 0
        text: "Photos · " + results.vm.photoResults.total
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption2)
    }
    Grid {
        objectName: "photoGrid"
        visible: results.vm.photoResults.total > 0
        columns: Math.max(1, results.columns)
        columnSpacing: 8
        rowSpacing: 8

        Repeater {
            model: results.vm.photoResults

            Item {
                id: cell
                required property string path
                required property string name
                required property var bytes
                required property bool partial
                width: results.columnWidth
                height: results.cell

                AbstractButton {
                    id: button
                    objectName: "photoCell"
                    anchors.centerIn: parent
                    width: results.cell
                    height: results.cell
                    hoverEnabled: true
                    focusPolicy: Qt.TabFocus
                    ToolTip.visible: hovered
                    ToolTip.text: Appearance.shownText(cell.name) + " · " + Appearance.formatBytes(cell.bytes) + (cell.partial ? " · cut short" : "")
                    onClicked: results.vm.openRecovered(cell.path)
                    contentItem: CarveThumb {
                        path: cell.path
                        size: results.cell
                    }
                    background: null
                }
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "othersCount"
        width: parent.width
        topPadding: 2
        visible: results.vm.otherResults.total > 0
        text: "Other files · " + results.vm.otherResults.total
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption2)
    }
    Repeater {
        model: results.vm.otherResults

        CarveResultRow {
            objectName: "otherResult"
            width: parent ? parent.width : 0
            tint: results.tint
            onOpened: path => results.vm.openRecovered(path)
        }
    }
}
