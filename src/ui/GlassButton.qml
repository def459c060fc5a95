import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The kit's button: a capsule with an optional symbol before its text. prominent fills it
// with the tint (red when destructive); small is the size used inside card headers.
Button {
    id: control
    property string symbol
    property bool prominent: false
    property bool destructive: false
    property bool small: false
    property color tint: Theme.accent
    property font labelFont: Theme.sizedFont(small ? 11 : 13, prominent ? Font.DemiBold : Font.Medium)

    readonly property color fillColor: destructive && prominent ? Theme.systemRed : tint
    readonly property color labelColor: prominent ? (destructive || fillColor.hslLightness < 0.62 ? "white" : "#0b1a22") : (destructive ? Theme.systemRed : Theme.textPrimary)

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    leftPadding: small ? 10 : 14
    rightPadding: small ? 10 : 14
    topPadding: small ? 3 : 7
    bottomPadding: small ? 3 : 7
    opacity: enabled ? 1 : 0.4

    contentItem: Row {
        spacing: 6
        Symbol {
            name: control.symbol
            visible: control.symbol.length > 0
            size: control.labelFont.pixelSize + 2
            color: control.labelColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: control.text
            font: control.labelFont
            color: control.labelColor
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    background: Rectangle {
        implicitHeight: control.small ? 22 : 32
        radius: height / 2
        color: {
            if (control.prominent) {
                const base = control.fillColor;
                return control.down ? Theme.shade(base, 0.2) : control.hovered ? Qt.lighter(base, 1.08) : base;
            }
            const a = control.down ? 0.18 : control.hovered ? 0.14 : 0.09;
            return Theme.dark ? Qt.rgba(1, 1, 1, a) : Qt.rgba(0, 0, 0, a * 0.6);
        }
        border.width: Theme.hairline
        border.color: Qt.rgba(1, 1, 1, control.prominent ? 0.18 : 0.10)

        FocusRing {
            shown: control.visualFocus
            cornerRadius: parent.radius
        }
    }
}
