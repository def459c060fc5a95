import QtQuick
import Korvane

// One tool card of a category page. Its texts and tile symbol follow the text scale; the
// tile, the corner arrow and the card's minimum height do not.
Item {
    id: card
    // The card as given: module, title and blurb.
    property var sub
    property color color: Theme.accent
    property real textScale: Theme.fontScale
    property bool hovering: false
    // Cards are links only outside the renderer.
    property bool interactive: !Theme.renderMode

    signal activated()

    readonly property int hoverMs: 160

    implicitWidth: 300
    implicitHeight: Math.max(132, stack.implicitHeight + 32)
    transformOrigin: Item.Center
    scale: hovering ? 1.015 : 1
    Behavior on scale { NumberAnimation { duration: card.hoverMs; easing.type: Easing.OutQuad } }

    SoftShadow {
        id: shadow
        anchors.fill: parent
        cornerRadius: 20
        radius: card.hovering ? 14 : 8
        offsetY: card.hovering ? 8 : 4
        color: Qt.rgba(0, 0, 0, card.hovering ? 0.28 : 0.12)
        Behavior on radius { NumberAnimation { duration: card.hoverMs; easing.type: Easing.OutQuad } }
        Behavior on offsetY { NumberAnimation { duration: card.hoverMs; easing.type: Easing.OutQuad } }
        Behavior on color { ColorAnimation { duration: card.hoverMs; easing.type: Easing.OutQuad } }
    }
    CardGlass {
        anchors.fill: parent
        cornerRadius: 20
    }
    Rectangle {
        objectName: "hoverBorder"
        anchors.fill: parent
        radius: 20
        color: "transparent"
        border.width: 1
        border.color: card.hovering ? Theme.alpha(card.color, 0.5) : Qt.rgba(1, 1, 1, 0.06)
        Behavior on border.color { ColorAnimation { duration: card.hoverMs; easing.type: Easing.OutQuad } }
    }

    Column {
        id: stack
        x: 16
        y: 16
        width: card.width - 32
        spacing: 10

        Item {
            width: parent.width
            height: tile.height

            Item {
                id: tile
                width: 50
                height: 50
                Rectangle {
                    anchors.fill: parent
                    radius: 15
                    gradient: Gradient {
                        GradientStop { position: 0; color: Appearance.mix(card.color, "white", 0.12) }
                        GradientStop { position: 1; color: Theme.shade(card.color, 0.28) }
                    }
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.18)
                }
                Symbol {
                    objectName: "tileSymbol"
                    anchors.centerIn: parent
                    name: card.sub ? Navigation.moduleSymbol(card.sub.module) : ""
                    size: 22 * card.textScale
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
            Symbol {
                anchors.right: parent.right
                anchors.top: parent.top
                name: "arrow.up.right"
                size: 13
                font.weight: Font.Bold
                color: card.hovering ? card.color : Theme.textSecondary
                Behavior on color { ColorAnimation { duration: card.hoverMs; easing.type: Easing.OutQuad } }
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "title"
            width: parent.width
            text: card.sub ? card.sub.title : ""
            // The light scheme (drawn only by the screen renderer) puts the card on white.
            color: Theme.dark ? "white" : Theme.textPrimary
            font: Theme.sizedFont(17, Font.DemiBold, Appearance.Rounded)
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            objectName: "blurb"
            width: parent.width
            text: card.sub ? card.sub.blurb : ""
            color: Theme.dark ? Qt.rgba(1, 1, 1, 0.68) : Theme.textSecondary
            font: Theme.sizedFont(12.5)
            wrapMode: Text.Wrap
        }
    }

    // A link from the keyboard too: Tab reaches it, Return, Enter or Space opens it.
    activeFocusOnTab: card.interactive
    Keys.onPressed: event => Theme.pressOnActivationKey(event, card.activated)
    FocusRing {
        shown: card.activeFocus
        cornerRadius: 20
    }

    MouseArea {
        anchors.fill: parent
        enabled: card.interactive
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onContainsMouseChanged: card.hovering = containsMouse
        onClicked: card.activated()
    }
}
