import QtQuick
import Korvane

// The button face of the granted view: "Continue" and a chevron on green.
PillFace {
    text: qsTr("Continue")
    symbol: "chevron.right"
    hPadding: 34
    gradientStart: Theme.goodGreen
    gradientEnd: Theme.shade(Theme.goodGreen, 0.28)
    shadowColor: Theme.alpha(Theme.goodGreen, 0.5)
}
