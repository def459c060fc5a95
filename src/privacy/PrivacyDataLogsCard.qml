import QtQuick
import QtQuick.Layouts
import Korvane

// The diagnostic reports macOS keeps: open one to read it, move one or all to the Trash.
ColumnLayout {
    id: card
    required property PrivacyModel vm
    property bool showAll: false

    readonly property int limit: showAll ? 500 : 6

    signal viewRequested(var log)

    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Symbol {
            name: "doc.text.magnifyingglass"
            size: 16
            color: Theme.accent
        }
        Text {
            textFormat: Text.PlainText
            text: "Data & diagnostic logs"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            Layout.fillWidth: true
        }
        Text {
            textFormat: Text.PlainText
            text: card.vm.dataLogCount
            color: Theme.textSecondary
            font: Theme.sizedFont(13)
        }
        GlassButton {
            objectName: "clearReportsButton"
            text: "Clear all"
            symbol: "trash"
            small: true
            destructive: true
            onClicked: card.vm.clearDataLogs()
        }
    }
    Text {
        textFormat: Text.PlainText
        text: Qt.platform.os === "osx" ? "Crash, energy and analytics reports macOS keeps about how you use your Mac, each naming apps and times. Open one to read it, or clear them." : "Crash, energy and analytics reports kept about how you use your computer, each naming apps and times. Open one to read it, or clear them."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Repeater {
        model: card.vm.dataLogs.slice(0, card.limit)
        Rectangle {
            id: row
            required property var modelData
            objectName: "dataLogRow"
            Layout.fillWidth: true
            implicitHeight: rowContent.implicitHeight + 16
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.04)

            RowLayout {
                id: rowContent
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 12
                Symbol {
                    name: "doc.text"
                    size: 16
                    color: Theme.textSecondary
                }
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Text {
                        textFormat: Text.PlainText
                        text: Appearance.shownText(row.modelData.app)
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Callout, Font.Medium)
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: Appearance.shownText(row.modelData.kind) + " · " + TrailFormat.shortDateTime(row.modelData.modified)
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption2)
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                GlassButton {
                    objectName: "viewReportButton"
                    text: "View"
                    small: true
                    onClicked: card.viewRequested(row.modelData)
                }
                GlassButton {
                    symbol: "trash"
                    small: true
                    destructive: true
                    onClicked: card.vm.deleteDataLog(row.modelData.id)
                }
            }
        }
    }
    GlassButton {
        visible: card.vm.dataLogCount >= 7 && !card.showAll
        text: "Show all " + card.vm.dataLogCount
        small: true
        onClicked: card.showAll = true
    }
}
