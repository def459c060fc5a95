import QtQuick
import Korvane

// The second button face of a permission page.
PillFace {
    fontWeight: Font.DemiBold
    borderColor: Qt.rgba(1, 1, 1, 0.2)
}
