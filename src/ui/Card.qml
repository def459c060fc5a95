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

    // A card whose content changes while it sits on screen (live figures) sets this: under a
    // hardware renderer its shadow and glass, eight translucent layers the size of the card,
    // are then drawn once into a texture instead of again with every frame of the content.
    // The software renderer repaints only what changed and needs none.
    property bool cachesBackground: false

    Item {
        objectName: "cardBackground"
        // As far as the shadow reaches, so the texture holds all of it.
        readonly property real reach: 14
        x: -reach
        y: -reach
        width: card.width + 2 * reach
        height: card.height + 2 * reach
        layer.enabled: card.cachesBackground && GraphicsInfo.api !== GraphicsInfo.Software
                       && !Theme.renderMode

        SoftShadow {
            x: parent.reach
            y: parent.reach
            width: card.width
            height: card.height
            cornerRadius: 20
            radius: 10
            offsetY: 4
            color: Qt.rgba(0, 0, 0, Theme.dark ? 0.25 : 0.06)
        }
        CardGlass {
            x: parent.reach
            y: parent.reach
            width: card.width
            height: card.height
            cornerRadius: 20
        }
    }
    Column {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
    }
}
