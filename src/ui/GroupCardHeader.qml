import QtQuick
import QtQuick.Layouts
import Korvane

// A group card's first line: the group's title, its total size, and its Select all and Clear
// buttons. Drawn by GroupCard, and by GroupCardSlice where a long list lays a card out row by
// row.
RowLayout {
    id: header
    property string title
    property real bytes: 0
    signal all
    signal none

    spacing: 8
    Text {
        textFormat: Text.PlainText
        text: Appearance.shownText(header.title)
        color: Theme.textPrimary
        font: Theme.font(Appearance.Headline)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Text {
        textFormat: Text.PlainText
        text: Appearance.formatBytes(header.bytes)
        color: Theme.textSecondary
        font: Theme.sizedFont(13)
    }
    GlassButton {
        text: qsTr("Select all")
        small: true
        onClicked: header.all()
    }
    GlassButton {
        text: qsTr("Clear")
        small: true
        onClicked: header.none()
    }
}
