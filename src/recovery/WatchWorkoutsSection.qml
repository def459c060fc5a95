import QtQuick
import QtQuick.Layouts
import Korvane

// The Watch's workouts: the route found in the database on a map, then the workouts, newest
// first (the first 200 of them), each with its activity, start, duration, distance and energy.
ColumnLayout {
    id: section

    property var workouts: []
    property var route: []
    property var dbPath: undefined

    signal browse(string path)

    readonly property var shownRows: workouts.slice(0, 200)

    objectName: "workoutsSection"
    spacing: 14

    Text {
        textFormat: Text.PlainText
        visible: section.route.length >= 2
        text: "Workout route"
        color: Theme.textPrimary
        font: Theme.font(Appearance.Headline)
    }
    MapCanvas {
        id: map
        objectName: "routeMap"
        visible: section.route.length >= 2
        Layout.fillWidth: true
        Layout.preferredHeight: 240
        radius: 12
        polyline: section.route
        polylineColor: "#ff375f"
        polylineWidth: 3
        // Framed on the whole route when it appears (and when a new one arrives).
        onPolylineChanged: fitToContent()
        Component.onCompleted: fitToContent()
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Text {
            textFormat: Text.PlainText
            objectName: "workoutsHeader"
            Layout.fillWidth: true
            text: "Workouts · " + section.workouts.length
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            elide: Text.ElideRight
        }
        GlassButton {
            objectName: "browseWorkouts"
            visible: section.dbPath !== undefined
            small: true
            text: "Browse"
            symbol: "tablecells"
            onClicked: section.browse(section.dbPath)
        }
    }

    Repeater {
        model: section.shownRows
        delegate: WatchWorkoutRow {
            required property var modelData
            Layout.fillWidth: true
            workout: modelData
        }
    }
}
