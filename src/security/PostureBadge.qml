import QtQuick
import Korvane

// A small capsule badge: bold 9-point text in the badge colour on the same colour at 18 %.
Rectangle {
    id: badge
    property string text
    property color tint: Theme.textSecondary

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Theme.alpha(tint, 0.18)

    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: badge.text
        color: badge.tint
        font: Theme.sizedFont(9, Font.Bold)
    }
}
