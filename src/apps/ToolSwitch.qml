import QtQuick
import QtQuick.Controls.Basic
import Korvane

// A switch with its label after it, in the tool's tint; small is the compact size.
Switch {
    id: control
    property color tint: Theme.accent
    property bool small: false
    // On a tinted banner the track goes white when on, so the knob takes the tint instead.
    property color knobColor: "white"

    padding: 0
    spacing: 6
    indicator: Rectangle {
        implicitWidth: control.small ? 26 : 30
        implicitHeight: control.small ? 16 : 18
        y: (control.height - height) / 2
        radius: height / 2
        color: control.checked ? control.tint : Qt.rgba(0, 0, 0, 0.3)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.5)
        Rectangle {
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: control.checked ? control.knobColor : "white"
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        color: Theme.textPrimary
        font: control.small ? Theme.font(Appearance.Footnote) : Theme.font(Appearance.Callout)
        verticalAlignment: Text.AlignVCenter
    }
}
