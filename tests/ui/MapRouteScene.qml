import QtQuick
import Korvane

// A route across the date line, with a circle at each end.
MapCanvas {
    width: 720; height: 420
    polyline: [{ "latitude": -17.7, "longitude": 178.0 }, { "latitude": -14.3, "longitude": -170.7 },
               { "latitude": -21.2, "longitude": -159.8 }]
    circles: [{ "latitude": -17.7, "longitude": 178.0, "radius": 90000 },
              { "latitude": -21.2, "longitude": -159.8, "radius": 90000, "color": "#40ff9f0a", "borderColor": "#ff9f0a" }]
    Component.onCompleted: fitToContent()
}
