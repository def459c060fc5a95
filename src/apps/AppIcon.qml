import QtQuick
import Korvane

// An app's icon from its bundle, decoded by the bounded decoding process at the size shown
// (a bundle is outside data: its icon may be a decoder bomb like any other picture); a neutral
// symbol while it loads or when the bundle has none that reads.
Item {
    id: icon
    // A file URL or a path.
    property string source
    property real size: 52

    implicitWidth: size
    implicitHeight: size

    ThumbnailImage {
        id: image
        anchors.fill: parent
        path: icon.source.startsWith("file://") ? decodeURIComponent(icon.source.substring(7))
                                                : icon.source
        maxPixel: Math.ceil(icon.size * 2)
        visible: status === ThumbnailImage.Ready
    }
    Symbol {
        anchors.centerIn: parent
        visible: image.status !== ThumbnailImage.Ready
        name: "app.dashed"
        size: icon.size * 0.8
        color: Theme.textSecondary
    }
}
