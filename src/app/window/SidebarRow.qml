import QtQuick
import Korvane

// One destination row of the sidebar: a white gradient icon and a white title, both grown
// by the text scale; the row is highlighted while its destination is the current one.
Item {
    id: row

    required property string title
    required property string symbol
    property bool selected: false
    readonly property real scale_: Theme.fontScale

    signal clicked()

    implicitHeight: Math.max(icon.implicitHeight, label.implicitHeight) + 14
    implicitWidth: 30 + 14 + label.implicitWidth

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: -6
        anchors.rightMargin: -6
        radius: Theme.rowRadius
        color: row.selected ? Theme.alpha(Theme.accent, 0.32)
                            : hover.hovered ? Theme.quaternaryFill : "transparent"
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14

        Item {
            width: 30
            height: icon.implicitHeight
            anchors.verticalCenter: parent.verticalCenter

            // A soft drop shadow under the white icon (the software renderer has no blur, so
            // a dimmed copy one point lower stands in for it).
            Symbol {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: 1
                name: row.symbol
                size: 20 * row.scale_
                color: Qt.rgba(0, 0, 0, 0.45)
            }
            Symbol {
                id: icon
                anchors.centerIn: parent
                name: row.symbol
                size: 20 * row.scale_
                color: "white"
            }
        }

        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            color: "white"
            font.pixelSize: 16.5 * row.scale_
            font.weight: Font.Medium
        }
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: row.clicked() }
}
