import QtQuick
import QtQuick.Layouts
import Korvane

// One weekly metric: its name, overall figure with unit, the rating as a coloured badge,
// and the weekly chart in the rating's colour with the overall figure as a dashed line.
Rectangle {
    id: card

    property var series

    readonly property color ratingColor: !series ? Theme.textSecondary
                                       : series.rating > 0 ? Theme.systemGreen
                                       : series.rating < 0 ? Theme.systemOrange : Theme.textSecondary

    objectName: "metricCard_" + (series ? series.id : "")
    implicitHeight: column.implicitHeight + 24
    radius: 12
    color: Theme.alpha(Theme.quaternaryFill, Theme.quaternaryFill.a * 0.25)

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: card.width - 24
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBaseline
                text: card.series ? card.series.name : ""
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font: Theme.font(Appearance.Callout, Font.DemiBold)
                elide: Text.ElideRight
            }
            Text {
                objectName: "metricValue"
                Layout.alignment: Qt.AlignBaseline
                text: card.series ? WatchFormat.metricValueText(card.series.overall) + " " + card.series.unit : ""
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font: Theme.font(Appearance.Callout, Font.Bold)
            }
            Rectangle {
                objectName: "ratingBadge"
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: badgeText.implicitWidth + 16
                implicitHeight: badgeText.implicitHeight + 6
                radius: height / 2
                color: Theme.alpha(card.ratingColor, 0.18)
                readonly property color textColor: badgeText.color
                Text {
                    id: badgeText
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: card.series ? card.series.ratingLabel : ""
                    color: card.ratingColor
                    font: Theme.font(Appearance.Caption, Font.Bold)
                }
            }
        }
        WatchWeeklyChart {
            Layout.fillWidth: true
            Layout.preferredHeight: 110
            points: card.series ? card.series.points : []
            overall: card.series ? card.series.overall : 0
            color: card.ratingColor
        }
    }
}
