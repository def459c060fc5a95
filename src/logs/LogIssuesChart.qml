import QtQuick
import QtCharts
import Korvane

// Error and warning lines per log source as horizontal bars, most first: red from 8 errors,
// orange from 1, yellow for warnings only, gray for none; each bar ends with its total.
Item {
    id: chart

    property var stats: []

    // Greatest total first; equal totals keep their order.
    readonly property var sorted: {
        const list = []
        for (let i = 0; i < stats.length; ++i)
            list.push({ name: stats[i].name, errors: stats[i].errors, warnings: stats[i].warnings,
                        total: stats[i].errors + stats[i].warnings, order: i })
        list.sort((a, b) => b.total - a.total || a.order - b.order)
        return list
    }
    readonly property int maxTotal: {
        let max = 0
        for (const s of sorted)
            max = Math.max(max, s.total)
        return max
    }
    readonly property color gray: "#8e8e93"

    function barColor(s) {
        return s.errors >= 8 ? Theme.systemRed : s.errors >= 1 ? Theme.systemOrange
                             : s.warnings >= 1 ? "#ffd60a" : gray
    }

    implicitHeight: Math.max(150, 32 * sorted.length)
    Accessible.name: "Bar chart of issue counts per log source"

    ChartView {
        id: view
        anchors.fill: parent
        anchors.margins: -8
        antialiasing: true
        backgroundColor: "transparent"
        legend.visible: false
        margins.left: 0
        margins.right: 0
        margins.top: 0
        margins.bottom: 0

        // One set per colour so each bar takes its own; a row has a value in one set only.
        HorizontalStackedBarSeries {
            id: series
            barWidth: 0.6
            labelsVisible: false
            axisY: BarCategoryAxis {
                // Categories run bottom to top: reversed, the greatest stands first.
                categories: Appearance.chartLabels(chart.sorted.map(s => s.name).reverse())
                labelsColor: Theme.textSecondary
                labelsFont: Theme.font(Appearance.Caption)
                gridVisible: false
                lineVisible: false
            }
            axisX: ValueAxis {
                min: 0
                max: Math.max(4, Math.ceil(chart.maxTotal * 1.15))
                tickType: ValueAxis.TicksDynamic
                tickInterval: Math.max(1, Math.ceil(Math.max(4, chart.maxTotal) / 4))
                labelFormat: "%d"
                labelsColor: Theme.textSecondary
                labelsFont: Theme.font(Appearance.Caption2)
                gridLineColor: Qt.rgba(1, 1, 1, 0.08)
                lineVisible: false
            }
            BarSet { label: "high"; color: Theme.systemRed; borderColor: "transparent"; values: chart.sorted.map(s => s.errors >= 8 ? s.total : 0).reverse() }
            BarSet { label: "some"; color: Theme.systemOrange; borderColor: "transparent"; values: chart.sorted.map(s => s.errors >= 1 && s.errors < 8 ? s.total : 0).reverse() }
            BarSet { label: "warnings"; color: "#ffd60a"; borderColor: "transparent"; values: chart.sorted.map(s => s.errors === 0 && s.warnings >= 1 ? s.total : 0).reverse() }
            BarSet { label: "none"; color: chart.gray; borderColor: "transparent"; values: chart.sorted.map(s => s.total === 0 ? Math.max(0.15, chart.maxTotal * 0.01) : 0).reverse() }
        }
    }

    // The totals at the bars' ends, where the plot puts them.
    Repeater {
        model: chart.sorted
        delegate: Text {
            textFormat: Text.PlainText
            required property var modelData
            required property int index
            visible: modelData.total >= 1
            readonly property real rowHeight: view.plotArea.height / Math.max(1, chart.sorted.length)
            x: view.x + view.plotArea.x + view.plotArea.width * modelData.total / Math.max(4, Math.ceil(chart.maxTotal * 1.15)) + 4
            y: view.y + view.plotArea.y + rowHeight * index + (rowHeight - height) / 2
            text: String(modelData.total)
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption2)
        }
    }
}
