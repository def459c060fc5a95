import QtQuick
import Korvane

// Three cities, five entries the map must leave out, a circle and a route.
MapCanvas {
    width: 720; height: 420
    pins: [
        { "latitude": 48.8566, "longitude": 2.3522, "name": "Paris" },
        { "latitude": "52.52", "longitude": "13.405", "name": "Berlin" },
        { "latitude": 41.9028, "longitude": 12.4964, "name": "Rome" },
        { "latitude": 91, "longitude": 0, "name": "beyond the pole" },
        { "latitude": 0, "longitude": -181, "name": "beyond the date line" },
        { "latitude": "north", "longitude": 3, "name": "not a number" },
        { "latitude": NaN, "longitude": 3, "name": "NaN" },
        { "latitude": 10, "name": "no longitude" }
    ]
    circles: [{ "latitude": 50.11, "longitude": 8.68, "radius": 60000 }]
    polyline: [{ "latitude": 48.8566, "longitude": 2.3522 }, { "latitude": 50.11, "longitude": 8.68 },
               { "latitude": 52.52, "longitude": 13.405 }]
    pinDelegate: Rectangle {
        property var pin
        objectName: "pin:" + (pin ? pin.name : "")
        width: 22; height: 22; radius: 11
        color: Qt.rgba(0.35, 0.82, 0.55, 1)
        border.color: "white"; border.width: 2
    }
    Component.onCompleted: fitToContent()
}
