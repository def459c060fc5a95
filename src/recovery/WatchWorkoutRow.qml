import QtQuick
import QtQuick.Layouts
import Korvane

// One workout: activity and start on the left, duration and distance with energy on the right.
Rectangle {
    id: row

    property var workout

    objectName: "workoutRow"
    implicitHeight: content.implicitHeight + 20
    radius: 10
    color: Theme.alpha(Theme.quaternaryFill, Theme.quaternaryFill.a * 0.25)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 12

        Symbol {
            Layout.preferredWidth: 24
            name: "figure.run"
            size: Theme.font(Appearance.Title3).pixelSize
            color: "#ff375f"
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                Layout.fillWidth: true
                text: row.workout ? row.workout.activity : ""
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font: Theme.font(Appearance.Callout, Font.DemiBold)
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "workoutDate"
                Layout.fillWidth: true
                text: row.workout ? WatchFormat.dateLine(row.workout.date) : ""
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption2)
                elide: Text.ElideRight
            }
        }
        ColumnLayout {
            spacing: 1
            Text {
                textFormat: Text.PlainText
                objectName: "workoutDuration"
                Layout.alignment: Qt.AlignRight
                text: row.workout ? WatchFormat.durationText(row.workout.duration) : ""
                color: Theme.textPrimary
                font: Theme.font(Appearance.Caption)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "workoutDetail"
                Layout.alignment: Qt.AlignRight
                text: row.workout ? WatchFormat.workoutDetailLine(row.workout.distanceKm, row.workout.kcal) : ""
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption2)
            }
        }
    }
}
