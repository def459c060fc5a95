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
    // of a page, and a repeater made each of its six through a delegate of its own. A file of
    // their own, not an inline component of this one: every screen's cards make these layers,
    // also while the loader thread compiles another screen that uses them; on Qt 6.4 a page
    // opening that way now and then crashed while a repeater made its cards.
    SoftShadowLayer { owner: shadow; step: 1 }
    SoftShadowLayer { owner: shadow; step: 2 }
    SoftShadowLayer { owner: shadow; step: 3 }
    SoftShadowLayer { owner: shadow; step: 4 }
    SoftShadowLayer { owner: shadow; step: 5 }
    SoftShadowLayer { owner: shadow; step: 6 }
}
