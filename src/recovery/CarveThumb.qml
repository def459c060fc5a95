import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The square picture of one carved image: a faint placeholder with a photo symbol until the
// file decodes (or for good when it doesn't, saying why on hover), then the picture filling
// the square.
Item {
    id: thumb

    property string path
    property real size: 68

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: Theme.quaternaryFill
        visible: picture.status !== CarveThumbImage.Ready

        Symbol {
            objectName: "thumbPlaceholder"
            anchors.centerIn: parent
            name: "photo"
            size: thumb.size * 0.32
            color: Theme.textSecondary
        }
        HoverHandler {
            id: hover
            enabled: picture.failure.length > 0
        }
        ToolTip.visible: hover.hovered && picture.failure.length > 0
        ToolTip.text: picture.failure
        ToolTip.delay: 500
        Accessible.description: picture.failure
    }
    CarveThumbImage {
        id: picture
        objectName: "thumbPicture"
        anchors.fill: parent
        path: thumb.path
        maxPixel: Math.floor(thumb.size * 2.2)
        radius: 7
    }
    Rectangle {
        anchors.fill: parent
        radius: 7
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }
}
