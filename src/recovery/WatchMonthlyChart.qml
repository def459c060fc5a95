import QtQuick
import Korvane

// Samples per month: one bar across each month, pink at the foot to purple at the top, a
// value axis on the right and the months' letters below.
Item {
    id: chart

    property var months: []

    // What is drawn, in order: the months' counts.
    readonly property var values: months.map(m => m.count)
    readonly property var axis: WatchChart.scale(Math.max(0, ...values), 4)
    readonly property real t0: months.length > 0 ? months[0].date.getTime() : 0
    readonly property real t1: months.length > 0 ? WatchChart.nextMonth(months[months.length - 1].date).getTime() : 0

    readonly property real plotTop: 6
    readonly property real plotBottom: height - monthMetrics.height - 6
    readonly property real plotWidth: Math.max(10, width - gutterMetrics.width - 8)

    function xFor(t) {
        return t1 > t0 ? (t - t0) / (t1 - t0) * plotWidth : 0
    }
    function yFor(v) {
        return plotBottom - v / axis.top * (plotBottom - plotTop)
    }

    objectName: "monthlyChart"
    Accessible.name: "Samples per month"

    TextMetrics {
        id: gutterMetrics
        font: Theme.font(Appearance.Caption2)
        text: chart.axis.labels.length > 0 ? chart.axis.labels[chart.axis.labels.length - 1] : "0"
    }
    TextMetrics {
        id: monthMetrics
        font: Theme.font(Appearance.Caption2)
        text: "M"
    }

    Repeater {
        model: chart.axis.ticks
        delegate: Item {
            required property real modelData
            required property int index
            Rectangle {
                y: Math.round(chart.yFor(modelData))
                width: chart.plotWidth
                height: 1
                color: Qt.rgba(1, 1, 1, 0.07)
            }
            Text {
                textFormat: Text.PlainText
                x: chart.plotWidth + 6
                y: chart.yFor(modelData) - height / 2
                text: chart.axis.labels[index]
                color: Theme.textTertiary
                font: Theme.font(Appearance.Caption2)
            }
        }
    }

    Repeater {
        model: chart.months
        delegate: Rectangle {
            required property var modelData
            readonly property real count: modelData.count
            readonly property string monthId: modelData.id
            readonly property real barLeft: chart.xFor(modelData.date.getTime())
            readonly property real barRight: chart.xFor(WatchChart.nextMonth(modelData.date).getTime())
            objectName: "monthBar"
            x: barLeft + 2
            width: Math.max(1, barRight - barLeft - 4)
            y: chart.yFor(count)
            height: chart.plotBottom - y
            radius: Math.min(3, width / 2)
            gradient: Gradient {
                GradientStop { position: 0; color: "#bf5af2" }
                GradientStop { position: 1; color: "#ff375f" }
            }
        }
    }

    Repeater {
        model: chart.months.length > 0 ? WatchChart.monthStarts(new Date(chart.t0), new Date(chart.t1)) : []
        delegate: Text {
            textFormat: Text.PlainText
            required property var modelData
            objectName: "monthMark"
            x: chart.xFor(modelData.getTime()) + 2
            y: chart.plotBottom + 4
            visible: x + width <= chart.plotWidth + 2
            text: WatchFormat.monthLetter(modelData)
            color: Theme.textTertiary
            font: Theme.font(Appearance.Caption2)
        }
    }
}
