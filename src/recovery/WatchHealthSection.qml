import QtQuick
import QtQuick.Layouts
import Korvane

// What a Health database with samples holds: figures, how much of the past year it covers,
// a card per weekly metric, samples per month, and a ring per data type; the database itself
// opens in the viewer.
ColumnLayout {
    id: section

    property var health
    property real largestCount: 1
    property var metrics: []
    property var dbPath: undefined
    property bool animateRings: false

    signal browse(string path)

    readonly property var byType: health ? health.byType : []
    readonly property var monthly: health ? health.monthly : []
    readonly property int coverage: health ? health.yearCoveragePct : 0
    readonly property real perDay: health ? health.perDayAvg : 0

    objectName: "healthSection"
    spacing: 16

    FlowLayout {
        objectName: "statTiles"
        Layout.fillWidth: true
        spacing: 20
        StatTile {
            objectName: "tileTotal"
            label: "total records"
            value: WatchFormat.countText(section.health ? section.health.total : 0)
        }
        StatTile {
            objectName: "tileCoverage"
            visible: section.coverage >= 1
            label: "past-year days tracked"
            value: section.coverage + "%"
        }
        StatTile {
            objectName: "tilePerDay"
            visible: section.perDay > 0
            label: "avg / day"
            value: WatchFormat.perDayText(section.perDay)
        }
        StatTile {
            objectName: "tileLatest"
            visible: section.health ? section.health.hasEnd : false
            label: "latest"
            value: section.health && section.health.hasEnd ? WatchFormat.shortDate(section.health.end) : ""
        }
    }

    Text {
        objectName: "coverageSentence"
        visible: section.coverage >= 1
        Layout.fillWidth: true
        text: Appearance.richText("Over the past year, this device recorded health data on "
                                  + "about <b>%1%</b> of days, averaging <b>%2</b> samples a day.",
                                  [String(section.coverage), WatchFormat.perDayText(section.perDay)])
        textFormat: Text.StyledText
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
    }

    Text {
        textFormat: Text.PlainText
        objectName: "undatedNote"
        visible: section.health ? section.health.undated > 0 : false
        Layout.fillWidth: true
        text: section.health ? WatchFormat.undatedText(section.health.undated) : ""
        color: Theme.systemOrange
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
    }

    Text {
        textFormat: Text.PlainText
        visible: section.metrics.length > 0
        Layout.fillWidth: true
        text: "How you're doing · weekly average, past year"
        color: Theme.textPrimary
        font: Theme.font(Appearance.Headline)
        wrapMode: Text.Wrap
    }
    Repeater {
        model: section.metrics
        delegate: WatchMetricCard {
            required property var modelData
            Layout.fillWidth: true
            series: modelData
        }
    }

    Text {
        textFormat: Text.PlainText
        visible: section.monthly.length > 0
        Layout.fillWidth: true
        text: "Samples per month · past year"
        color: Theme.textPrimary
        font: Theme.font(Appearance.Headline)
        wrapMode: Text.Wrap
    }
    WatchMonthlyChart {
        visible: section.monthly.length > 0
        Layout.fillWidth: true
        Layout.preferredHeight: 150
        months: section.monthly
    }

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: "Health data by type"
        color: Theme.textPrimary
        font: Theme.font(Appearance.Headline)
    }
    Grid {
        id: typeGrid
        objectName: "typeGrid"
        Layout.fillWidth: true
        readonly property real available: section.width
        columns: AdaptiveColumns.count(available, 116, 16)
        readonly property real cellWidth: (available - (columns - 1) * columnSpacing) / Math.max(1, columns)
        columnSpacing: 16
        rowSpacing: 18
        Repeater {
            model: section.byType
            delegate: WatchTypeRing {
                required property var modelData
                required property int index
                width: typeGrid.cellWidth
                stat: modelData
                color: WatchFormat.paletteColor(index)
                fraction: modelData.count / Math.max(1, section.largestCount)
                share: WatchFormat.shareText(modelData.count, section.health ? section.health.total : 0)
                animate: section.animateRings
            }
        }
    }

    GlassButton {
        objectName: "browseFullDatabase"
        visible: section.dbPath !== undefined
        text: "Browse the full database"
        symbol: "tablecells"
        onClicked: section.browse(section.dbPath)
    }
    Text {
        objectName: "tablesLine"
        visible: section.dbPath !== undefined
        Layout.fillWidth: true
        text: WatchFormat.tablesLine(section.health ? section.health.tables : [])
        textFormat: Text.PlainText
        color: Theme.textTertiary
        font: Theme.font(Appearance.Caption2)
        wrapMode: Text.Wrap
    }
}
