import QtQuick
import QtQuick.Shapes
import Korvane

// A weekly series over the past year: a smooth line over a faint area from zero, the overall
// figure as a dashed rule, a value axis on the right and the months' letters below.
Item {
    id: chart

    property var points: []
    property real overall: 0
    property color color: Theme.textSecondary

    // What is drawn, in order: the weeks' values.
    readonly property var values: points.map(p => p.avg)
    readonly property real maxValue: Math.max(isFinite(overall) ? overall : 0, ...values)
    readonly property var axis: WatchChart.scale(maxValue, 4)
    readonly property real t0: points.length > 0 ? points[0].week.getTime() : 0
    readonly property real t1: points.length > 0 ? points[points.length - 1].week.getTime() : 0

    readonly property real plotTop: 6
    readonly property real plotBottom: height - monthMetrics.height - 6
    readonly property real plotWidth: Math.max(10, width - gutterMetrics.width - 8)

    function xFor(t) {
        return t1 > t0 ? (t - t0) / (t1 - t0) * plotWidth : plotWidth / 2
    }
    function yFor(v) {
        const y = plotBottom - v / axis.top * (plotBottom - plotTop)
        return Math.min(plotBottom, Math.max(plotTop - 2, y))
    }

    readonly property var pixels: points.map(p => Qt.point(xFor(p.week.getTime()), yFor(p.avg)))
    readonly property var curve: WatchChart.curve(pixels, 12).map(p => Qt.point(p.x, Math.min(plotBottom, Math.max(0, p.y))))
    readonly property var area: curve.length >= 2 ? [Qt.point(curve[0].x, plotBottom)].concat(curve, [Qt.point(curve[curve.length - 1].x, plotBottom)]) : []
    readonly property real ruleY: yFor(overall)

    objectName: "weeklyChart"
    Accessible.name: "Weekly chart"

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
                x: 0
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

    Shape {
        anchors.fill: parent
        // Through a layer, which keeps the drawing inside a scrolling parent's clip.
        layer.enabled: true
        ShapePath {
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: chart.plotTop; x2: 0; y2: chart.plotBottom
                GradientStop { position: 0; color: Theme.alpha(chart.color, 0.16) }
                GradientStop { position: 1; color: Theme.alpha(chart.color, 0.06) }
            }
            PathPolyline {
                path: chart.area
            }
        }
        ShapePath {
            strokeColor: chart.color
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathPolyline {
                path: chart.curve
            }
        }
        ShapePath {
            strokeColor: Theme.alpha(Theme.textSecondary, Theme.textSecondary.a * 0.5)
            strokeWidth: 1
            strokeStyle: ShapePath.DashLine
            dashPattern: [4, 3]
            fillColor: "transparent"
            startX: 0
            startY: chart.ruleY
            PathLine {
                x: chart.plotWidth
                y: chart.ruleY
            }
        }
    }

    Repeater {
        model: chart.points.length > 0 ? WatchChart.monthStarts(new Date(chart.t0), new Date(chart.t1)) : []
        delegate: Text {
            textFormat: Text.PlainText
            required property var modelData
            objectName: "monthMark"
            x: chart.xFor(modelData.getTime())
            y: chart.plotBottom + 4
            visible: x + width <= chart.plotWidth + 2
            text: WatchFormat.monthLetter(modelData)
            color: Theme.textTertiary
            font: Theme.font(Appearance.Caption2)
        }
    }
}
