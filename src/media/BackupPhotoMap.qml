import QtQuick
import QtQuick.Controls.Basic
import Korvane

// Where one backup photo was taken: the offline map around the position with one marker
// titled with the photo's name.
MapCanvas {
    id: map

    required property real latitude
    required property real longitude
    property string title: "Photo"
    // Degrees of latitude and longitude the map shows at first.
    property real span: 0.01

    function showPosition() {
        showRegion(latitude, longitude, span, span)
    }

    radius: 10
    pins: [{ "latitude": map.latitude, "longitude": map.longitude, "label": map.title }]
    pinDelegate: Item {
        property var pin
        implicitWidth: 26
        implicitHeight: 26
        ToolTip.visible: hover.hovered && !!pin
        ToolTip.text: pin ? pin.label : ""
        HoverHandler {
            id: hover
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.systemRed
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.33)
        }
        Symbol {
            anchors.centerIn: parent
            name: "mappin.circle.fill"
            size: 20
            color: "white"
        }
    }
    onLatitudeChanged: showPosition()
    onLongitudeChanged: showPosition()
    Component.onCompleted: showPosition()
}
