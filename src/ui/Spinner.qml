import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The kit's busy spinner. The style draws its dots in the palette's dark colour, unseen on our
// dark cards, inside a padding that leaves them a few pixels wide.
BusyIndicator {
    id: spinner
    palette.dark: Theme.textSecondary
    padding: 0

    // The style's dots show only while they turn; an image holds still, so there the ring of
    // dots is drawn at rest instead. Made only for an image: spinners are on most screens,
    // and these dots are never seen live.
    Loader {
        anchors.fill: parent
        active: Theme.renderMode
        sourceComponent: Item {
            id: still
            readonly property real dot: Math.max(2, Math.min(width, height) / 6)
            readonly property real ring: (Math.min(width, height) - dot) / 2

            Repeater {
                model: 8
                Rectangle {
                    required property int index
                    readonly property real angle: index * Math.PI / 4 - Math.PI / 2
                    x: still.width / 2 + Math.cos(angle) * still.ring - width / 2
                    y: still.height / 2 + Math.sin(angle) * still.ring - height / 2
                    width: still.dot
                    height: still.dot
                    radius: still.dot / 2
                    color: spinner.palette.dark
                    opacity: 1 - index * 0.1
                }
            }
        }
    }
}
