import QtQuick
import QtQuick.Controls.Basic
import Korvane

// One picture attachment: a placeholder with a spinner until the picture is read off the GUI
// thread (at most 480 pixels on its longer side), then the picture in a frame of at most
// 240 points, cropped; a click opens the file. A file that can't be read as a picture (cut
// short, too large, no regular file) keeps the placeholder with a mark saying so instead of
// the spinner, and why on hover: nothing more is spent on it.
Item {
    id: picture
    objectName: "messageImage"
    required property string path
    readonly property bool ready: thumb.status === ThumbnailImage.Ready
    readonly property bool unreadable: thumb.status === ThumbnailImage.Failed
    readonly property real ratio: ready && thumb.pictureSize.height > 0 ? thumb.pictureSize.width / thumb.pictureSize.height : 1

    implicitWidth: ready ? (ratio >= 1 ? 240 : 240 * ratio) : 160
    implicitHeight: ready ? (ratio >= 1 ? 240 / ratio : 240) : 120

    Rectangle {
        anchors.fill: parent
        visible: !picture.ready
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.06)
        Spinner {
            objectName: "messageImageSpinner"
            anchors.centerIn: parent
            visible: !picture.unreadable
            running: parent.visible && visible && !Theme.renderMode
            implicitWidth: 16
            implicitHeight: 16
        }
        Symbol {
            objectName: "messageImageUnreadable"
            anchors.centerIn: parent
            visible: picture.unreadable
            name: "photo.badge.exclamationmark"
            size: 22
            color: Theme.textSecondary
        }
        Accessible.role: Accessible.Graphic
        Accessible.name: picture.unreadable ? "Picture that can't be shown" : "Loading picture"
        Accessible.description: thumb.failure
        HoverHandler {
            id: hover
            enabled: picture.unreadable
        }
        ToolTip.visible: hover.hovered && picture.unreadable
        ToolTip.text: thumb.failure
        ToolTip.delay: 500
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
