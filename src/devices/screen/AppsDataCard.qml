import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// "Apps & their data": the apps whose data the open backup holds (known apps first), each
// with a deep scan that gathers its photos, GIFs and videos into the gallery, and the
// extraction of all its files into a folder the user picks, shown in the file manager after.
// The card keeps no state but the app its folder panel is open for; the model reports every
// outcome in its status line.
Card {
    id: card

    required property DeviceModel vm
    required property DevicesScreen screen

    readonly property int rowCap: 80
    readonly property var entries: vm.appEntries
    readonly property color knownTint: Qt.rgba(1.0, 0.45, 0.68, 1)

    // The app the folder panel is open for.
    property var extracting: null

    function chooseFolder(app) {
        card.extracting = app
        extractDialog.title = "Choose where to save all of " + Appearance.shownText(app.name) + "'s data."
        extractDialog.currentFolder = card.screen.downloadsFolder()
        extractDialog.open()
    }

    padding: 16
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 8
        Symbol {
            name: "square.grid.2x2.fill"
            size: Theme.font(Appearance.Headline).pixelSize + 2
            color: Theme.accent
        }
        Text {
            objectName: "appsDataTitle"
            text: "Apps & their data · " + card.entries.length
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Headline)
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    Text {
        width: parent.width
        text: "Deep-scan any app below to gather its photos, GIFs and videos. Known apps (Snapchat, Instagram, Reddit, Facebook, X, and more) are listed first. (“Deep scan everything” is up top.)"
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
    Repeater {
        model: card.entries.slice(0, card.rowCap)
        delegate: RowLayout {
            id: appRow
            required property var modelData
            readonly property string note: Appearance.shownBody(card.vm.viewabilityNote(modelData.domain))
            objectName: "appDataRow"
            width: parent ? parent.width : 0
            spacing: 10
            Symbol {
                objectName: "appDataIcon"
                name: appRow.modelData.known ? "app.badge.checkmark.fill" : "app.fill"
                color: appRow.modelData.known ? card.knownTint : Theme.textSecondary
                size: Theme.font(Appearance.Callout).pixelSize + 5
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Layout.topMargin: 2
                Layout.bottomMargin: 2
                Text {
                    objectName: "appDataName"
                    text: Appearance.shownText(appRow.modelData.name)
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Callout, Font.Medium)
                    color: Theme.textPrimary
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "appDataDetail"
                    text: appRow.note.length > 0 ? appRow.note : Appearance.shownBody(appRow.modelData.files) + (appRow.modelData.files === 1 ? " file" : " files")
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Caption2)
                    color: appRow.note.length > 0 ? Theme.systemOrange : Theme.textSecondary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            GlassButton {
                objectName: "deepScanApp"
                small: true
                prominent: true
                symbol: "sparkle.magnifyingglass"
                text: "Deep scan"
                enabled: !card.vm.isLoadingPhotos && !card.vm.isLoadingMedia
                onClicked: card.vm.startDeepScan(appRow.modelData.domain, appRow.modelData.name)
            }
            GlassButton {
                objectName: "extractApp"
                small: true
                symbol: "square.and.arrow.down"
                enabled: !card.vm.isWorking
                ToolTip.visible: hovered || visualFocus
                ToolTip.delay: 500
                ToolTip.text: "Extract all " + Appearance.shownText(appRow.modelData.name) + " data"
                Accessible.name: ToolTip.text
                onClicked: card.chooseFolder(appRow.modelData)
            }
        }
    }
    Text {
        objectName: "appsDataCapped"
        visible: card.entries.length > card.rowCap
        width: parent.width
        text: "Showing the first " + card.rowCap + " of " + Appearance.counted(card.entries.length, "app") + "."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption2)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }

    FileChooser {
        id: extractDialog
        objectName: "extractDialog"
        // Named for the app when it is opened.
        title: "Choose where to save the app's data."
        mode: FileChooser.Folder
        acceptLabel: "Extract here"
        onAccepted: {
            const app = card.extracting
            card.extracting = null
            if (app)
                card.screen.extractApp(app.domain, app.name, chosenUrl)
        }
        onRejected: card.extracting = null
    }
}
