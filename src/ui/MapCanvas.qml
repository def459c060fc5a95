import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The kit's offline map: Web Mercator over land drawn from the shoreline data built into
// the program (no tiles, no network), with pins, circles and a polyline.
//
// Camera (read and write): centerLatitude, centerLongitude, zoom (0 draws the world 256
// pixels wide; each step doubles it; held within minimumZoom..maximumZoom). The view stays
// inside the world north and south; east and west the world repeats.
//
// Content:
//   pins          array of objects, each with latitude and longitude (numbers or number
//                 texts) and whatever the delegate reads; entries whose coordinates are not
//                 finite or out of range (|latitude| > 90, |longitude| > 180) are left out.
//   pinDelegate   Component for one pin; its root declares `property var pin` (the entry).
//   pinAnchor     the point of the delegate, as fractions of its size, placed on the
//                 coordinate: Qt.point(0.5, 0.5) (its centre) unless set.
//   circles       array of {latitude, longitude, radius (metres), color, borderColor,
//                 borderWidth}; the last three may be left out.
//   polyline      array of {latitude, longitude}, drawn in order in polylineColor at
//                 polylineWidth pixels.
//   radius        rounds the map's corners (pins are not cut by them).
//
// Functions:
//   showRegion(latitude, longitude, latitudeSpan, longitudeSpan[, animated]): shows that
//       region, clamped to the world (no span beyond it); false when a value isn't finite.
//   fitToContent([factor, minimumSpan, animated]): shows every pin, circle and polyline
//       point (across the antimeridian when that is shorter), spans grown by factor (1.3)
//       and at least minimumSpan degrees (0.02); false when there is nothing to show.
//   flyTo(latitude, longitude[, zoom]): animated move (a jump in still renders).
//   pointFor(latitude, longitude) -> point in this item; coordinateAt(x, y) -> {latitude,
//       longitude}.
//
// A region asked for before the map has a size is shown once it has one. Dragging pans,
// the wheel and pinching zoom around the pointer, a double click zooms in, and the + and −
// buttons zoom around the centre; interactive: false turns all of that off.
Item {
    id: canvas

    property alias centerLatitude: surface.centerLatitude
    property alias centerLongitude: surface.centerLongitude
    property alias zoom: surface.zoom
    readonly property alias minimumZoom: surface.minimumZoom
    readonly property alias maximumZoom: surface.maximumZoom
    readonly property alias flying: surface.flying

    property var pins: []
    property Component pinDelegate
    property point pinAnchor: Qt.point(0.5, 0.5)
    readonly property var shownPins: surface.validEntries(pins)
    property alias circles: surface.circles
    property alias polyline: surface.polyline
    property alias polylineColor: surface.polylineColor
    property alias polylineWidth: surface.polylineWidth
    property alias landColor: surface.landColor
    property alias waterColor: surface.waterColor
    property alias radius: surface.radius

    property bool interactive: true
    property bool showsZoomButtons: true

    function showRegion(latitude, longitude, latitudeSpan, longitudeSpan, animated) {
        return surface.showRegion(latitude, longitude, latitudeSpan, longitudeSpan, animated === true)
    }
    function fitToContent(factor, minimumSpan, animated) {
        return surface.fitContent(pins, factor === undefined ? 1.3 : factor,
                                  minimumSpan === undefined ? 0.02 : minimumSpan, animated === true)
    }
    function flyTo(latitude, longitude, zoom) {
        surface.flyTo(latitude, longitude, zoom === undefined ? NaN : zoom)
    }
    function pointFor(latitude, longitude) {
        return surface.pointFor(latitude, longitude)
    }
    function coordinateAt(x, y) {
        return surface.coordinateAt(x, y)
    }

    implicitWidth: 400
    implicitHeight: 300
    clip: true

    MapSurface {
        id: surface
        objectName: "mapSurface"
        anchors.fill: parent
        animationsEnabled: !Theme.renderMode
        landColor: "#34443c"
        waterColor: "#101824"
        polylineColor: Theme.accent
    }

    DragHandler {
        id: drag
        target: null
        enabled: canvas.interactive
        property point last
        onActiveChanged: last = Qt.point(0, 0)
        onTranslationChanged: {
            surface.panBy(translation.x - last.x, translation.y - last.y)
            last = Qt.point(translation.x, translation.y)
        }
    }
    PinchHandler {
        target: null
        enabled: canvas.interactive
        property real last: 1
        onActiveChanged: last = 1
        onActiveScaleChanged: {
            if (activeScale > 0 && last > 0)
                surface.zoomAround(Math.log2(activeScale / last), centroid.position.x, centroid.position.y)
            last = activeScale
        }
    }
    WheelHandler {
        target: null
        enabled: canvas.interactive
        onWheel: event => surface.zoomAround(event.angleDelta.y / 240, event.x, event.y)
    }
    TapHandler {
        enabled: canvas.interactive
        onDoubleTapped: (eventPoint, button) => surface.zoomAround(1, eventPoint.position.x, eventPoint.position.y)
    }

    Item {
        id: pinLayer
        anchors.fill: parent
        Repeater {
            model: canvas.pinDelegate ? canvas.shownPins : []
            delegate: Loader {
                id: pinLoader
                required property var modelData
                // Read for their change signals: the pin follows every camera move.
                readonly property point at: {
                    surface.originX
                    surface.originY
                    surface.worldSize
                    surface.width
                    return surface.pointFor(Number(modelData.latitude), Number(modelData.longitude))
                }
                x: Math.round(at.x - canvas.pinAnchor.x * width)
                y: Math.round(at.y - canvas.pinAnchor.y * height)
                sourceComponent: canvas.pinDelegate
                onLoaded: item.pin = Qt.binding(() => pinLoader.modelData)
            }
        }
    }

    Column {
        objectName: "mapZoomButtons"
        visible: canvas.interactive && canvas.showsZoomButtons
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        spacing: 4
        Repeater {
            model: [{ "label": "+", "steps": 1, "name": "mapZoomIn" }, { "label": "−", "steps": -1, "name": "mapZoomOut" }]
            delegate: AbstractButton {
                id: zoomButton
                required property var modelData
                objectName: modelData.name
                // Grows with the text scale, as its label does.
                implicitWidth: Math.round(28 * Theme.fontScale)
                implicitHeight: implicitWidth
                focusPolicy: Qt.TabFocus
                onClicked: surface.zoomAround(modelData.steps, surface.width / 2, surface.height / 2)
                Accessible.name: modelData.steps > 0 ? "Zoom in" : "Zoom out"
                contentItem: Text {
                    textFormat: Text.PlainText
                    text: zoomButton.modelData.label
                    color: Theme.textPrimary
                    font: Theme.sizedFont(16, Font.DemiBold)
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 8
                    color: zoomButton.down ? Qt.rgba(0, 0, 0, 0.75) : Qt.rgba(0, 0, 0, 0.55)
                    border.width: Theme.hairline
                    border.color: Qt.rgba(1, 1, 1, 0.18)
                    FocusRing {
                        shown: zoomButton.visualFocus
                        cornerRadius: parent.radius
                    }
                }
            }
        }
    }
}
