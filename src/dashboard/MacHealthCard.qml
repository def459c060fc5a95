import QtQuick
import Korvane

// The Mac's condition from the latest sample: the score ring, a verdict, the advice lines,
// freeing memory and the tune-up list, and the live tiles.
Card {
    id: card
    required property AppModel model
    readonly property var snapshot: model.stats.snapshot
    readonly property int score: snapshot.healthScore

    objectName: "macHealthCard"
    cachesBackground: true
    padding: 18
    spacing: 14

    Item {
        width: parent.width
        height: Math.max(ring.height, verdict.implicitHeight, actions.implicitHeight)

        HealthRing {
            id: ring
            score: card.score
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            id: verdict
            anchors.left: ring.right
            anchors.leftMargin: 20
            anchors.right: actions.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            // Wraps in the room the actions leave, never running under them.
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: Qt.platform.os === "osx" ? "Mac health" : "Computer health"
                color: Theme.textPrimary
                font: Theme.font(Appearance.Headline)
                wrapMode: Text.WordWrap
            }
            Text {
                textFormat: Text.PlainText
                objectName: "verdict"
                width: parent.width
                text: card.score >= 85 ? "Excellent" : card.score >= 70 ? "Good" : card.score >= 50 ? "Fair" : "Needs attention"
                color: ring.tint
                font: Theme.font(Appearance.Title3, Font.DemiBold)
                wrapMode: Text.WordWrap
            }
            Text {
                textFormat: Text.PlainText
                objectName: "notes"
                width: parent.width
                visible: card.snapshot.notes.length > 0
                text: Appearance.shownBody(card.snapshot.notes.join(" · "))
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                // Every line of advice, however many the machine's state gives: the card grows.
                wrapMode: Text.WordWrap
            }
            Text {
                textFormat: Text.PlainText
                objectName: "purgeStatus"
                width: parent.width
                visible: card.model.stats.purgeStatus.length > 0
                text: Appearance.shownBody(card.model.stats.purgeStatus)
                color: Theme.textTertiary
                font: Theme.font(Appearance.Caption2)
                wrapMode: Text.WordWrap
            }
        }
        Column {
            id: actions
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            GlassButton {
                objectName: "freeMemory"
                anchors.horizontalCenter: parent.horizontalCenter
                small: true
                symbol: "memorychip"
                text: card.model.stats.isPurging ? "Freeing…" : "Free memory"
                enabled: !card.model.stats.isPurging
                onClicked: card.model.stats.startPurge()
            }
            GlassButton {
                objectName: "tuneUp"
                anchors.horizontalCenter: parent.horizontalCenter
                small: true
                symbol: "bolt.badge.clock"
                text: "Tune-up"
                onClicked: Qt.callLater(card.model.open, Module.TuneUp)
            }
        }
    }
    StatTiles {
        width: parent.width
        snapshot: card.snapshot
    }
}
