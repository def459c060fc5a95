import QtQuick
import Korvane

// Step 1: what the app does, as feature rows that slide in one after another.
Item {
    id: page
    property var features: []
    property bool appeared: false

    Column {
        anchors.centerIn: parent
        width: Math.min(620, parent.width)
        spacing: 18
        // Five rows can outgrow a small window; shrink them to fit rather than cut them off.
        scale: implicitHeight > 0 ? Math.min(1, page.height / implicitHeight) : 1

        Column {
            width: parent.width
            spacing: 4
            Text {
                text: qsTr("Everything in one place")
                color: "white"
                font: Theme.sizedFont(32, Font.ExtraBold, Appearance.Rounded)
            }
            Text {
                width: parent.width
                text: qsTr("Everything you need to clean, protect and recover your Mac.")
                color: Qt.rgba(1, 1, 1, 0.75)
                font: Theme.font(Appearance.Title3)
                wrapMode: Text.Wrap
            }
        }
        Column {
            width: parent.width
            spacing: 12
            Repeater {
                model: page.features
                FeatureRow {
                    required property var modelData
                    required index
                    width: parent.width
                    icon: modelData.icon
                    color: modelData.color
                    title: modelData.title
                    desc: modelData.desc
                    appeared: page.appeared
                }
            }
        }
    }
}
