import QtQuick
import Korvane

// The sidebar's live health card: the ring with the score, "Mac Health" ("Computer Health" off
// macOS) and its label.
Rectangle {
    id: card

    property int score: 100
    // False until the first real sample: no score is shown for what was never measured.
    property bool measured: true
    readonly property color scoreColor: measured ? Appearance.scoreColor(score) : Theme.textSecondary
    readonly property string label: !measured ? "Not measured yet"
                                  : score >= 85 ? "Excellent"
                                  : score >= 70 ? "Good"
                                  : score >= 50 ? "Fair" : "Needs care"

    implicitHeight: content.implicitHeight + 20
    radius: 14
    color: Qt.rgba(1, 1, 1, 0.05)

    Row {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 10
        spacing: 11

        Item {
            id: ring
            objectName: "healthRing"
            // The ring grows with the text scale, so the score keeps its room inside it.
            width: 42 * Theme.fontScale
            height: width
            anchors.verticalCenter: parent.verticalCenter
            // The arc never vanishes: a score of 0 still shows 1 % of the circle.
            readonly property real fraction: Math.max(card.score, 1) / 100

            ProgressRing {
                objectName: "ringGauge"
                anchors.fill: parent
                lineWidth: 5 * Theme.fontScale
                trackColor: Qt.rgba(1, 1, 1, 0.14)
                fraction: ring.fraction
                arcColor: card.measured ? card.scoreColor : "transparent"
            }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                // Debian's fonts run wide, so "100" shrinks to stay inside the ring.
                width: 26 * Theme.fontScale
                horizontalAlignment: Text.AlignHCenter
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Theme.smallestFit(font.pixelSize, 10)
                text: card.measured ? card.score : "–"
                color: card.measured ? Theme.textPrimary : Theme.textSecondary
                font: Theme.sizedFont(15, Font.Black)
            }
        }

        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1
            Text {
                textFormat: Text.PlainText
                text: Qt.platform.os === "osx" ? "Mac Health" : "Computer Health"
                color: Theme.textPrimary
                font: Theme.sizedFont(13, Font.DemiBold)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "healthLabel"
                text: card.label
                color: card.scoreColor
                font: Theme.font(Appearance.Caption, Font.Medium)
            }
        }
    }
}
