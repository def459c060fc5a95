import QtQuick
import Korvane

// The last step (and any step past it): the flow is done.
Item {
    id: page
    property bool pulse: false

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 20
        // At the largest text sizes in a small window: shrunk to fit, the badge's glow
        // included, rather than cut off at the top.
        scale: Theme.fitScale(page.height, implicitHeight, badge.glowReach - badge.height / 2)

        CheckBadge {
            id: badge
            anchors.horizontalCenter: parent.horizontalCenter
            size: 110
            discColor: Qt.rgba(0.3, 0.82, 0.55, 1)
            pulse: page.pulse
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("You're all set!")
            color: "white"
            font: Theme.sizedFont(40, Font.ExtraBold, Appearance.Rounded)
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(520, parent.width)
            objectName: "closingHint"
            // The action in the words of the button that starts it.
            text: qsTr("Korvane is ready. Start with “%1”: it checks everything worth knowing about this week.").arg(CategoryAction.title(Category.SmartSweep))
            color: Qt.rgba(1, 1, 1, 0.8)
            font: Theme.font(Appearance.Title3)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
