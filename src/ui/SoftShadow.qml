import QtQuick

// A cheap drop shadow behind a rounded rectangle of this item's size: a few widening,
// fading rounded rectangles stand in for a Gaussian blur of the given radius.
Item {
    id: shadow
    property real radius: 10
    property real cornerRadius: 20
    property color color: Qt.rgba(0, 0, 0, 0.25)
    property real offsetX: 0
    property real offsetY: 4
    readonly property int layers: 6

    Repeater {
        model: shadow.layers
        Rectangle {
            required property int index
            readonly property real spread: shadow.radius * (index + 1) / shadow.layers
            x: shadow.offsetX - spread + shadow.radius * 0.35
            y: shadow.offsetY - spread + shadow.radius * 0.35
            width: shadow.width + 2 * spread - shadow.radius * 0.7
            height: shadow.height + 2 * spread - shadow.radius * 0.7
            radius: shadow.cornerRadius + spread
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b, shadow.color.a * 1.6 / shadow.layers)
            antialiasing: true
        }
    }
}
