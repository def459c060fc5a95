import QtQuick
import Korvane

// One environment fact of the wipe header: green when it is good, orange when it is not, and
// light grey when it could not be checked on this system.
Rectangle {
    id: chip
    property string symbol
    property string text
    property bool good: false
    property bool checked: true
    readonly property color tone: !checked ? Qt.rgba(1, 1, 1, 0.75) : good ? Theme.systemGreen : Theme.systemOrange

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    // On the tinted header: a dark capsule, so the tone reads whatever the banner's colour.
    color: Qt.rgba(0, 0, 0, 0.35)
    border.width: 1
    border.color: Theme.alpha(tone, 0.5)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Symbol {
            name: chip.symbol
            size: Theme.font(Appearance.Caption).pixelSize + 1
            color: chip.tone
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            objectName: "chipText"
            text: chip.text
            color: chip.tone
            font: Theme.font(Appearance.Caption, Font.Medium)
        }
    }
}
