import QtQuick
import Korvane

// A page's first visit, while its files are still being compiled: its header as the page will
// have it, tinted in its colour, and that it is loading. Shown in the first frame after the
// click, so a visit never leaves an empty window while the loader thread works.
Item {
    id: frame

    property string title
    property string symbol
    property color tint: Theme.accent

    HeaderCard {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: Theme.pagePadding
        title: frame.title
        symbol: frame.symbol
        tint: frame.tint
        blurb: "Loading…"
    }

    Spinner {
        objectName: "pageLoading"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: header.bottom
        anchors.topMargin: 40
        width: 32
        height: 32
        running: frame.visible
    }
}
