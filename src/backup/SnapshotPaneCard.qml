import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The developer snapshot pane: the archive drive's state, Preview and "Snapshot now" (asked
// first), and the last run's lines.
Card {
    id: card
    required property BackupModel github
    // "Snapshot now" asks first; the page owns the question.
    signal snapshotRequested

    padding: 16
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 8
        Symbol {
            name: "hammer.circle"
            size: 18
            color: Theme.textPrimary
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "Developer snapshot (GitHub)"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            elide: Text.ElideRight
        }
    }

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: Appearance.shownBody(card.github.blurb)
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
    }

    // Said on the pane, not only in the run's folded lines: without the helper neither Preview
    // nor "Snapshot now" can do anything.
    RowLayout {
        width: parent.width
        spacing: 6
        visible: card.github.helperProblem.length > 0
        Symbol {
            name: "exclamationmark.triangle.fill"
            size: 13
            color: Theme.systemOrange
            Layout.alignment: Qt.AlignTop
        }
        Text {
            textFormat: Text.PlainText
            objectName: "helperProblem"
            Layout.fillWidth: true
            text: Appearance.shownBody(card.github.helperProblem)
            color: Theme.systemOrange
            font: Theme.font(Appearance.Caption)
            wrapMode: Text.Wrap
        }
    }

    Flow {
        width: parent.width
        spacing: 20
        StatTile {
            objectName: "driveTile"
            label: "Storage drive"
            value: card.github.isMounted ? "Connected" : "Not connected"
        }
        StatTile {
            objectName: "freeTile"
            label: "free"
            value: card.github.volumeFree === undefined ? "unknown" : Appearance.formatBytes(card.github.volumeFree)
        }
        StatTile {
            objectName: "latestTile"
            label: "latest snapshot"
            value: card.github.latestSnapshot === undefined ? "none" : Appearance.shownText(card.github.latestSnapshot)
        }
        StatTile {
            objectName: "countTile"
            label: "snapshots"
            value: String(card.github.snapshots.length)
        }
        GlassButton {
            objectName: "refreshPane"
            symbol: "arrow.clockwise"
            small: true
            Accessible.name: "Refresh"
            onClicked: card.github.refreshNow()
        }
    }

    RowLayout {
        spacing: 10
        GlassButton {
            objectName: "previewButton"
            text: "Preview"
            symbol: "eye"
            enabled: !card.github.isBusy
            onClicked: card.github.run(false)
        }
        GlassButton {
            objectName: "snapshotButton"
            text: Appearance.shownText(card.github.applyLabel)
            symbol: "play.fill"
            prominent: true
            enabled: !card.github.isBusy && card.github.isMounted
            onClicked: card.snapshotRequested()
        }
        Spinner {
            visible: card.github.isBusy
            running: visible && !Theme.renderMode
            implicitWidth: 18
            implicitHeight: 18
        }
    }

    LogDisclosure {
        width: parent.width
        lines: card.github.log
    }
}
