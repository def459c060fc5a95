import QtQuick
import QtQuick.Controls
import Korvane

// A segmented picker of the settings sheet: one segment per label. activated(index) runs
// when the user picks a segment.
TabBar {
    id: picker

    property var labels: []
    // The picker gives every segment the same width, so each needs room for the widest
    // label in the chosen (bolder) weight: at least this much, at any text size.
    readonly property real wholeLabelsWidth: {
        // Read again whenever the font changes.
        metrics.font
        let widest = 0
        for (const label of labels)
            widest = Math.max(widest, metrics.advanceWidth(label))
        return labels.length * Math.ceil(widest + 24 + 2)
    }

    signal activated(int index)

    FontMetrics {
        id: metrics
        font: Theme.sizedFont(13, Font.DemiBold)
    }

    background: Rectangle {
        radius: 8
        color: Theme.quaternaryFill
    }
    Repeater {
        model: picker.labels
        delegate: SettingsSegment {
            required property string modelData
            required property int index
            text: modelData
            onClicked: picker.activated(index)
        }
    }
}
