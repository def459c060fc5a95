import QtQuick
import Korvane

// A small orange disc with a number.
Rectangle {
    id: badge
    property int count: 0

    width: Math.max(16, number.implicitWidth + 6)
    height: 16
    radius: 8
    color: Theme.systemOrange
    Text {
        id: number
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: badge.count
        color: "white"
        font: Theme.sizedFont(11, Font.Bold)
    }
}
