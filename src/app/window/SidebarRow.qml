import QtQuick
import Korvane

// One destination row of the sidebar: a white gradient icon and a white title, both grown
// by the text scale; the row is highlighted while its destination is the current one.
Item {
    id: row

    required property string title
    required property string symbol
    // The destination the row selects.
    property var nav
    property bool selected: false
    readonly property real scale_: Theme.fontScale

    signal clicked()
    // The up (-1) or down (+1) arrow was pressed while the row had the keyboard focus.
    signal stepped(int delta)

    // The list is one stop of the Tab chain, at its selected row; the arrows walk within it.
    activeFocusOnTab: selected || activeFocus
    Keys.onPressed: (event) => {
        if (Theme.isActivationKey(event.key)) {
            event.accepted = true
            row.clicked()
        } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            event.accepted = true
            row.stepped(event.key === Qt.Key_Up ? -1 : 1)
        }
    }

    implicitHeight: Math.max(icon.implicitHeight, label.implicitHeight) + 14
    implicitWidth: 30 + 14 + label.implicitWidth

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: -6
        anchors.rightMargin: -6
        radius: Theme.rowRadius
        color: row.selected ? Theme.alpha(Theme.accent, 0.32)
                            : hover.hovered ? Theme.quaternaryFill : "transparent"

        FocusRing {
            shown: row.activeFocus
            cornerRadius: Theme.rowRadius
        }
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 14

        Item {
            id: iconBox
            width: Math.max(30, icon.implicitWidth)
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
            textFormat: Text.PlainText
            objectName: "title"
            anchors.verticalCenter: parent.verticalCenter
            // A title longer than the column ends in an ellipsis instead of being cut.
            width: Math.max(0, row.width - iconBox.width - parent.spacing)
            elide: Text.ElideRight
            text: row.title
            color: "white"
            font: Theme.sizedFont(16.5, Font.Medium)
        }
    }

    HoverHandler { id: hover }
    TapHandler { onTapped: row.clicked() }
}
