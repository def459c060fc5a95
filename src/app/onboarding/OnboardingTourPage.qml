import QtQuick
import QtQuick.Controls.Basic
import Korvane

// Step 1: what the app does, as feature rows that slide in one after another.
Item {
    id: page
    property var features: []
    property bool appeared: false

    // Five rows can outgrow a small window at a large text size: the list then scrolls, its
    // words at the size chosen, rather than shrinking below it. Centred while it fits.
    Flickable {
        id: scroller
        objectName: "tourScroller"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        // The software renderer does not hold the tiles' shapes to the clip: scrolled out of
        // the view they were drawn over the buttons below. One layer holds them in.
        layer.enabled: interactive && GraphicsInfo.api === GraphicsInfo.Software
        ScrollBar.vertical: ScrollBar {
            policy: scroller.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: column
            x: (scroller.width - width) / 2
            y: Math.max(0, (scroller.height - implicitHeight) / 2)
            width: Math.min(620, scroller.width - 24)
            spacing: 18

            Column {
                width: parent.width
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: qsTr("Everything in one place")
                    color: "white"
                    font: Theme.sizedFont(32, Font.ExtraBold, Appearance.Rounded)
                    wrapMode: Text.Wrap
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Qt.platform.os === "osx" ? qsTr("Everything you need to clean, protect and recover your Mac.") : qsTr("Everything you need to clean, protect and recover your computer.")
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
                        width: parent ? parent.width : 0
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
}
