import QtQuick
import QtQuick.Controls
import Korvane

// A labelled switch of the settings form: the label on the left, the switch on the right.
Switch {
    id: toggle

    font: Theme.sizedFont(13)
    leftPadding: 0
    rightPadding: 0

    contentItem: Text {
        text: toggle.text
        font: toggle.font
        color: Theme.textPrimary
        verticalAlignment: Text.AlignVCenter
        rightPadding: toggle.indicator.width + 8
    }
    indicator: Rectangle {
        x: toggle.width - width
        y: (toggle.height - height) / 2
        implicitWidth: 38
        implicitHeight: 22
        radius: height / 2
        color: toggle.checked ? Theme.accent : Theme.alpha(Theme.textPrimary, 0.2)

        FocusRing {
            shown: toggle.visualFocus
            cornerRadius: parent.radius
        }

        Rectangle {
            x: toggle.checked ? parent.width - width - 2 : 2
            y: 2
            width: parent.height - 4
            height: width
            radius: width / 2
            color: "white"
        }
    }
}
