import QtQuick
import Korvane

// A standing tip that points to the uninstaller.
Column {
    id: tip
    required property AppModel model

    spacing: 6
    Row {
        spacing: 6
        Symbol {
            name: "square.grid.2x2"
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: "Want to remove an app completely?"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        width: tip.width
        text: "Apps → Installed apps lists everything an app leaves behind, or drop an app onto that screen."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Body)
        wrapMode: Text.WordWrap
    }
    GlassButton {
        text: "Go to Apps"
        onClicked: Qt.callLater(tip.model.open, Module.Uninstaller)
    }
}
