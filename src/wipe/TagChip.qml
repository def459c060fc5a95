import QtQuick
import Korvane

// One badge word of a volume (or the "iCloud" mark): small text on a faint capsule.
Rectangle {
    id: chip
    property string text
    property color tone: Theme.textSecondary
    property color fill: Theme.quaternaryFill

    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight + 2
    radius: height / 2
    color: fill
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: chip.text
        color: chip.tone
        font: Theme.font(Appearance.Caption2)
    }
}
