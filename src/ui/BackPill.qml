import QtQuick
import Korvane

// The navigation bar's back face: a chevron, then "Back".
PillFace {
    text: qsTr("Back")
    symbol: "chevron.left"
    symbolFirst: true
    fontWeight: Font.DemiBold
    hPadding: 24
    vPadding: 15
    borderColor: Qt.rgba(1, 1, 1, 0.18)
}
