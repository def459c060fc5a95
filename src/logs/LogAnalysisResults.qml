import QtQuick
import QtQuick.Layouts
import Korvane

// The results of the last log analysis: the figures, the two charts, then what stands out.
ColumnLayout {
    id: results

    required property LogsModel vm

    spacing: 14

    LogHighlightTiles {
        Layout.fillWidth: true
        vm: results.vm
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 14
        Card {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            padding: 14
            spacing: 8
            Text {
                textFormat: Text.PlainText
                text: "Issues by log"
                color: Theme.textPrimary
                font: Theme.font(Appearance.Headline)
            }
            LogIssuesChart {
                objectName: "issuesChart"
                width: parent.width
                height: implicitHeight
                stats: results.vm.stats
            }
        }
        Card {
            Layout.preferredWidth: 290
            Layout.alignment: Qt.AlignTop
            padding: 14
            spacing: 8
            Text {
                textFormat: Text.PlainText
                text: "Findings by severity"
                color: Theme.textPrimary
                font: Theme.font(Appearance.Headline)
            }
            LogSeverityDonut {
                objectName: "severityDonut"
                width: parent.width
                height: implicitHeight
                breakdown: results.vm.breakdown
                checked: results.vm.readCount > 0
            }
        }
    }

    // Nothing read is nothing checked: said so, with why, in place of an all-clear.
    Card {
        objectName: "notChecked"
        visible: results.vm.findings.length === 0 && results.vm.readCount === 0
        Layout.fillWidth: true
        padding: 14
        RowLayout {
            width: parent.width
            spacing: 12
            Symbol {
                name: "questionmark.circle"
                size: 22
                color: Theme.textSecondary
            }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    text: "Not checked"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Appearance.shownBody(results.vm.notCheckedText)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    Card {
        objectName: "nothingStandsOut"
        visible: results.vm.findings.length === 0 && results.vm.readCount > 0
        Layout.fillWidth: true
        padding: 14
        RowLayout {
            width: parent.width
            spacing: 12
            Symbol {
                name: "checkmark.seal.fill"
                size: 22
                color: Theme.systemGreen
            }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    text: "Nothing stands out"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: "No app crashed repeatedly and no log is full of errors."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.WordWrap
                }
            }
        }
    }

    ColumnLayout {
        visible: results.vm.findings.length > 0
        Layout.fillWidth: true
        spacing: 10
        Text {
            textFormat: Text.PlainText
            text: "What stands out"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Title3, Font.DemiBold)
        }
        Repeater {
            model: results.vm.findings
            delegate: LogFindingCard {
                required property var modelData
                Layout.fillWidth: true
                f: modelData
            }
        }
    }
}
