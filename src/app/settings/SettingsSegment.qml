import QtQuick
import QtQuick.Controls
import Korvane

// One segment of the settings sheet's segmented pickers.
TabButton {
    id: segment

    // The label's own height and its padding, so a large text size never stands taller than
    // the segment.
    topPadding: 3
    bottomPadding: 3
    implicitHeight: Math.max(28, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 12
    rightPadding: 12
    font: Theme.sizedFont(13, checked ? Font.DemiBold : Font.Normal)

    contentItem: Text {
        textFormat: Text.PlainText
        text: segment.text
        font: segment.font
        color: Theme.textPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 6
        anchors.margins: 2
        color: segment.checked ? Theme.alpha(Theme.textPrimary, 0.18)
                               : segment.hovered ? Theme.alpha(Theme.textPrimary, 0.06) : "transparent"
        FocusRing {
            shown: segment.visualFocus
            cornerRadius: parent.radius
            anchors.margins: 0
        }
    }
}
