import QtQuick
import QtQuick.Layouts
import Korvane

// The pages the browsers remember, newest first.
ColumnLayout {
    id: card
    required property KnowsModel vm

    readonly property int total: vm.safariCount + vm.chromeCount

    spacing: 10

    KnowsSectionHeader {
        Layout.fillWidth: true
        symbol: "globe"
        title: "Sites you've visited"
        badge: card.total > 0 ? card.total + " in history" : ""
    }
    Text {
        textFormat: Text.PlainText
        text: "Your browsers keep a full history of the pages you open. Safari and Chrome are read here."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Row {
        spacing: 16
        Repeater {
            model: [{
                    "name": "Safari",
                    "symbol": "safari",
                    "count": card.vm.safariCount
                }, {
                    "name": "Chrome",
                    "symbol": "globe",
                    "count": card.vm.chromeCount
                }].filter(browser => browser.count > 0)
            Row {
                required property var modelData
                spacing: 4
                Symbol {
                    name: modelData.symbol
                    size: 12
                    color: Theme.textSecondary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: modelData.name + " · " + modelData.count
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                }
            }
        }
    }
    Repeater {
        model: card.vm.visits.slice(0, 15)
        RowLayout {
            id: row
            required property var modelData
            Layout.fillWidth: true
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            spacing: 10
            Text {
                textFormat: Text.PlainText
                text: TrailFormat.relativeDate(row.modelData.date)
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                elide: Text.ElideRight
                Layout.preferredWidth: 70 * Theme.fontScale
                Layout.maximumWidth: 70 * Theme.fontScale
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: TrailFormat.visitTitle(Appearance.shownBody(row.modelData.title), Appearance.shownBody(row.modelData.url))
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Callout, Font.Medium)
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    Layout.fillWidth: true
                }
                Text {
                    textFormat: Text.PlainText
                    text: Appearance.shownBody(row.modelData.url)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption2)
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    Layout.fillWidth: true
                }
            }
            Text {
                textFormat: Text.PlainText
                text: Appearance.shownText(row.modelData.browser)
                color: Theme.textTertiary
                font: Theme.font(Appearance.Caption2)
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: card.vm.visits.length === 0
        text: Appearance.shownBody(card.vm.historyNote)
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
