import QtQuick
import QtQuick.Controls.Basic
import Korvane

// One tile of the backup photo gallery: the photo's picture (made from the bytes the device
// model reads for it), a play badge on videos, a spinner while it loads and a warning symbol
// when no picture can be made, which it also reports through failed(id). A selection shows
// as a coloured border and a check badge. Why a picture can't be shown is said on hover.
Item {
    id: tile

    required property DeviceModel vm
    required property var photo
    property bool selected: false
    readonly property bool isVideo: picture.isVideo
    readonly property bool loaded: picture.status === BackupThumbImage.Ready
    readonly property color selectionPink: Qt.rgba(1.0, 0.45, 0.68, 1)

    signal failed(string id)

    implicitWidth: 96
    implicitHeight: 96

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.quaternaryFill
    }
    BackupThumbImage {
        id: picture
        objectName: "thumbPicture"
        anchors.fill: parent
        vm: tile.vm
        photo: tile.photo
        maxPixel: 220
        radius: 8
        visible: tile.loaded
        onFailed: id => tile.failed(id)
    }
    Spinner {
        objectName: "thumbSpinner"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        width: 16
        height: 16
        visible: picture.status === BackupThumbImage.Loading || picture.status === BackupThumbImage.Null
        running: visible
    }
    Symbol {
        objectName: "thumbFailed"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 6
        visible: picture.status === BackupThumbImage.Failed
        name: "photo.badge.exclamationmark"
        size: 18
        color: Theme.textSecondary
        Accessible.description: picture.failure
    }
    HoverHandler {
        id: hover
        enabled: picture.failure.length > 0
    }
    ToolTip.visible: hover.hovered && picture.failure.length > 0
    ToolTip.text: picture.failure
    ToolTip.delay: 500
    Item {
        objectName: "playBadge"
        anchors.centerIn: parent
        visible: tile.isVideo && tile.loaded
        width: badge.size
        height: badge.size
        Rectangle {
            anchors.centerIn: parent
            width: parent.width + 2
            height: width
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.33)
        }
        Symbol {
            id: badge
            anchors.centerIn: parent
            name: "play.circle.fill"
            size: 22
            color: Qt.rgba(1, 1, 1, 0.95)
        }
    }
    Symbol {
        objectName: "selectionBadge"
        visible: tile.selected
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        name: "checkmark.circle.fill"
        size: 18
        color: tile.selectionPink
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: tile.selected ? tile.selectionPink : "transparent"
    }
}
