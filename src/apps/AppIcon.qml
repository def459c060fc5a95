import QtQuick
import Korvane

// An app's icon from its bundle, read on a loader thread at the size shown; a neutral
// symbol while it loads or when the bundle has none that reads.
Item {
    id: icon
    property string source
    property real size: 52

    implicitWidth: size
    implicitHeight: size

    Image {
        id: image
        anchors.fill: parent
        source: icon.source
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectFit
        sourceSize.width: icon.size * 2
        sourceSize.height: icon.size * 2
        visible: status === Image.Ready
    }
    Symbol {
        anchors.centerIn: parent
        visible: image.status !== Image.Ready
        name: "app.dashed"
        size: icon.size * 0.8
        color: Theme.textSecondary
    }
}
