import QtQuick
import Korvane

// One picture attachment: a placeholder with a spinner until the picture is read off the GUI
// thread (at most 480 pixels on its longer side), then the picture in a frame of at most
// 240 points, cropped; a click opens the file.
Item {
    id: picture
    objectName: "messageImage"
    required property string path
    readonly property bool ready: thumb.status === ThumbnailImage.Ready
    readonly property real ratio: ready && thumb.pictureSize.height > 0 ? thumb.pictureSize.width / thumb.pictureSize.height : 1

    implicitWidth: ready ? (ratio >= 1 ? 240 : 240 * ratio) : 160
    implicitHeight: ready ? (ratio >= 1 ? 240 / ratio : 240) : 120

    Rectangle {
        anchors.fill: parent
        visible: !picture.ready
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.06)
        Spinner {
            anchors.centerIn: parent
            running: parent.visible && !Theme.renderMode
            implicitWidth: 16
            implicitHeight: 16
        }
    }
    ThumbnailImage {
        id: thumb
        anchors.fill: parent
        path: picture.path
        maxPixel: 480
        crop: true
        radius: 14
    }
    MouseArea {
        anchors.fill: parent
        enabled: picture.ready
        cursorShape: Qt.PointingHandCursor
        onClicked: DesktopActions.open(picture.path)
    }
}
