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
    readonly property color layerColor: Qt.rgba(color.r, color.g, color.b, color.a * 1.6 / layers)

    // The layers are written out rather than repeated: a card's shadow comes with every card
    // of a page, and a repeater made each of its six through a delegate of its own.
    component Layer: Rectangle {
        // 1 for the innermost layer ... layers for the outermost.
        property int step: 1
        readonly property real spread: shadow.radius * step / shadow.layers
        x: shadow.offsetX - spread + shadow.radius * 0.35
        y: shadow.offsetY - spread + shadow.radius * 0.35
        width: shadow.width + 2 * spread - shadow.radius * 0.7
        height: shadow.height + 2 * spread - shadow.radius * 0.7
        radius: shadow.cornerRadius + spread
        color: shadow.layerColor
        antialiasing: true
    }

    Layer {
        step: 1
    }
    Layer {
        step: 2
    }
    Layer {
        step: 3
    }
    Layer {
        step: 4
    }
    Layer {
        step: 5
    }
    Layer {
        step: 6
    }
}
