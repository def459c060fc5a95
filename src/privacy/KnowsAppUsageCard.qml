import QtQuick
import QtQuick.Layouts
import QtCharts
import Korvane

// How long each app was used, from the usage timeline macOS keeps.
ColumnLayout {
    id: card
    required property KnowsModel vm

    readonly property var charted: vm.appUsage.slice(0, 12)
    readonly property real total: vm.appUsage.reduce((sum, entry) => sum + entry.seconds, 0)
    // Apps whose short names coincide share one bar, as they share one category.
    readonly property var bars: {
        const names = []
        const hours = []
        for (const entry of charted) {
            const name = TrailFormat.shortAppName(entry.app)
            const at = names.indexOf(name)
            if (at < 0) {
                names.push(name)
                hours.push(entry.seconds / 3600)
            } else {
                hours[at] += entry.seconds / 3600
            }
        }
        return {
            "names": names,
            "hours": hours
        }
    }

    spacing: 10

    KnowsSectionHeader {
        Layout.fillWidth: true
        symbol: "hourglass"
        title: "Apps you use, and for how long"
        badge: card.vm.appUsage.length > 0 ? TrailFormat.formatDuration(card.total) + " tracked" : ""
    }
    Text {
        textFormat: Text.PlainText
        text: Qt.platform.os === "osx" ? "macOS keeps a detailed usage timeline (called knowledgeC): every app, how long you used it, plus device pickups and more." : "A usage timeline, where the system keeps one, records every app and how long you used it, plus device pickups and more."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    ChartView {
        id: chart
        objectName: "usageChart"
        visible: card.charted.length > 0
        Layout.fillWidth: true
        Layout.preferredHeight: visible ? Math.max(150, 30 * card.charted.length) : 0
        antialiasing: true
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        legend.visible: false
        margins.top: 0
        margins.bottom: 0
        margins.left: 0
        margins.right: 0
        Accessible.name: "Bar chart of app usage hours"

        HorizontalBarSeries {
            id: series
            barWidth: 0.7
            axisY: BarCategoryAxis {
                categories: Appearance.chartLabels(card.bars.names.slice().reverse())
                labelsColor: Theme.textSecondary
                labelsFont: Theme.font(Appearance.Caption)
                gridVisible: false
                lineVisible: false
            }
            axisX: ValueAxis {
                min: 0
                max: Math.max(1, Math.ceil(Math.max(...card.bars.hours, 0)))
                labelFormat: "%dh"
                labelsColor: Theme.textSecondary
                labelsFont: Theme.font(Appearance.Caption2)
                gridLineColor: Qt.rgba(1, 1, 1, 0.1)
                lineVisible: false
            }
            BarSet {
                label: "Time"
                color: Theme.accent
                borderColor: Theme.accent
                values: card.bars.hours.slice().reverse()
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: card.vm.appUsage.length === 0
        text: card.vm.knowledgeNeedsFDA ? "This timeline needs Full Disk Access to read." : Appearance.shownBody(card.vm.appUsageNote)
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
