import QtQuick
import QtQuick.Controls.Basic
import Korvane

// A context menu in the kit's dark colours.
Menu {
    id: menu

    palette.window: Theme.dark ? "#262733" : "white"
    palette.windowText: Theme.textPrimary
    palette.light: Theme.alpha(Theme.accent, 0.35)
    palette.midlight: Theme.alpha(Theme.accent, 0.5)
    palette.dark: Theme.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.12)
    palette.mid: Theme.dark ? Qt.rgba(1, 1, 1, 0.15) : Qt.rgba(0, 0, 0, 0.15)
    palette.shadow: "black"

    // The entries read the body style at the chosen text size wherever the menu is opened, and
    // the menu is as wide as its widest entry: the style's menu stays 200 pixels wide and cuts
    // what does not fit.
    font: Theme.font(Appearance.Body)
    readonly property real widestEntry: {
        let widest = 0
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest
    }
    width: Math.max(implicitWidth, widestEntry + leftPadding + rightPadding)

    // Opened from the keyboard (Menu key, Shift+F10): under the focused row, where the
    // pointer would have been for a right click.
    function popupUnder(item) {
        popup(item, 0, item.height)
    }
}
