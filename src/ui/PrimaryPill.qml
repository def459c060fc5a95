import QtQuick
import Korvane

// The main button face of a permission page.
PillFace {
    property color tint: Theme.signal
    fontWeight: Font.Bold
    gradientStart: tint
    gradientEnd: Theme.shade(tint, 0.3)
    shadowColor: Theme.alpha(tint, 0.55)
}
