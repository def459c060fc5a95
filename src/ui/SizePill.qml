import QtQuick
import Korvane

// A byte count in a capsule: tinted when there is something, faint "0" when there isn't.
Rectangle {
    id: pill
    property real bytes: 0
    property color tint: Theme.accent

    readonly property string label: bytes < 1 ? "0" : Appearance.formatBytes(bytes)

    implicitWidth: Math.max(72, text.implicitWidth + 16)
    implicitHeight: text.implicitHeight + 6
    radius: height / 2
    color: bytes >= 1 ? Theme.alpha(tint, 0.18) : Theme.quaternaryFill

    Text {
        id: text
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: pill.label
        color: Theme.textPrimary
        font: Theme.font(Appearance.Caption, Font.DemiBold, Appearance.Rounded)
    }
}
