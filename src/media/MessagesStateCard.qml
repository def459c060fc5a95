import QtQuick
import QtQuick.Layouts
import Korvane

// A card with one line in the secondary colour, and a spinner before it while busy.
Card {
    id: card
    property string text
    property bool busy: false
    padding: 16

    RowLayout {
        width: parent.width
        spacing: 12
        Spinner {
            visible: card.busy
            running: visible && !Theme.renderMode
            implicitWidth: 16
            implicitHeight: 16
        }
        Text {
            textFormat: Text.PlainText
            objectName: "stateText"
            Layout.fillWidth: true
            text: card.text
            color: Theme.textSecondary
            font: Theme.font(Appearance.Body)
            wrapMode: Text.Wrap
        }
    }
}
