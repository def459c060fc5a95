import QtQuick
import QtQuick.Layouts
import Korvane

// One chat of the list: service icon, name, message count and service, last date.
Item {
    id: row
    required property string name
    required property string service
    required property var count
    required property string dateText
    readonly property color toolColor: Qt.rgba(0.3, 0.68, 1.0, 1)
    signal chosen

    implicitHeight: card.implicitHeight
    activeFocusOnTab: true
    Keys.onPressed: event => Theme.pressOnActivationKey(event, row.chosen)
    Accessible.role: Accessible.Button
    Accessible.name: row.name

    Card {
        id: card
        width: parent.width
        padding: 12
        RowLayout {
            width: parent.width
            spacing: 12
            Rectangle {
                implicitWidth: 42
                implicitHeight: 42
                radius: 21
                color: Theme.alpha(row.toolColor, 0.25)
                Symbol {
                    anchors.centerIn: parent
                    name: row.service === "SMS" ? "message.fill" : "bubble.left.fill"
                    size: 18
                    color: row.toolColor
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    objectName: "conversationName"
                    Layout.fillWidth: true
                    text: Appearance.shownBody(row.name)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: row.count + (row.count === 1 ? " message" : " messages") + " \u00b7 " + Appearance.shownText(row.service)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    elide: Text.ElideRight
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: row.dateText.length > 0
                text: Appearance.shownText(row.dateText)
                color: Theme.textTertiary
                font: Theme.font(Appearance.Caption2)
            }
            Symbol {
                name: "chevron.right"
                size: Theme.font(Appearance.Caption).pixelSize
                color: Theme.textTertiary
            }
        }
    }
    FocusRing {
        cornerRadius: Theme.cardRadius
        shown: row.activeFocus
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.chosen()
    }
}
