import QtQuick
import QtQuick.Controls.Basic
import Korvane

// One entry of a kit drop-down's list, drawn in the kit's colours rather than the style's
// palette: the list lives in the window's overlay, where the drop-down's own palette does not
// reach, so the style would paint a white ground under light text.
ItemDelegate {
    id: entry
    hoverEnabled: true
    background: Rectangle {
        color: entry.highlighted ? Theme.alpha(Theme.accent, 0.45)
                                 : entry.hovered ? Theme.alpha(Theme.textPrimary, 0.08) : "transparent"
    }
}
