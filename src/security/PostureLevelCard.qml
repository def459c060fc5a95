import QtQuick
import QtQuick.Controls
import Korvane

// One card of the level picker: symbol, title and tagline (or "you are here"); filled with
// the level's colour when chosen, glowing for the two strictest levels when chosen or current.
AbstractButton {
    id: card

    property int level: 0
    property bool selected: false
    property bool current: false
    signal picked()

    readonly property color tint: PostureStyle.tint(level)
    readonly property bool glowing: level >= 3 && (current || selected)
    // On the light scheme's white tile the bright level colours are darkened to read.
    readonly property color ink: Theme.dark ? tint : Theme.shade(tint, 0.4)
    readonly property color restingFill: Theme.dark ? Theme.alpha(Theme.quaternaryFill, 0.5) : "white"

    objectName: "levelCard-" + level
    implicitHeight: content.implicitHeight
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: PostureStyle.title(level) + ", " + (current ? "current level" : PostureStyle.tagline(level))

    onClicked: card.picked()

    background: Item {
        Glow {
            anchors.centerIn: parent
            diameter: Math.min(card.width, card.height) * 1.2
            blur: 22
            visible: card.glowing
            color: Theme.alpha(card.tint, 0.45)
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            gradient: Gradient {
                GradientStop { position: 0; color: card.selected ? card.tint : card.restingFill }
                GradientStop { position: 1; color: card.selected ? Theme.shade(card.tint, 0.35) : card.restingFill }
            }
            border.width: 1.5
            border.color: card.selected ? "transparent"
                        : card.current ? Theme.alpha(card.tint, 0.7)
                        : card.level === 2 ? Theme.alpha(Theme.systemGreen, 0.45)
                        : Theme.dark ? "transparent" : Qt.rgba(0, 0, 0, 0.1)
        }
        FocusRing {
            shown: card.visualFocus
            cornerRadius: 14
        }
    }
    contentItem: Column {
        id: content
        spacing: 5
        topPadding: 12
        bottomPadding: 12
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: PostureStyle.symbol(card.level)
            size: 18
            color: card.selected ? "white" : card.ink
        }
        Text {
            textFormat: Text.PlainText
            width: card.width - 8
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: PostureStyle.title(card.level)
            color: card.selected ? "white" : Theme.textPrimary
            font: Theme.sizedFont(12, Font.DemiBold, Appearance.Rounded)
            // A narrow card at a large text size takes more lines, never a smaller size.
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            objectName: "subtitle"
            width: card.width - 8
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: card.current ? "you are here" : PostureStyle.tagline(card.level)
            color: card.selected ? Qt.rgba(1, 1, 1, 0.92)
                 : card.level === 2 ? (Theme.dark ? Theme.systemGreen : Theme.shade(Theme.systemGreen, 0.4))
                 : Theme.textSecondary
            font: Theme.sizedFont(9, card.current ? Font.Bold : Font.Medium)
            wrapMode: Text.Wrap
        }
    }
}
