import QtQuick
import QtQuick.Layouts
import Korvane

// One finding: its severity, title, category and level, what was seen and what to do. High
// and medium findings carry a coloured bar on the leading edge.
Item {
    id: card

    required property var f

    readonly property color tone: LogSeverity.color(f.severity)
    readonly property bool marked: f.severity === "high" || f.severity === "medium"

    implicitHeight: body.implicitHeight

    Card {
        id: body
        width: parent.width
        padding: 14
        spacing: 8

        RowLayout {
            width: parent.width
            spacing: 8
            Symbol {
                name: LogSeverity.symbol(card.f.severity)
                size: 16
                color: card.tone
            }
            Text {
                objectName: "title"
                Layout.fillWidth: true
                text: Appearance.shownBody(card.f.title)
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font: Theme.font(Appearance.Headline)
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
            Rectangle {
                implicitWidth: categoryText.implicitWidth + 14
                implicitHeight: categoryText.implicitHeight + 4
                radius: height / 2
                color: Theme.quaternaryFill
                Text {
                    id: categoryText
                    anchors.centerIn: parent
                    text: Appearance.shownText(card.f.category)
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Caption2, Font.DemiBold)
                }
            }
            Rectangle {
                implicitWidth: levelText.implicitWidth + 16
                implicitHeight: levelText.implicitHeight + 6
                radius: height / 2
                color: Theme.alpha(card.tone, 0.18)
                Text {
                    id: levelText
                    textFormat: Text.PlainText
                    objectName: "level"
                    anchors.centerIn: parent
                    text: LogSeverity.label(Appearance.shownText(card.f.severity))
                    color: card.tone
                    font: Theme.font(Appearance.Caption, Font.Bold)
                }
            }
        }
        Text {
            objectName: "detail"
            visible: card.f.detail.length > 0
            width: parent.width
            text: Appearance.shownBody(card.f.detail)
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font: Theme.font(Appearance.Callout)
            wrapMode: Text.WordWrap
        }
        RowLayout {
            objectName: "fix"
            visible: card.f.fix.length > 0
            width: parent.width
            spacing: 6
            Symbol {
                Layout.alignment: Qt.AlignTop
                name: "wrench.and.screwdriver.fill"
                size: 14
                color: Theme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: Appearance.shownBody(card.f.fix)
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font: Theme.font(Appearance.Callout)
                wrapMode: Text.WordWrap
            }
        }
    }
    Rectangle {
        objectName: "accentBar"
        visible: card.marked
        x: 0
        y: 8
        width: 4
        height: parent.height - 16
        radius: 2
        color: card.f.severity === "high" ? Theme.systemRed : Theme.systemOrange
    }
}
