import QtQuick
import Korvane

// One finding of a group card and its share of the card, for lists too long to lay out
// whole: a list view stacks one slice per row and creates only those near its viewport.
// The group's first slice brings the gap above the card and the card's header, the last
// one the card's bottom padding; each draws its own band of the card's background, so the
// slices read as one GroupCard. rowIndex and rowCount place the row in its group.
Item {
    id: slice
    property string title
    property real bytes: 0
    property int rowIndex: 0
    property int rowCount: 1
    property var item
    property bool isOn: false
    property color tint: Theme.accent
    // Clear space above the card, drawn by the first slice.
    property real gap: 12

    signal all
    signal none
    signal toggled(bool on)
    signal wipeRequested(string path)

    readonly property bool first: rowIndex === 0
    readonly property bool last: rowIndex >= rowCount - 1
    // GroupCard's padding and spacing.
    readonly property real padding: 14
    readonly property real spacing: 4
    readonly property real bandTop: first ? gap : 0
    readonly property real rowTop: bandTop + (first ? padding + header.implicitHeight : 0) + spacing

    // Whole pixels, so the bands of neighbouring slices meet without a seam.
    implicitHeight: Math.ceil(rowTop + row.implicitHeight + (last ? padding : 0))
    implicitWidth: row.implicitWidth + 2 * padding

    // This slice's band of the card. The card is drawn taller than the band and clipped to
    // it, so only the first and last bands show rounded corners, and the shadow around it
    // (room for it beside the card, and above or below where the card ends).
    Item {
        id: band
        readonly property real shadowRoom: 24
        readonly property real overhang: 2 * Theme.cardRadius + shadowRoom
        // Where the band's top and bottom sit along the card, the header counting as one
        // row: the live glass shades from top to bottom of the whole card.
        readonly property real units: slice.rowCount + 1
        readonly property real fromShare: slice.first ? 0 : (slice.rowIndex + 1) / units
        readonly property real toShare: slice.last ? 1 : (slice.rowIndex + 2) / units
        readonly property real bandHeight: slice.height - slice.bandTop

        x: -shadowRoom
        y: slice.bandTop - (slice.first ? shadowRoom : 0)
        width: slice.width + 2 * shadowRoom
        height: bandHeight + (slice.first ? shadowRoom : 0) + (slice.last ? shadowRoom : 0)
        clip: true

        Item {
            id: card
            readonly property real bandStart: slice.first ? 0 : band.overhang
            x: band.shadowRoom
            y: slice.first ? band.shadowRoom : -band.overhang
            width: slice.width
            height: band.bandHeight + (slice.first ? 0 : band.overhang) + (slice.last ? 0 : band.overhang)

            // Card's shadow and CardGlass's layers, the live sheen spread over the whole card.
            SoftShadow {
                anchors.fill: parent
                cornerRadius: Theme.cardRadius
                radius: 10
                offsetY: 4
                color: Qt.rgba(0, 0, 0, Theme.dark ? 0.25 : 0.06)
            }
            Rectangle {
                anchors.fill: parent
                radius: Theme.cardRadius
                visible: !Theme.dark
                color: "white"
            }
            Rectangle {
                anchors.fill: parent
                radius: Theme.cardRadius
                visible: Theme.dark && !Theme.renderMode
                gradient: Gradient {
                    GradientStop {
                        position: card.bandStart / Math.max(card.height, 1)
                        color: Qt.rgba(1, 1, 1, 0.10 - 0.05 * band.fromShare)
                    }
                    GradientStop {
                        position: (card.bandStart + band.bandHeight) / Math.max(card.height, 1)
                        color: Qt.rgba(1, 1, 1, 0.10 - 0.05 * band.toShare)
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: Theme.cardRadius
                visible: Theme.dark && Theme.renderMode
                color: Qt.rgba(0.16, 0.16, 0.21, 0.78)
            }
            Rectangle {
                anchors.fill: parent
                radius: Theme.cardRadius
                color: "transparent"
                border.width: Theme.hairline
                border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.04)
            }
        }
    }

    Loader {
        id: header
        active: slice.first
        x: slice.padding
        y: slice.bandTop + slice.padding
        width: slice.width - 2 * slice.padding
        sourceComponent: GroupCardHeader {
            title: slice.title
            bytes: slice.bytes
            onAll: slice.all()
            onNone: slice.none()
        }
    }

    ScanItemRow {
        id: row
        x: slice.padding
        y: slice.rowTop
        width: slice.width - 2 * slice.padding
        item: slice.item
        isOn: slice.isOn
        tint: slice.tint
        onToggled: on => slice.toggled(on)
        onWipeRequested: path => slice.wipeRequested(path)
    }
}
