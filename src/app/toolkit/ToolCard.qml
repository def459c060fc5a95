import QtQuick
import Korvane

// One card of the "Workbench" grid. Unlike the category cards its texts keep their size at
// every text scale.
Item {
    id: card
    property int module: 0
    property bool hovering: false
    // Cards are links only outside the renderer.
    property bool interactive: !Theme.renderMode

    signal activated()

    readonly property int hoverMs: 150
    readonly property color tint: Navigation.moduleColor(module)

    implicitWidth: 280
    implicitHeight: 78
    transformOrigin: Item.Center
    scale: hovering ? 1.02 : 1
    Behavior on scale { NumberAnimation { duration: card.hoverMs; easing.type: Easing.OutQuad } }

    SoftShadow {
        anchors.fill: parent
        cornerRadius: 18
        radius: 10
        offsetY: 5
        color: Qt.rgba(0, 0, 0, card.hovering ? 0.25 : 0)
        Behavior on color { ColorAnimation { duration: card.hoverMs; easing.type: Easing.OutQuad } }
    }
    CardGlass {
        anchors.fill: parent
        cornerRadius: 18
    }
    Rectangle {
        objectName: "hoverBorder"
        anchors.fill: parent
        radius: 18
        color: "transparent"
        border.width: 1
        border.color: card.hovering ? Theme.alpha(card.tint, 0.5) : Qt.rgba(1, 1, 1, 0.07)
        Behavior on border.color { ColorAnimation { duration: card.hoverMs; easing.type: Easing.OutQuad } }
    }

    Row {
        x: 14
        width: card.width - 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 13

        Item {
            width: 50
            height: 50
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                anchors.fill: parent
                radius: 15
                gradient: Gradient {
                    GradientStop { position: 0; color: Appearance.mix(card.tint, "white", 0.12) }
                    GradientStop { position: 1; color: Theme.shade(card.tint, 0.3) }
                }
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.18)
            }
            Symbol {
                objectName: "tileSymbol"
                anchors.centerIn: parent
                name: Navigation.moduleSymbol(card.module)
                size: 22
                font.weight: Font.DemiBold
                color: "white"
            }
        }
        Column {
            width: parent.width - 50 - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                textFormat: Text.PlainText
                objectName: "title"
                width: parent.width
                text: Navigation.moduleTitle(card.module)
                // The light scheme (drawn only by the screen renderer) puts the card on white.
                color: Theme.dark ? "white" : Theme.textPrimary
                font: Theme.sizedFont(16, Font.DemiBold, Appearance.Rounded)
                // Whole: a long name in a narrow window at a large text size takes a second
                // line rather than being cut.
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                text: qsTr("Open")
                color: Theme.dark ? Qt.rgba(1, 1, 1, 0.6) : Theme.textSecondary
                font: Theme.font(Appearance.Caption)
            }
        }
    }

    // A link from the keyboard too: Tab reaches it, Return, Enter or Space opens it.
    activeFocusOnTab: card.interactive
    Keys.onPressed: event => Theme.pressOnActivationKey(event, card.activated)
    FocusRing {
        shown: card.activeFocus
        cornerRadius: 18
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
