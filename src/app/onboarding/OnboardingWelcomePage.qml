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
        // At the largest text sizes in a small window the greeting outgrows the page: it
        // shrinks to fit, the hero's glow included, rather than being cut off.
        scale: Theme.fitScale(page.height, implicitHeight, hero.glowReach * hero.swell - heroBox.height / 2)

        Item {
            id: heroBox
            width: parent.width
            height: 150
            WelcomeHero {
                id: hero
                anchors.centerIn: parent
                pulse: page.pulse
                // The whole hero swells by 3 % with its glow's breath.
                readonly property real swell: 1.03
                scale: 1 + (swell - 1) * hero.breath
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            // At the largest text sizes the greeting is wider than the sheet: it wraps.
            width: parent.width - 48
            text: qsTr("Welcome to Korvane")
            color: "white"
            font: Theme.sizedFont(42, Font.ExtraBold, Appearance.Rounded)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(540, parent.width)
            text: Qt.platform.os === "osx" ? qsTr("A private way to clean, protect and recover your Mac. Everything runs on this Mac, and your files are never uploaded.") : qsTr("A private way to clean, protect and recover your computer. Everything runs on this computer, and your files are never uploaded.")
            color: Qt.rgba(1, 1, 1, 0.8)
            font: Theme.font(Appearance.Title3)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
