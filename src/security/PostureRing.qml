import QtQuick
import Korvane

// The small ring of the Security Level header: the share of recommended protections that are
// on as an arc, the level's symbol and a count in the middle. Above Safer it takes the level's
// colour and glows.
Item {
    id: ring

    property int score: 0
    property int level: 0
    property int good: 0
    property int total: 1
    // How many of the recommended protections could be read; all of them unless told.
    property int readable: total

    // Only what was read fills the ring, and with most of it unread the ring stays grey.
    readonly property int share: PostureStyle.ringShare(score, good, readable, total)
    readonly property bool measured: PostureStyle.ringMeasured(readable, total)
    readonly property color ringColor: measured ? PostureStyle.ringColor(share, level) : Theme.textSecondary
    readonly property bool glows: measured && PostureStyle.ringGlows(level)
    readonly property real fraction: Math.max(0, Math.min(100, share)) / 100

    // Grows with the text scale, so the count keeps its room inside it.
    implicitWidth: Math.round(72 * Math.max(1, Theme.fontScale))
    implicitHeight: implicitWidth

    Accessible.role: Accessible.Indicator
    Accessible.name: PostureStyle.ringLabel(level, good, total)

    Glow {
        anchors.centerIn: parent
        diameter: ring.width
        blur: 22
        visible: ring.glows && ring.fraction > 0
        color: Theme.alpha(ring.ringColor, 0.55)
    }

    ProgressRing {
        objectName: "ringGauge"
        anchors.fill: parent
        // Through a layer: kept inside the scrolling page's clip on the raster renderer.
        layer.enabled: true
        lineWidth: 8
        fraction: ring.fraction
        arcColor: ring.ringColor
    }

    Column {
        anchors.centerIn: parent
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: PostureStyle.symbol(ring.level)
            size: 15
            color: ring.ringColor
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: PostureStyle.ringCount(ring.level, ring.good, ring.total)
            color: Theme.textSecondary
            font: Theme.sizedFont(11, Font.Bold, Appearance.Rounded)
        }
    }
}
