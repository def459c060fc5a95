import QtQuick
import Korvane

// The daily scheduled clean: an invitation while it is off, its time once it is on. The
// schedule is read again from disk each time the card appears.
Column {
    id: wipe
    required property AppModel model
    readonly property var schedule: model.schedule
    // Where nothing can be scheduled the card says so and offers no set-up.
    readonly property bool unavailable: !schedule.isInstalled && schedule.unavailable.length > 0
    readonly property string time: String(schedule.hour).padStart(2, "0") + ":" + String(schedule.minute).padStart(2, "0")

    spacing: 6
    Component.onCompleted: {
        // The schedule model gains its loader with the daily clean's own tool.
        if (typeof wipe.schedule.load === "function")
            wipe.schedule.load()
    }

    Row {
        width: wipe.width
        spacing: 6
        Symbol {
            id: wipeSymbol
            name: "clock.arrow.2.circlepath"
            anchors.verticalCenter: parent.verticalCenter
        }
        // Wraps rather than loses its end at a large text size.
        Text {
            textFormat: Text.PlainText
            objectName: "wipeTitle"
            width: parent.width - wipeSymbol.width - parent.spacing
            text: wipe.schedule.isInstalled ? "Daily wipe is on"
                  : wipe.unavailable ? "Daily wipe is not available" : "Keep it clean automatically"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            wrapMode: Text.WordWrap
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        textFormat: Text.PlainText
        width: wipe.width
        text: wipe.schedule.isInstalled
              ? "Safe caches are wiped every day at " + wipe.time + ", even when Korvane is closed."
              : wipe.unavailable ? Appearance.shownBody(wipe.schedule.unavailable)
              : "Turn on a daily wipe of safe caches. Runs in the background, never touches your files, models or git data."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Body)
        wrapMode: Text.WordWrap
    }
    GlassButton {
        visible: !wipe.unavailable
        text: wipe.schedule.isInstalled ? "Change schedule" : "Set up daily wipe"
        onClicked: wipe.model.showSettings = true
    }
}
