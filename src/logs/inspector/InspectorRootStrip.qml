import QtQuick
import QtQuick.Controls
import Korvane

// The eight roots as chips in a capsule; the chip of the listed root is marked. Where the
// row is short of room the chips wrap onto another line rather than being cut off mid-word
// at the edge, so every root stays in sight and in reach of the mouse.
Item {
    id: strip

    required property InspectorModel vm

    implicitHeight: chips.implicitHeight + 8

    Rectangle {
        anchors.fill: parent
        // A capsule around one line of chips; around more, a rounded box.
        radius: Math.min(height / 2, 20)
        color: Qt.rgba(1, 1, 1, 0.06)
        border.width: Theme.hairline
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
    Flow {
        id: chips
        objectName: "rootChips"
        x: 4
        y: 4
        width: strip.width - 8
        spacing: 6
        Repeater {
            model: strip.vm.roots
            delegate: AbstractButton {
                id: chip
                required property var modelData
                readonly property bool current: strip.vm.currentPath === modelData.path
                objectName: "root:" + modelData.path
                text: Appearance.shownText(modelData.name)
                leftPadding: 12
                rightPadding: 12
                topPadding: 6
                bottomPadding: 6
                onClicked: strip.vm.open(modelData.path)
                Keys.onPressed: event => Theme.pressOnActivationKey(event, () => chip.clicked())
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: chip.text
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Callout, chip.current ? Font.DemiBold : Font.Normal)
                }
                background: Rectangle {
                    radius: height / 2
                    color: chip.current ? Theme.alpha(Theme.accent, 0.2)
                                        : chip.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                    FocusRing {
                        shown: chip.visualFocus
                        cornerRadius: parent.radius
                        anchors.margins: 0
                    }
                }
            }
        }
    }
}
