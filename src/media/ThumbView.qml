import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The square thumbnail of one picture or video file, at most 160 pixels a side, read off the
// GUI thread. A placeholder symbol shows until it arrives and stays when none can be made;
// videos show their frame at one second and a play badge. The caller sizes and clips it. A
// picture that can't be shown says why on hover.
Item {
    id: thumb
    required property string path
    // Corner radius of the square (the caller's clip)
    property real radius: 0
    // A video by its name's extension; a caller that has no path to give (a name that is not
    // text) says so itself.
    property bool isMovie: PictureKinds.isMovie(path)
    readonly property bool loaded: image.status === ThumbnailImage.Ready

    implicitWidth: 120
    implicitHeight: 120

    Rectangle {
        anchors.fill: parent
        radius: thumb.radius
        color: Theme.quaternaryFill
    }
    ThumbnailImage {
        id: image
        objectName: "thumbImage"
        anchors.fill: parent
        path: thumb.path
        video: thumb.isMovie
        maxPixel: 160
        crop: true
        radius: thumb.radius
        visible: thumb.loaded
    }
    HoverHandler {
        id: hover
        enabled: image.failure.length > 0
    }
    ToolTip.visible: hover.hovered && image.failure.length > 0
    ToolTip.text: image.failure
    ToolTip.delay: 500
    Accessible.description: image.failure
    Symbol {
        objectName: "thumbPlaceholder"
        anchors.centerIn: parent
        visible: !thumb.loaded
        name: thumb.isMovie ? "film" : "photo"
        size: 22
        color: Theme.textSecondary
    }
    Item {
        objectName: "playBadge"
        anchors.centerIn: parent
        visible: thumb.isMovie
        width: badge.size
        height: badge.size
        Rectangle {
            anchors.centerIn: parent
            width: parent.width + 4
            height: width
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.33)
        }
        Symbol {
            id: badge
            anchors.centerIn: parent
            name: "play.circle.fill"
            size: Theme.font(Appearance.Title2).pixelSize
            color: Qt.rgba(1, 1, 1, 0.9)
        }
    }
}
