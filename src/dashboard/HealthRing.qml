import QtQuick
import Korvane

// The health score as a ring: a faint track, an arc of score out of 100 starting at twelve
// o'clock, and the number above "of 100".
Item {
    id: ring
    property int score: 100
    readonly property color tint: score >= 85 ? Theme.systemGreen
                                : score >= 70 ? Theme.systemMint
                                : score >= 50 ? Theme.systemOrange : Theme.systemRed
    // A score of 0 still shows a dot.
    property real fraction: Math.max(score, 1) / 100

    // Grows with the text scale, so the score and "of 100" stay inside it.
    implicitWidth: Math.round(84 * Math.max(1, Theme.fontScale))
    implicitHeight: implicitWidth

    Behavior on fraction {
        enabled: !Theme.renderMode
        SpringAnimation { spring: 3; damping: 0.4 }
    }

    ProgressRing {
        objectName: "ringGauge"
        anchors.fill: parent
        // Drawn through a layer, which keeps the ring inside a scrolling parent's clip on the
        // raster renderer; drawn straight, it painted over what sits above the scroll area.
        layer.enabled: true
        lineWidth: 8
        fraction: ring.fraction
        arcColor: ring.tint
    }
    Column {
        anchors.centerIn: parent
        Text {
            textFormat: Text.PlainText
            objectName: "ringScore"
            anchors.horizontalCenter: parent.horizontalCenter
            text: ring.score
            color: Theme.textPrimary
            font: Theme.sizedFont(22, Font.Bold)
        }
        Text {
            textFormat: Text.PlainText
            objectName: "ringCaption"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "of 100"
            color: Theme.textSecondary
            font: Theme.sizedFont(10)
        }
    }
}
