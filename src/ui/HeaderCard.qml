import QtQuick
import Korvane

// The coloured header of a tool page: icon, title and blurb on a tinted banner, then the
// caller's content (which should draw in white) inside the same card.
Item {
    id: header
    property string title
    property string symbol
    property string blurb
    property color tint: Theme.accent
    default property alias content: contentColumn.data
    property alias contentSpacing: contentColumn.spacing

    implicitWidth: 480
    implicitHeight: stack.implicitHeight + 40

    SoftShadow {
        anchors.fill: parent
        cornerRadius: 24
        radius: 22
        offsetY: 10
        color: Theme.alpha(header.tint, 0.4)
    }
    SectionBanner {
        anchors.fill: parent
        tint: header.tint
        cornerRadius: 24
    }
    Rectangle {
        anchors.fill: parent
        radius: 24
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.15)
    }

    Column {
        id: stack
        x: 20
        y: 20
        width: header.width - 40
        spacing: 14

        Row {
            id: headerRow
            width: parent.width
            spacing: 14

            Rectangle {
                id: iconTile
                width: 54
                height: 54
                radius: 15
                anchors.verticalCenter: parent.verticalCenter
                color: Qt.rgba(1, 1, 1, 0.18)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.25)

                Symbol {
                    anchors.centerIn: parent
                    name: header.symbol
                    size: 24
                    color: "white"
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: headerRow.width - iconTile.width - headerRow.spacing
                spacing: 3

                Text {
                    objectName: "headerTitle"
                    textFormat: Text.PlainText
                    width: parent.width
                    text: header.title
                    color: "white"
                    font: Theme.sizedFont(17, Font.ExtraBold, Appearance.Rounded)
                    wrapMode: Text.Wrap
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: header.blurb
                    visible: text.length > 0
                    color: Qt.rgba(1, 1, 1, 0.9)
                    font: Theme.sizedFont(12)
                    wrapMode: Text.Wrap
                }
            }
        }
        Column {
            id: contentColumn
            width: parent.width
            spacing: 10
            visible: children.length > 0
        }
    }
}
