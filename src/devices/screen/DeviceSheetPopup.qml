import QtQuick
import QtQuick.Controls
import Korvane

// A sheet of the device screen, shown while its record is set. The record's identity keys the
// sheet: a new record (even for the same file) builds the sheet afresh. Closing the sheet in
// any way emits dismissed(), after which the owner clears the record.
Popup {
    id: popup

    // The record ({id, ...}) or null.
    property var record: null
    // The sheet's file, built with propertiesOf(record); it ends itself with a close() signal.
    property url source
    property var propertiesOf: record => ({})

    signal dismissed()

    readonly property var key: record ? String(record.id) : null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(Math.max(320, parent ? parent.width - 40 : 800), sheetLoader.item ? sheetLoader.item.implicitWidth : 800)
    height: Math.min(Math.max(240, parent ? parent.height - 40 : 660), sheetLoader.item ? sheetLoader.item.implicitHeight : 660)
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    focus: true

    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.dark ? Qt.rgba(0.1, 0.1, 0.14, 0.98) : "white"
        border.width: Theme.hairline
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    onKeyChanged: {
        if (key === null) {
            close()
            // Later: the sheet may be the one whose signal closed it.
            Qt.callLater(popup.dropSheet)
            return
        }
        sheetLoader.source = source
        sheetLoader.arguments = propertiesOf(record)
        sheetLoader.remake()
        open()
    }
    // Later, for the same reason; not when another record came meanwhile.
    onClosed: {
        const closedKey = key
        Qt.callLater(() => {
            if (popup.key === closedKey)
                popup.dismissed()
        })
    }

    function dropSheet() {
        if (key === null)
            sheetLoader.source = ""
    }

    // The sheet's file is compiled while the window goes on answering (a first open waited for
    // the compiling thread), and its compiled file is kept for the engine's life, as a page's is.
    contentItem: ScreenLoader {
        id: sheetLoader
        objectName: "sheetLoader"
    }

    Connections {
        target: sheetLoader.item
        ignoreUnknownSignals: true
        function onClose() {
            popup.close()
        }
    }
}
