import QtQuick
import Korvane

// Marks a finding that needs review. risk is the finding's raw risk text ("safe" or
// "caution", ScanItem.riskRaw); a safe finding draws nothing and takes no space.
Rectangle {
    id: badge
    property string risk: "safe"
    readonly property bool caution: risk === "caution"

    visible: caution
    implicitWidth: caution ? row.implicitWidth + 12 : 0
    implicitHeight: caution ? row.implicitHeight + 4 : 0
    radius: height / 2
    color: Theme.alpha(Theme.systemOrange, 0.18)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Symbol {
            name: "eye"
            size: label.font.pixelSize + 1
            color: Theme.systemOrange
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            textFormat: Text.PlainText
            text: qsTr("review")
            color: Theme.systemOrange
            font: Theme.font(Appearance.Caption2, Font.DemiBold)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
