import QtQuick
import Korvane

// A widget card with one live share: the gauge, its recent history and a detail line.
WidgetCard {
    id: metric
    property real value: 0
    property string title
    property var history: []
    property string detail

    property color gaugeTint: Theme.accent

    Column {
        width: parent.width
        spacing: 6
        ArcGauge {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 78
            value: metric.value
            big: Math.floor(metric.value * 100) + "%"
            caption: metric.title
            tint: metric.gaugeTint
        }
        AreaSparkline {
            objectName: "sparkline"
            width: parent.width
            height: 22
            values: metric.history
            color: metric.gaugeTint
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: metric.detail
            color: Theme.textSecondary
            font: Theme.sizedFont(11)
            elide: Text.ElideRight
        }
    }
}
