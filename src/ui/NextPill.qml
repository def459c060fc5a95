import QtQuick
import Korvane

// The navigation bar's forward face; title and symbol are the flow's.
PillFace {
    symbolGap: 9
    fontSize: 19
    textColor: Qt.rgba(0.03, 0.13, 0.18, 1)
    hPadding: 34
    vPadding: 17
    gradientStart: Theme.signal
    gradientEnd: Qt.rgba(0.3, 0.7, 1.0, 1)
    shadowColor: Theme.alpha(Theme.signal, 0.55)
    shadowRadius: 16
    shadowY: 6
}
