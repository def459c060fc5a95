import QtQuick
import Korvane

// A glass card as wide as it is given, its content padded and aligned to the leading edge.
Item {
    id: card
    property real padding: 16
    default property alias content: column.data
    property alias spacing: column.spacing

    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    SoftShadow {
        anchors.fill: parent
        cornerRadius: 20
        radius: 10
        offsetY: 4
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.25 : 0.06)
    }
    CardGlass {
        anchors.fill: parent
        cornerRadius: 20
    }
    Column {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
    }
}
