import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The Voice Memos recordings on this Mac: play one in place, show it in the file manager,
// or move it to the Trash.
ColumnLayout {
    id: card
    required property PrivacyModel vm
    required property RecordingPlayer player
    property bool showAll: false

    readonly property int limit: showAll ? 500 : 6

    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Symbol {
            name: "waveform"
            size: 16
            color: Theme.accent
        }
        Text {
            textFormat: Text.PlainText
            text: Qt.platform.os === "osx" ? "Recordings on this Mac" : "Recordings on this computer"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            Layout.fillWidth: true
        }
        Text {
            textFormat: Text.PlainText
            text: card.vm.recordingCount
            color: Theme.textSecondary
            font: Theme.sizedFont(13)
        }
    }
    Text {
        textFormat: Text.PlainText
        text: Qt.platform.os === "osx" ? "Voice Memos and audio saved on this Mac. Listen back, then delete what you don't need." : "Voice Memos and audio saved on this computer. Listen back, then delete what you don't need."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Repeater {
        model: card.vm.recordings.slice(0, card.limit)
        Rectangle {
            id: row
            required property var modelData
            readonly property bool playing: card.player.playingKey === modelData.key
            objectName: "recordingRow"
            Layout.fillWidth: true
            implicitHeight: rowContent.implicitHeight + 16
            radius: 10
            color: Qt.rgba(1, 1, 1, playing ? 0.1 : 0.04)

            RowLayout {
                id: rowContent
                x: 8
                y: 8
                width: parent.width - 16
                spacing: 12
                AbstractButton {
                    objectName: "playButton"
                    implicitWidth: 26
                    implicitHeight: 26
                    contentItem: Symbol {
                        name: row.playing ? "stop.circle.fill" : "play.circle.fill"
                        size: 24
                        color: Theme.accent
                    }
                    onClicked: card.player.toggle(row.modelData.url)
                }
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Text {
                        textFormat: Text.PlainText
                        text: Appearance.shownText(row.modelData.name)
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Callout, Font.Medium)
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: Appearance.formatBytes(row.modelData.bytes) + " · " + TrailFormat.shortDateTime(row.modelData.modified)
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption2)
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                GlassButton {
                    objectName: "revealRecordingButton"
                    symbol: "folder"
                    small: true
                    ToolTip.text: DesktopActions.revealInFileManagerLabel
                    ToolTip.visible: hovered
                    onClicked: DesktopActions.revealFile(row.modelData.url)
                }
                GlassButton {
                    objectName: "deleteRecordingButton"
                    symbol: "trash"
                    small: true
                    destructive: true
                    onClicked: {
                        if (row.playing)
                            card.player.stop()
                        card.vm.deleteRecording(row.modelData.id)
                    }
                }
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "playerNotice"
        visible: card.player.notice !== ""
        text: card.player.notice
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    GlassButton {
        visible: card.vm.recordingCount >= 7 && !card.showAll
        text: "Show all " + card.vm.recordingCount
        small: true
        onClicked: card.showAll = true
    }
}
