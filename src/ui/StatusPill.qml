import QtQuick
import Korvane

// A permission's state in a capsule. status is the state's raw name: "granted", "denied"
// or "unknown".
Rectangle {
    id: pill
    property string status: "unknown"

    readonly property color tone: status === "granted" ? Theme.goodGreen : status === "denied" ? Theme.systemOrange : Qt.rgba(1, 1, 1, 0.6)
    readonly property string label: status === "granted" ? qsTr("Granted") : status === "denied" ? qsTr("Not yet") : qsTr("Optional")
    readonly property string symbol: status === "granted" ? "checkmark.circle.fill" : status === "denied" ? "circle" : "questionmark.circle"

    implicitWidth: row.implicitWidth + 18
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.22 * tone.a)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Symbol {
            name: pill.symbol
            size: 11
            color: pill.tone
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: pill.label
            color: pill.tone
            font: Theme.sizedFont(10, Font.Bold)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
