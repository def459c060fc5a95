import QtQuick
import Korvane

// One row of an alert card: a symbol in the row colour, a title over a detail, and an
// optional item at the trailing end.
Rectangle {
    id: row
    property color tint: Theme.systemOrange
    property string symbol
    property string title
    property string detail
    property alias trailing: trailingSlot.data

    width: parent ? parent.width : 0
    height: Math.max(texts.implicitHeight, trailingSlot.childrenRect.height) + 20
    radius: 10
    color: Theme.alpha(tint, 0.1)

    Symbol {
        id: icon
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        name: row.symbol
        color: row.tint
    }
    Column {
        id: texts
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: trailingSlot.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: row.title
            color: Theme.textPrimary
            font: Theme.font(Appearance.Callout, Font.DemiBold)
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: row.detail
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
    }
    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
}
