import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The photo map: a circle for every place the user's photos were taken, a marker on the
// twelve with the most photos, and the top places beside the map; a place in the list flies
// the map there. The camera fits everything until a place is chosen, and again after a scan.
Item {
    id: view
    required property GeoModel vm

    // The camera follows the content (automatic framing) until the user picks a place.
    property bool autoFraming: true
    property bool scanStartedHere: false

    readonly property var topPlaces: vm.places.slice(0, 60)
    readonly property var circles: vm.places.map(p => ({
                "latitude": p.latitude,
                "longitude": p.longitude,
                "radius": Math.min(p.count, 200) * 8 + 120,
                "color": Theme.alpha(Theme.systemRed, 0.16),
                "borderColor": Theme.alpha(Theme.systemRed, 0.25),
                "borderWidth": 0.5
            }))
    readonly property var markers: vm.places.slice(0, 12).map(p => ({
                "latitude": p.latitude,
                "longitude": p.longitude,
                "count": p.count,
                "id": p.id
            }))
    readonly property bool showsEmptyState: vm.hasScanned && vm.withGPS === 0

    implicitWidth: 900
    implicitHeight: 640

    function scan() {
        scanStartedHere = true
        vm.scan()
    }
    function frameAll() {
        if (!map.fitToContent(1.3, 0.02, false))
            map.showRegion(20, 0, 140, 360, false)
    }
    function showPlace(place) {
        autoFraming = false
        map.showRegion(place.latitude, place.longitude, 0.05, 0.05, true)
    }
    function placeText(place) {
        return place.latitude.toFixed(4) + ", " + place.longitude.toFixed(4)
    }
    function countText(count) {
        return count + " photo" + (count === 1 ? "" : "s")
    }

    onCirclesChanged: if (autoFraming) Qt.callLater(frameAll)
    Component.onCompleted: frameAll()

    Connections {
        target: view.vm
        function onIsBusyChanged() {
            if (view.vm.isBusy || !view.scanStartedHere)
                return
            view.scanStartedHere = false
            view.autoFraming = true
            view.frameAll()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Card {
            objectName: "geoHeader"
            padding: 12
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 8
            Layout.bottomMargin: 4

            RowLayout {
                width: parent.width
                spacing: 14
                Symbol {
                    name: "map.fill"
                    size: 24
                    color: Theme.accent
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Text {
                        objectName: "headerTitle"
                        textFormat: Text.PlainText
                        text: Navigation.moduleTitle(Module.Geo)
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Title3, Font.DemiBold)
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "geoStatus"
                        text: Appearance.shownBody(view.vm.status)
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Spinner {
                    objectName: "geoSpinner"
                    visible: view.vm.isBusy
                    running: view.vm.isBusy
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                }
                GlassButton {
                    objectName: "scanLocations"
                    text: "Scan for locations"
                    symbol: "location.magnifyingglass"
                    prominent: true
                    enabled: !view.vm.isBusy
                    onClicked: view.scan()
                }
            }
        }

        EmptyState {
            objectName: "geoEmpty"
            visible: view.showsEmptyState
            Layout.fillWidth: true
            Layout.fillHeight: true
            symbol: "mappin.slash"
            title: "No location trail found"
            description: (view.vm.scanned === 1 ? "The 1 photo scanned has no GPS coordinates, or it couldn't be read."
                                                : "None of the " + view.vm.scanned + " photos scanned have GPS coordinates, or the photos couldn't be read.")
                         + (Qt.platform.os === "osx" ? " Grant Full Disk Access to reach your Photos library." : "")
        }

        RowLayout {
            objectName: "geoSplit"
            visible: !view.showsEmptyState
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            MapCanvas {
                id: map
                objectName: "geoMap"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 420
                circles: view.circles
                pins: view.markers
                pinDelegate: Item {
                    id: marker
                    property var pin
                    objectName: "placeMarker"
                    width: 26
                    height: 26
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: Theme.systemOrange
                        border.width: 1
                        border.color: Qt.rgba(0, 0, 0, 0.33)
                    }
                    Symbol {
                        anchors.centerIn: parent
                        name: "camera.fill"
                        size: 13
                        color: "white"
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: parent.bottom
                        anchors.topMargin: 2
                        width: markerTitle.implicitWidth + 8
                        height: markerTitle.implicitHeight + 2
                        radius: height / 2
                        color: Qt.rgba(0, 0, 0, 0.55)
                        Text {
                            id: markerTitle
                            textFormat: Text.PlainText
                            objectName: "markerTitle"
                            anchors.centerIn: parent
                            text: marker.pin ? String(marker.pin.count) : ""
                            color: Theme.systemOrange
                            font: Theme.fixedFont(11, Font.DemiBold)
                        }
                    }
                }

                Rectangle {
                    objectName: "mapNote"
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.margins: 8
                    width: Math.min(noteText.implicitWidth + 12, parent.width - 16)
                    height: noteText.implicitHeight + 12
                    // A pill on one line; a rounded box when large text wraps it.
                    radius: Math.min(height / 2, 12)
                    color: Qt.rgba(0.1, 0.1, 0.14, 0.8)
                    Text {
                        id: noteText
                        textFormat: Text.PlainText
                        x: 6
                        y: 6
                        width: parent.width - 12
                        text: Qt.platform.os === "osx" ? "Offline map. Your photo coordinates never leave this Mac." : "Offline map. Your photo coordinates never leave this computer."
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption2)
                        wrapMode: Text.Wrap
                    }
                }
            }

            Rectangle {
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                color: Qt.rgba(1, 1, 1, 0.1)
            }

            ColumnLayout {
                objectName: "placesColumn"
                spacing: 0
                Layout.preferredWidth: 300
                Layout.maximumWidth: 300
                Layout.fillHeight: true

                Text {
                    textFormat: Text.PlainText
                    text: "Top places"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    elide: Text.ElideRight
                    Layout.margins: 10
                    Layout.fillWidth: true
                }
                ListView {
                    id: placeList
                    objectName: "topPlaces"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: view.topPlaces
                    interactive: !Theme.renderMode
                    ScrollBar.vertical: ScrollBar {}
                    delegate: AbstractButton {
                        id: row
                        required property var modelData
                        objectName: "placeRow"
                        width: placeList.width
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        leftPadding: 12
                        rightPadding: 12
                        topPadding: 6
                        bottomPadding: 6
                        onClicked: view.showPlace(modelData)
                        Accessible.name: view.placeText(modelData) + ", " + view.countText(modelData.count)
                        background: Rectangle {
                            radius: Theme.rowRadius
                            color: row.down ? Qt.rgba(1, 1, 1, 0.12) : row.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                            FocusRing {
                                shown: row.visualFocus
                                cornerRadius: parent.radius
                            }
                        }
                        contentItem: RowLayout {
                            spacing: 8
                            Symbol {
                                name: "mappin.circle.fill"
                                size: 18
                                color: Theme.systemOrange
                            }
                            ColumnLayout {
                                spacing: 1
                                Layout.fillWidth: true
                                Text {
                                    textFormat: Text.PlainText
                                    objectName: "placeCoordinates"
                                    text: view.placeText(row.modelData)
                                    color: Theme.textPrimary
                                    font: Theme.font(Appearance.Callout, Font.Normal, Appearance.Monospaced)
                                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                    Layout.fillWidth: true
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    objectName: "placeCount"
                                    text: view.countText(row.modelData.count)
                                    color: Theme.textSecondary
                                    font: Theme.font(Appearance.Caption)
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
