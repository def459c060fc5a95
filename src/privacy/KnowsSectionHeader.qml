import QtQuick
import QtQuick.Layouts
import Korvane

// The title row of every data trail card: symbol, title, an optional badge, then the
// trailing control given as the row's children.
Item {
    id: header
    property string symbol
    property string title
    // Empty: no badge.
    property string badge
    default property alias trailing: trailingRow.data

    implicitWidth: lead.implicitWidth + trailingRow.implicitWidth + 8
    implicitHeight: stacked ? lead.implicitHeight + 6 + trailingRow.implicitHeight
                            : Math.max(lead.implicitHeight, trailingRow.implicitHeight)

    // The trailing control goes under the title when beside it the title would have less room
    // than its longest word (the largest text in a narrow card), so no word has to break.
    readonly property real widestWord: Appearance.widestWord(titleText.text, titleText.font)
    readonly property real titleRoomBeside: width - trailingRow.implicitWidth - 8 - icon.width
                                            - (badgeBox.visible ? badgeBox.width + lead.spacing : 0) - lead.spacing
    readonly property bool stacked: trailingRow.implicitWidth > 0 && titleRoomBeside < widestWord

    // Plain rows anchored to both ends: the badge stays right after the title and the
    // trailing control at the edge, however either comes and goes.
    Row {
        id: lead
        anchors.left: parent.left
        y: header.stacked ? 0 : (header.height - height) / 2
        width: header.stacked ? parent.width : parent.width - trailingRow.width - 8
        spacing: 8

        Symbol {
            id: icon
            name: header.symbol
            size: 16
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        // The title's one-line width, read from its own metrics: a wrapping text's
        // implicitWidth follows the width it is given, so binding to it is a loop.
        TextMetrics {
            id: titleLine
            font: titleText.font
            text: header.title
        }
        Text {
            id: titleText
            textFormat: Text.PlainText
            // As wide as its one line, or the room it has beside the badge when that is less.
            width: Math.max(0, Math.min(Math.ceil(titleLine.advanceWidth) + 1, lead.width - icon.width - (badgeBox.visible ? badgeBox.width : 0) - 2 * lead.spacing))
            text: header.title
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            wrapMode: Text.Wrap
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            id: badgeBox
            visible: header.badge.length > 0
            width: badgeText.implicitWidth + 14
            height: badgeText.implicitHeight + 4
            radius: height / 2
            color: Theme.alpha(Theme.accent, 0.18)
            anchors.verticalCenter: parent.verticalCenter
            Text {
                id: badgeText
                textFormat: Text.PlainText
                objectName: "badge"
                anchors.centerIn: parent
                text: header.badge
                color: Theme.textPrimary
                font: Theme.font(Appearance.Caption, Font.DemiBold)
            }
        }
    }
    Row {
        id: trailingRow
        anchors.right: parent.right
        y: header.stacked ? lead.height + 6 : (header.height - height) / 2
    }
}
