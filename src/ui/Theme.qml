pragma Singleton
import QtQuick
import Korvane

// The kit's live look: text scale and accent from the settings, the render flag, and the
// colours, radii, spacing and fonts every screen takes from here.
QtObject {
    // Set by the screen renderer: live-only effects give way to still equivalents, and the
    // images use the "signal" accent at text scale 1.0 whatever the settings say.
    property bool renderMode: false
    // The windows always ask for the dark scheme; the light variants stay for renderers.
    property bool dark: true

    readonly property real fontScale: renderMode ? 1.0 : Appearance.textScaleFactor(AppSettings.textScale)
    readonly property color accent: renderMode ? signal : Appearance.accentColor(AppSettings.accent)
    // The first palette entry: the onboarding's own colour and the backgrounds' cyan.
    readonly property color signal: Appearance.accentColor("signal")

    readonly property string iconFamily: Appearance.iconFontFamily
    readonly property string monospaceFamily: Appearance.monospaceFamily

    // The platform's system colours (dark variants).
    readonly property color systemRed: "#ff453a"
    readonly property color systemOrange: "#ff9f0a"
    readonly property color systemGreen: "#30d158"
    readonly property color systemMint: "#63e6e2"
    readonly property color goodGreen: Qt.rgba(0.3, 0.82, 0.55, 1)
    readonly property color headerTint: Qt.rgba(0.45, 0.5, 0.95, 1)

    readonly property color textPrimary: dark ? "#f2f3f7" : "#1c1c1e"
    readonly property color textSecondary: dark ? Qt.rgba(0.92, 0.92, 0.96, 0.6) : Qt.rgba(0.24, 0.24, 0.26, 0.6)
    readonly property color textTertiary: dark ? Qt.rgba(0.92, 0.92, 0.96, 0.3) : Qt.rgba(0.24, 0.24, 0.26, 0.3)
    // The faintest of the four content fills.
    readonly property color quaternaryFill: dark ? Qt.rgba(0.46, 0.46, 0.5, 0.18) : Qt.rgba(0.45, 0.45, 0.5, 0.08)

    readonly property real cardRadius: 20
    readonly property real headerRadius: 24
    readonly property real rowRadius: 8
    readonly property real hairline: 0.75
    readonly property real pagePadding: 20
    readonly property real spacing: 12

    // A text style's font at the current text scale; weight and design may be left out.
    function font(style, weight, design) {
        return Appearance.font(style, fontScale, weight === undefined ? -1 : weight, design === undefined ? Appearance.Default : design);
    }
    // The system font at a size of the caller's own, multiplied by the text scale like the
    // text styles (rounded half away from zero).
    function sizedFont(pixelSize, weight, design) {
        return fixedFont(Math.round(pixelSize * fontScale), weight, design)
    }
    // The smallest size a text that shrinks to fit its room may take: floor at the standard
    // text size; at a larger one never below its font's standard size, so choosing larger
    // text never draws it smaller.
    function smallestFit(pixelSize, floor) {
        return fontScale > 1 ? Math.max(floor, Math.round(pixelSize / fontScale)) : floor
    }
    // A fixed-size system font that ignores the text scale.
    function fixedFont(pixelSize, weight, design) {
        return Qt.font({
                "pixelSize": pixelSize,
                "weight": weight === undefined ? Font.Normal : weight,
                "family": design === Appearance.Monospaced ? monospaceFamily : Qt.application.font.family
            });
    }
    // Return, Enter and Space press the focused control, as the platform's buttons do.
    function isActivationKey(key) {
        return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Space
    }

    // A key handler's shared step: runs press and takes the key when it is one of those,
    // pressed alone (Shift+Return and the like are shortcuts, not a press).
    function pressOnActivationKey(event, press) {
        if (!isActivationKey(event.key) || (event.modifiers & ~Qt.KeypadModifier) !== Qt.NoModifier)
            return
        event.accepted = true
        press()
    }

    // The keys that open a context menu from the keyboard: the Menu key and Shift+F10.
    function isContextMenuKey(event) {
        return event.key === Qt.Key_Menu
                || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))
    }
    // A key handler's shared step: runs open and takes the key when it is one of those.
    function openMenuOnContextKey(event, open) {
        if (!isContextMenuKey(event))
            return
        event.accepted = true
        open()
    }
    // Scrolls the nearest flickable that holds item just enough to show it whole: a list
    // keeps rows off screen, and the keyboard may move onto one of them.
    function reveal(item) {
        for (let p = item.parent; p; p = p.parent) {
            if (p.contentItem === undefined || p.contentY === undefined || p.flicking === undefined)
                continue
            const top = item.mapToItem(p.contentItem, 0, 0).y
            const bottom = top + item.height
            if (top < p.contentY)
                p.contentY = top
            else if (bottom > p.contentY + p.height)
                p.contentY = Math.min(top, bottom - p.height)
            return
        }
    }

    // Scrolls every flickable that holds item, innermost first, just enough to show it whole
    // (a row of a list that sits in a scrolling page needs both). A flickable the item is
    // taller than is left as it is: showing its top would hide the part being worked in.
    function revealEverywhere(item) {
        for (let p = item.parent; p; p = p.parent) {
            if (p.contentItem === undefined || p.contentY === undefined || p.flicking === undefined)
                continue
            if (item.height > p.height || p.height <= 0)
                continue
            const top = item.mapToItem(p.contentItem, 0, 0).y
            const bottom = top + item.height
            if (top < p.contentY)
                p.contentY = top
            else if (bottom > p.contentY + p.height)
                p.contentY = bottom - p.height
        }
    }

    // The scale at which a column centred in room fits it whole, when something at its top
    // (a badge's glow) reaches overhang past the column's top: 1 when it fits as it is.
    function fitScale(room, height, overhang) {
        const needed = height + 2 * Math.max(0, overhang)
        return needed > 0 ? Math.min(1, room / needed) : 1
    }

    function alpha(c, a) {
        return Qt.rgba(c.r, c.g, c.b, a);
    }
    // c mixed with black by fraction, perceptually: the far end of tinted gradients.
    function shade(c, fraction) {
        return Appearance.shade(c, fraction);
    }
}
