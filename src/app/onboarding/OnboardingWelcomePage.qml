import QtQuick
import Korvane

// Step 0: the app's icon in its glow, a greeting and one sentence about privacy.
Item {
    id: page
    property bool pulse: false

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 22

        Item {
            width: parent.width
            height: 150
            WelcomeHero {
                anchors.centerIn: parent
                pulse: page.pulse
                scale: page.pulse ? 1.03 : 1.0
                Behavior on scale {
                    enabled: !Theme.renderMode
                    NumberAnimation { duration: 1800; easing.type: Easing.InOutSine }
                }
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Welcome to Korvane")
            color: "white"
            font: Theme.fixedFont(42, Font.ExtraBold, Appearance.Rounded)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(540, parent.width)
            text: qsTr("A private way to clean, protect and recover your Mac. Everything runs on this Mac, and your files are never uploaded.")
            color: Qt.rgba(1, 1, 1, 0.8)
            font: Theme.font(Appearance.Title3)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
