import QtQuick
import Korvane

// A switch with its label after it, in the tool's tint; small is the compact size.
KitSwitch {
    property bool small: false

    trackWidth: small ? 26 : 30
    trackHeight: small ? 16 : 18
    spacing: 6
    offColor: Qt.rgba(0, 0, 0, 0.3)
    trackBorder: Qt.rgba(1, 1, 1, 0.5)
    disabledOpacity: 1
    labelFont: small ? Theme.font(Appearance.Footnote) : Theme.font(Appearance.Callout)
}
