import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The files an app search (such as the voicemail recordings) or a deep scan gathered besides
// pictures: name, kind and size, each opened in the system's default app through a private
// copy, or saved as a copy where the user chooses. A copy never replaces a file and is never
// written into the backup; a failure raises the screen's alert.
Card {
    id: card

    required property DeviceModel vm
    required property var page

    readonly property int rowCap: 200
    readonly property var files: vm.otherMedia
    readonly property bool loading: vm.isLoadingMedia && vm.mediaRequested
    // What a row that is about to go shows meanwhile.
    readonly property var noFile: ({ "name": "", "kind": "", "bytes": 0 })
    // The file the save panel is open for.
    property var saving: null
    // The last save, said under the list.
    property string savedNote: ""

    function symbolOf(kind) {
        if (kind === "Audio")
            return "waveform"
        if (kind === "Video")
            return "film"
        if (kind === "Document")
            return "doc.text"
        return "doc"
    }
    function chooseTarget(file) {
        card.saving = file
        card.savedNote = ""
        const name = media.copyName(file.name)
        // A name typed without an ending keeps the copy's kind.
        const dot = name.lastIndexOf(".")
        saveDialog.defaultSuffix = dot > 0 ? name.slice(dot + 1) : ""
        saveDialog.fileName = name
        saveDialog.open()
    }

    GatheredMedia {
        id: media
        vm: card.vm
        onSaved: path => card.savedNote = "Saved a copy as " + Appearance.shownBody(path) + "."
        onFailed: (saving, message) => {
            if (saving)
                card.page.saveFailed(message)
            else
                card.page.artifactError = Appearance.shownBody(message)
        }
    }

    padding: 16
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 8
        Symbol {
            name: "tray.full"
            size: Theme.font(Appearance.Headline).pixelSize + 2
            color: Theme.accent
        }
        Text {
            objectName: "mediaTitle"
            text: Appearance.shownText(card.vm.mediaTitle) + (card.loading ? "" : " · " + card.files.length)
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Headline)
            color: Theme.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
        Spinner {
            objectName: "mediaSpinner"
            visible: card.loading || media.busy
            running: visible
            implicitWidth: 16
            implicitHeight: 16
        }
    }
    Text {
        width: parent.width
        text: card.loading ? "Looking through the backup…"
            : card.files.length === 0 ? "No media files were found."
            : "Sound, video and documents found in the app's files. Open one to play or read it, or save a copy. The backup itself is never changed."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
    // By count, so a list that changes keeps its rows and updates them in place; each row is
    // made in the background, a few between frames, so a list of a couple of hundred files
    // never holds the window while it is built.
    Repeater {
        model: card.loading ? 0 : Math.min(card.files.length, card.rowCap)
        delegate: Loader {
            id: rowSlot
            required property int index
            // None past the list's end, only while a shorter list replaces this one: that
            // row is about to go.
            readonly property var file: card.files[index] ?? null
            width: parent ? parent.width : 0
            asynchronous: true
            active: file !== null
            sourceComponent: RowLayout {
                id: fileRow
                readonly property var file: rowSlot.file ?? card.noFile
                objectName: "mediaRow"
                width: rowSlot.width
                spacing: 10
                Symbol {
                    name: card.symbolOf(fileRow.file.kind)
                    color: Theme.textSecondary
                    size: Theme.font(Appearance.Callout).pixelSize + 3
                    Layout.preferredWidth: Theme.font(Appearance.Callout).pixelSize + 8
                }
                ColumnLayout {
                    spacing: 1
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    Layout.bottomMargin: 2
                    Text {
                        objectName: "mediaName"
                        text: Appearance.shownText(fileRow.file.name)
                        textFormat: Text.PlainText
                        font: Theme.font(Appearance.Callout, Font.Medium)
                        color: Theme.textPrimary
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "mediaDetail"
                        text: Appearance.shownText(fileRow.file.kind) + " · " + Appearance.formatBytes(fileRow.file.bytes)
                        textFormat: Text.PlainText
                        font: Theme.font(Appearance.Caption2)
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }
                }
                GlassButton {
                    objectName: "openMedia"
                    visible: media.canOpen(fileRow.file.kind)
                    small: true
                    symbol: "arrow.up.forward.app"
                    text: "Open"
                    onClicked: media.open(fileRow.file)
                }
                GlassButton {
                    objectName: "saveMedia"
                    small: true
                    symbol: "square.and.arrow.down"
                    text: "Save…"
                    onClicked: card.chooseTarget(fileRow.file)
                }
            }
        }
    }
    Text {
        objectName: "mediaCapped"
        visible: !card.loading && card.files.length > card.rowCap
        width: parent.width
        text: "Showing the first " + card.rowCap + " of " + Appearance.counted(card.files.length, "file") + "."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption2)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "mediaLimit"
        visible: !card.loading && card.files.length >= media.listLimit
        width: parent.width
        text: "A search keeps at most " + media.listLimit.toLocaleString(Qt.locale(), "f", 0) + " files, so the app may hold more than are listed."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption2)
        color: Theme.systemOrange
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "mediaSaved"
        visible: text.length > 0
        width: parent.width
        text: card.savedNote
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }

    FileChooser {
        id: saveDialog
        objectName: "mediaSaveDialog"
        mode: FileChooser.Save
        title: "Save a copy"
        acceptLabel: "Save"
        onAccepted: {
            const file = card.saving
            card.saving = null
            if (file)
                media.save(file, chosenUrl)
        }
        onRejected: card.saving = null
    }
}
