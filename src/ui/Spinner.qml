import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The kit's busy spinner. The style draws its dots in the palette's dark colour, unseen on our
// dark cards, inside a padding that leaves them a few pixels wide.
BusyIndicator {
    palette.dark: Theme.textSecondary
    padding: 0
}
