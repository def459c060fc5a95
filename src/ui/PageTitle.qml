import QtQuick
import Korvane

// A tool page's own title where the page has no header card (a page that opens straight onto
// its content): the tool's symbol and name, the name its card and loading frame show, in every
// state of the page.
Row {
    id: pageTitle
    property string title
    property string symbol
    property color tint: Theme.accent

    spacing: 10

    Symbol {
        id: icon
        name: pageTitle.symbol
        size: 22
        color: pageTitle.tint
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        objectName: "headerTitle"
        textFormat: Text.PlainText
        width: Math.max(0, pageTitle.width - icon.width - pageTitle.spacing)
        text: pageTitle.title
        color: Theme.textPrimary
        font: Theme.font(Appearance.Title2, Font.Bold)
        wrapMode: Text.WordWrap
        anchors.verticalCenter: parent.verticalCenter
    }
}
