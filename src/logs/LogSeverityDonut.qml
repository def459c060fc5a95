import QtQuick
import QtQuick.Layouts
import QtCharts
import Korvane

// Findings per severity as a donut with its legend; "All clear" when there are none among
// logs that were read, "Not checked" when none was.
Item {
    id: donut

    property var breakdown: []
    property bool checked: true

    implicitWidth: 260
    implicitHeight: breakdown.length === 0 ? 170 : 170 + 8 + legend.implicitHeight

    EmptyState {
        objectName: "allClear"
        visible: donut.breakdown.length === 0 && donut.checked
        width: parent.width
        height: 170
        symbol: "checkmark.seal.fill"
        title: "All clear"
        description: "Nothing worth flagging."
    }
    EmptyState {
        objectName: "donutNotChecked"
        visible: donut.breakdown.length === 0 && !donut.checked
        width: parent.width
        height: 170
        symbol: "questionmark.circle"
        title: "Not checked"
        description: "No log could be read."
    }

    ChartView {
        id: chart
        visible: donut.breakdown.length > 0
        width: parent.width
        height: 170
        antialiasing: true
        backgroundColor: "transparent"
        legend.visible: false
        margins.left: 0
        margins.right: 0
        margins.top: 0
        margins.bottom: 0
        Accessible.name: "Donut chart of findings by severity"

        PieSeries {
            id: pie
            holeSize: 0.6
            size: 0.95
        }
    }

    // The slices follow the list; a pie series has no model of its own.
    onBreakdownChanged: refill()
    Component.onCompleted: refill()
    function refill() {
        pie.clear()
        for (const entry of breakdown) {
            const slice = pie.append(LogSeverity.label(entry.severity), entry.count)
            slice.color = LogSeverity.color(entry.severity)
            slice.borderColor = Theme.dark ? "#1c1d24" : "white"
            slice.borderWidth = 2
        }
    }

    Row {
        id: legend
        objectName: "legend"
        visible: donut.breakdown.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: 178
        spacing: 12
        Repeater {
            model: donut.breakdown
            delegate: Row {
                required property var modelData
                spacing: 4
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: LogSeverity.color(modelData.severity)
                }
                Text {
                    textFormat: Text.PlainText
                    text: LogSeverity.label(Appearance.shownText(modelData.severity)) + " " + modelData.count
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                }
            }
        }
    }
}
