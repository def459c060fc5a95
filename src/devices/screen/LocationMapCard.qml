import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The geotagged photos of an open backup on the offline map: a pin for each usable row of
// the location result (the 400 newest shown; the count and the starting region cover all).
// A tapped pin asks for its photo with photoRequested(name); the owner fetches it from the
// device model and answers with showPhoto(name, data, found), and the card then shows it in
// its preview sheet (previewComponent, given the item {id, data, name} and closing through
// its close() signal).
Card {
    id: card

    property queryResult result
    // The preview sheet's content: a component with `property var item` and a close()
    // signal. Without one the sheet shows the photo's name.
    property Component previewComponent
    // The item in the preview sheet ({id, data, name}); null while none is shown.
    property var preview: null
    // From a pin tap until its photo fetch has answered.
    property bool loadingPin: false

    signal photoRequested(string name)

    function tapPin(label) {
        loadingPin = true
        photoRequested(label)
    }
    // The backup the pins came from went: no preview, no fetch waited for.
    function forget() {
        preview = null
        loadingPin = false
    }
    // The answer to photoRequested: the photo's bytes, or found false when the backup
    // doesn't hold it.
    function showPhoto(name, data, found) {
        preview = {
            "id": Qt.md5(name + Date.now() + Math.random()),
            "data": found ? data : new ArrayBuffer(0),
            "name": Appearance.shownText(name) + (found ? "" : " (original not found in backup, may be in iCloud)")
        }
        loadingPin = false
    }

    padding: 16
    spacing: 8

    // The sheet follows its item.
    onPreviewChanged: preview !== null ? previewSheet.open() : previewSheet.close()

    LocationMapData {
        id: data
        result: card.result
    }

    RowLayout {
        width: parent.width
        spacing: 8
        Symbol {
            name: "map.fill"
            size: Theme.font(Appearance.Headline).pixelSize + 2
        }
        Text {
            textFormat: Text.PlainText
            objectName: "mapTitle"
            text: "Photo locations · " + data.count + " mapped"
            font: Theme.font(Appearance.Headline)
            color: Theme.textPrimary
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Spinner {
            objectName: "pinSpinner"
            visible: card.loadingPin
            running: card.loadingPin
            implicitWidth: 16
            implicitHeight: 16
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: "noCoordinates"
        visible: data.count === 0
        text: "No coordinates to map."
        font: Theme.font(Appearance.Body)
        color: Theme.textSecondary
    }

    MapCanvas {
        id: map
        objectName: "locationMap"
        visible: data.count > 0
        width: parent.width
        height: 340
        radius: 12
        pins: data.pins
        pinDelegate: AbstractButton {
            id: pinButton
            property var pin
            objectName: "pin:" + (pin ? pin.id : "")
            implicitWidth: 26
            implicitHeight: 26
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            onClicked: card.tapPin(pin.label)
            ToolTip.visible: hovered && !!pin
            ToolTip.text: pin ? pin.shownLabel : ""
            Accessible.name: pin ? pin.shownLabel : ""
            background: Rectangle {
                radius: width / 2
                color: Qt.rgba(0.35, 0.82, 0.55, 1)
                // A thin dark rim stands in for the pin's faint shadow.
                border.width: 1
                border.color: Qt.rgba(0, 0, 0, 0.33)
            }
            contentItem: Symbol {
                name: "mappin.circle.fill"
                size: 20
                color: "white"
            }
        }
        Component.onCompleted: card.showStart()
    }

    Text {
        textFormat: Text.PlainText
        objectName: "mapCaption"
        visible: data.count > 0
        width: parent.width
        text: "A pin for each photo's GPS location. Tap a pin to open the photo." + (data.count > 400 ? " Showing the 400 most recent." : "")
        font: Theme.font(Appearance.Caption2)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }

    function showStart() {
        const r = data.region
        map.showRegion(r.latitude, r.longitude, r.latitudeSpan, r.longitudeSpan)
    }
    Connections {
        target: data
        function onChanged() { card.showStart() }
    }

    Popup {
        id: previewSheet
        objectName: "previewSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: if (card.preview !== null) card.preview = null
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.45)
        }
        background: Rectangle {
            radius: Theme.cardRadius
            color: Qt.rgba(0.1, 0.1, 0.14, 0.98)
            border.width: Theme.hairline
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        contentItem: Loader {
            id: previewLoader
            active: previewSheet.visible
            sourceComponent: card.previewComponent ? card.previewComponent : namedPreview
            onLoaded: item.item = Qt.binding(() => card.preview)
            Connections {
                target: previewLoader.item
                ignoreUnknownSignals: true
                function onClose() { card.preview = null }
            }
        }
    }
    Component {
        id: namedPreview
        ColumnLayout {
            property var item
            signal close()
            spacing: 12
            Text {
                objectName: "previewName"
                text: item ? Appearance.shownText(item.name) : ""
                textFormat: Text.PlainText
                font: Theme.font(Appearance.Headline)
                color: Theme.textPrimary
                Layout.margins: 16
                Layout.maximumWidth: 520
                wrapMode: Text.Wrap
            }
            GlassButton {
                text: "Done"
                Layout.alignment: Qt.AlignRight
                Layout.margins: 16
                onClicked: parent.close()
            }
        }
    }
}
