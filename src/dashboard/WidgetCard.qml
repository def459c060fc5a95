import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The rounded card around each section of the widget; a tap anywhere on it opens its tool.
Item {
    id: card
    property color tint: Theme.dark ? "white" : "black"
    property string help
    default property alias content: holder.data
    signal tapped

    implicitHeight: holder.childrenRect.height + 20
    ToolTip.visible: hover.hovered && help.length > 0
    ToolTip.text: help
    ToolTip.delay: 600

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : "white"
        border.width: 1
        border.color: Theme.alpha(card.tint, 0.14)
    }
    TapHandler {
        onTapped: card.tapped()
    }
    HoverHandler {
        id: hover
    }
    Item {
        id: holder
        x: 10
        y: 10
        width: card.width - 20
        height: childrenRect.height
    }
}
