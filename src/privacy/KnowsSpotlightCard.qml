import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The Spotlight index state, and what Spotlight has stored about one chosen file.
ColumnLayout {
    id: card
    required property KnowsModel vm

    spacing: 10

    KnowsSectionHeader {
        Layout.fillWidth: true
        symbol: "magnifyingglass.circle.fill"
        title: "Spotlight"
        GlassButton {
            objectName: "inspectButton"
            text: "Inspect a file"
            symbol: "doc.text.magnifyingglass"
            prominent: true
            small: true
            onClicked: openDialog.open()
        }
    }
    Text {
        textFormat: Text.PlainText
        text: "Spotlight indexes your files' names, contents and metadata, including where each file came from, when you last opened it, and how many times."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    TextEdit {
        visible: card.vm.spotlightStatus.length > 0
        text: Appearance.shownBody(card.vm.spotlightStatus)
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        color: Theme.textSecondary
        selectionColor: Theme.alpha(Theme.accent, 0.4)
        font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
        Layout.fillWidth: true
    }
    Rectangle {
        visible: card.vm.inspectPath.length > 0
        Layout.fillWidth: true
        implicitHeight: Theme.hairline
        color: Qt.rgba(1, 1, 1, 0.12)
    }
    Text {
        textFormat: Text.PlainText
        objectName: "inspectHeading"
        visible: card.vm.inspectPath.length > 0
        text: "What Spotlight has stored about " + TrailFormat.fileName(Appearance.shownText(card.vm.inspectPath))
        color: Theme.textPrimary
        font: Theme.font(Appearance.Callout, Font.DemiBold)
        elide: Text.ElideMiddle
        Layout.fillWidth: true
    }
    Repeater {
        model: card.vm.inspectPath.length > 0 ? card.vm.inspectFields : []
        RowLayout {
            required property var modelData
            Layout.fillWidth: true
            spacing: 10
            Text {
                textFormat: Text.PlainText
                text: Appearance.shownText(modelData.key)
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption, Font.Medium)
                elide: Text.ElideRight
                Layout.preferredWidth: 130
                Layout.maximumWidth: 130
                Layout.alignment: Qt.AlignTop
            }
            TextEdit {
                text: Appearance.shownBody(modelData.value)
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.textPrimary
                selectionColor: Theme.alpha(Theme.accent, 0.4)
                font: Theme.font(Appearance.Caption)
                Layout.fillWidth: true
            }
        }
    }

    FileChooser {
        id: openDialog
        objectName: "inspectDialog"
        mode: FileChooser.File
        title: "Inspect a file"
        acceptLabel: "Inspect"
        onAccepted: {
            const path = TrailFormat.localPath(chosenUrl)
            if (path.length > 0)
                card.vm.startInspect(path)
        }
    }
}
