import QtQuick
import Korvane

// The menu bar item's widget. Until its gauges, alarms and quick actions land it shows the
// live health score. Showing it starts the shared statistics loop when no window has yet.
Item {
    id: widget

    required property AppModel model
    readonly property int score: model.stats.snapshot.healthScore

    implicitWidth: 340
    implicitHeight: 220

    Component.onCompleted: widget.model.stats.startRefreshLoop()

    Column {
        anchors.centerIn: parent
        spacing: 8

        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "waveform.path.ecg"
            size: 30
            color: Theme.accent
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: widget.score
            color: Appearance.scoreColor(widget.score)
            font: Theme.fixedFont(40, Font.Black)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Mac Health"
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption, Font.Medium)
        }
    }
}
