import QtQuick
import Korvane

// A standing tip that points to the uninstaller.
Column {
    id: tip
    required property AppModel model

    objectName: "tipsCard"
    spacing: 6
    Row {
        width: tip.width
        spacing: 6
        Symbol {
            id: tipSymbol
            name: "square.grid.2x2"
            anchors.verticalCenter: parent.verticalCenter
        }
        // Wraps rather than runs past the card at a large text size.
        Text {
            textFormat: Text.PlainText
            objectName: "tipTitle"
            width: parent.width - tipSymbol.width - parent.spacing
            text: "Want to remove an app completely?"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            wrapMode: Text.WordWrap
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        textFormat: Text.PlainText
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
