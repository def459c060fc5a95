import QtQuick
import QtQuick.Controls.Basic
import Korvane

// A drop-down in the kit's dark colours. Every colour role the style draws the closed box
// with is set; the open list and its entries are the kit's own, so the list, its highlighted
// entry and the current one all keep light text on a dark ground.
ComboBox {
    id: control

    palette.button: Theme.alpha(Theme.textPrimary, 0.1)
    palette.buttonText: Theme.textPrimary
    palette.mid: Theme.alpha(Theme.textPrimary, 0.18)
    palette.midlight: Theme.alpha(Theme.accent, 0.5)
    palette.light: Theme.alpha(Theme.accent, 0.35)
    palette.dark: Theme.textPrimary
    palette.window: Theme.dark ? "#262733" : "white"
    palette.windowText: Theme.textPrimary
    palette.base: Theme.dark ? "#262733" : "white"
    palette.text: Theme.textPrimary
    palette.highlight: Theme.alpha(Theme.accent, 0.55)
    palette.highlightedText: Theme.textPrimary
    palette.brightText: Theme.textPrimary

    FocusRing {
        shown: control.visualFocus
        cornerRadius: 3
    }

    delegate: KitComboEntry {
        required property var modelData
        required property int index
        width: ListView.view ? ListView.view.width : control.width
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            textFormat: Text.PlainText
            text: typeof modelData === "object" && control.textRole ? modelData[control.textRole]
                                                                     : modelData
            color: Theme.textPrimary
            font: control.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    popup: Popup {
        y: control.height
        width: control.width
        implicitHeight: contentItem.implicitHeight + 2
        padding: 1

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
        }
        background: Rectangle {
            color: Theme.dark ? "#262733" : "white"
            border.width: 1
            border.color: Theme.alpha(Theme.textPrimary, 0.18)
            radius: 6
        }
    }
}
