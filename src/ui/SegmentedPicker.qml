import QtQuick
import QtQuick.Controls.Basic
import Korvane

// A segmented control: one choice of a few labelled segments, the chosen one raised.
// activated(index) runs when the user picks a segment; currentIndex follows the owner.
Rectangle {
    id: picker

    property var options: []
    property int currentIndex: 0
    signal activated(int index)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: segments.implicitHeight + 4
    radius: 8
    color: Qt.rgba(1, 1, 1, 0.08)
    border.width: Theme.hairline
    border.color: Qt.rgba(1, 1, 1, 0.10)

    Row {
        id: segments
        x: 2
        y: 2
        Repeater {
            model: picker.options
            delegate: AbstractButton {
                id: segment
                required property string modelData
                required property int index
                readonly property bool chosen: picker.currentIndex === index
                objectName: "segment:" + modelData
                text: modelData
                checkable: false
                focusPolicy: Qt.TabFocus
                leftPadding: 12
                rightPadding: 12
                topPadding: 4
                bottomPadding: 4
                onClicked: picker.activated(index)
                Accessible.role: Accessible.RadioButton
                Accessible.checked: chosen
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: segment.text
                    font: Theme.sizedFont(12, segment.chosen ? Font.DemiBold : Font.Medium)
                    color: segment.chosen ? Theme.textPrimary : Theme.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 6
                    color: segment.chosen ? Qt.rgba(1, 1, 1, 0.2) : segment.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                    FocusRing {
                        shown: segment.visualFocus
                        cornerRadius: parent.radius
                    }
                }
            }
        }
    }
}
