import QtQuick
import Korvane

// A group card's first line: the group's title, its total size, and its Select all and Clear
// buttons. Drawn by GroupCard, and by GroupCardSlice where a long list lays a card out row by
// row. The title wraps in the room the size and buttons leave; where that room can't hold its
// widest word (a narrow card, large text), they go under the title instead of running over it.
Item {
    id: header
    property string title
    property real bytes: 0
    signal all
    signal none

    readonly property real titleRoom: width - trailing.width - 8
    readonly property bool stacked: titleRoom < Appearance.widestWord(titleText.text, titleText.font)

    implicitWidth: titleText.implicitWidth + 8 + trailing.implicitWidth
    implicitHeight: stacked ? titleText.implicitHeight + 6 + trailing.implicitHeight
                            : Math.max(titleText.implicitHeight, trailing.implicitHeight)

    Text {
        id: titleText
        objectName: "groupTitle"
        y: header.stacked ? 0 : (header.height - height) / 2
        width: header.stacked ? header.width : Math.max(0, header.titleRoom)
        textFormat: Text.PlainText
        text: Appearance.shownText(header.title)
        color: Theme.textPrimary
        font: Theme.font(Appearance.Headline)
        wrapMode: Text.Wrap
    }
    Row {
        id: trailing
        anchors.right: parent.right
        y: header.stacked ? titleText.height + 6 : (header.height - height) / 2
        spacing: 8
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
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
}
