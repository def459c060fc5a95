import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The kit's switch: a capsule track with a round knob and an optional label, after the track
// or (labelFirst) before it with the track at the right edge. Every switch of the app is one
// of these, so each draws the kit's focus ring while it holds the keyboard.
Switch {
    id: control

    // The track's colour when on, and when off.
    property color tint: Theme.accent
    property color offColor: Theme.alpha(Theme.textPrimary, 0.2)
    // The knob's colour when on (on a tinted banner the track goes white, the knob tinted).
    property color knobColor: "white"
    // A hairline around the track; transparent for none.
    property color trackBorder: "transparent"
    property real trackWidth: 38
    property real trackHeight: 22
    // How far the track fades while the switch is disabled.
    property real disabledOpacity: 0.4
    property bool labelFirst: false
    property font labelFont: Theme.sizedFont(13)
    property color labelColor: Theme.textPrimary
    property int labelAlignment: Text.AlignLeft
    property int labelWrap: Text.Wrap
    property int labelElide: Text.ElideNone

    padding: 0
    spacing: 10
    LayoutMirroring.enabled: false

    indicator: Rectangle {
        implicitWidth: control.trackWidth
        implicitHeight: control.trackHeight
        x: control.labelFirst ? control.width - width : control.leftPadding
        y: (control.height - height) / 2
        radius: height / 2
        opacity: control.enabled ? 1 : control.disabledOpacity
        color: control.checked ? control.tint : control.offColor
        border.width: control.trackBorder.a > 0 ? 1 : 0
        border.color: control.trackBorder

        // The knob.
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: parent.height - 4
            height: width
            radius: width / 2
            color: control.checked ? control.knobColor : "white"
        }

        FocusRing {
            shown: control.visualFocus
            cornerRadius: parent.radius
        }
    }

    contentItem: Text {
        leftPadding: control.labelFirst ? 0 : control.indicator.width + control.spacing
        rightPadding: control.labelFirst ? control.indicator.width + control.spacing : 0
        text: control.text
        textFormat: Text.PlainText
        font: control.labelFont
        color: control.labelColor
        horizontalAlignment: control.labelAlignment
        verticalAlignment: Text.AlignVCenter
        wrapMode: control.labelWrap
        elide: control.labelElide
    }
}
