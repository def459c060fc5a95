import QtQuick
import Korvane

// The dashboard's round main action. role "destructive" paints it red, otherwise the tint.
Item {
    id: button
    property string title
    property string symbol
    property string role
    property color tint: Theme.accent
    readonly property bool hovering: mouse.containsMouse
    signal clicked

    implicitWidth: 116
    implicitHeight: 116
    // The screen's main action, so the keyboard reaches it too.
    activeFocusOnTab: true
    Keys.onPressed: event => Theme.pressOnActivationKey(event, button.clicked)

    Item {
        id: face
        anchors.centerIn: parent
        width: 116
        height: 116
        scale: button.hovering ? 1.03 : 1
        Behavior on scale  {
            enabled: !Theme.renderMode
            NumberAnimation {
                duration: 250
                easing.type: Easing.OutCubic
            }
        }

        SoftShadow {
            anchors.fill: parent
            cornerRadius: 58
            radius: button.hovering ? 20 : 14
            offsetY: 6
            color: Qt.rgba(0, 0, 0, 0.28)
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: button.role === "destructive" ? Theme.systemRed : button.tint
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.22)
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, button.hovering ? 0.1 : 0)
        }
        FocusRing {
            shown: button.activeFocus
            cornerRadius: 58
        }
        Column {
            anchors.centerIn: parent
            spacing: 3
            Symbol {
                anchors.horizontalCenter: parent.horizontalCenter
                name: button.symbol
                size: 24
                color: "white"
            }
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: button.title
                color: "white"
                font: Theme.sizedFont(18, Font.Bold, Appearance.Rounded)
            }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
