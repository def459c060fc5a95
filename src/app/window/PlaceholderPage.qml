import QtQuick
import Korvane

// Stands in for a screen that is not part of this build yet: its symbol and title, faint,
// and nothing to press.
Item {
    id: page

    property string title
    property string symbol

    Column {
        anchors.centerIn: parent
        spacing: 12

        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: page.symbol
            size: 44
            color: Theme.textTertiary
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: Appearance.shownText(page.title)
            color: Theme.textSecondary
            font: Theme.font(Appearance.Title3, Font.DemiBold)
        }
    }
}
