import QtQuick
import QtQuick.Controls
import Korvane

// How a screen presents one of the local AI sheets: modal, centred over the window. The
// sheet exists only while shown, so each showing appears afresh (and detects if needed).
Popup {
    id: popup

    property Component sheet

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    // Takes the keyboard when it opens, so Escape closes it.
    focus: true

    background: Rectangle {
        radius: Theme.cardRadius
        color: Theme.dark ? Qt.rgba(0.1, 0.1, 0.14, 0.98) : "white"
        border.width: Theme.hairline
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    // Closing the sheet ends its request: nothing is left waiting behind it, and the next
    // request can start.
    onAboutToHide: {
        const shown = sheetLoader.item
        if (shown && shown.vm && shown.vm.isThinking)
            shown.vm.cancel()
    }

    contentItem: Loader {
        id: sheetLoader
        objectName: "sheetLoader"
        active: popup.visible
        sourceComponent: popup.sheet
    }
}
