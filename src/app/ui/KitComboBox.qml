import QtQuick
import QtQuick.Controls.Basic
import Korvane

// A drop-down in the kit's dark colours. Every colour role the style draws with is set, so
// the closed box, the pressed box, the list and its highlighted entry all keep light text on
// a dark ground.
ComboBox {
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
}
