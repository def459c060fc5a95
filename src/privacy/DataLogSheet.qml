import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The text of one diagnostic report, read off the GUI thread, with "Reveal" and "Done".
Popup {
    id: sheet
    required property PrivacyModel vm
    // The report shown; null while none is.
    property var log: null
    property string text: "Loading…"

    modal: true
    width: Math.min(720, parent ? parent.width - 40 : 720)
    height: Math.min(560, parent ? parent.height - 40 : 560)
    padding: 0

    // The presenter may set the report and open the sheet in either order.
    function load() {
        text = "Loading…"
        if (log)
            vm.readDataLog(log.id)
    }
    onOpened: load()
    onLogChanged: {
        if (opened)
            load()
    }

    Connections {
        target: sheet.vm
        // Only the answer for the report on show: a late read of another one is ignored.
        function onShownDataLogRead(id, text) {
            if (sheet.log && id === sheet.log.id)
                sheet.text = text
        }
    }

    background: Rectangle {
        radius: 16
        color: "#23242e"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 14
            spacing: 10
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    objectName: "sheetTitle"
                    text: sheet.log ? Appearance.shownText(sheet.log.app) : ""
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Text {
                    textFormat: Text.PlainText
                    text: sheet.log ? Appearance.shownText(sheet.log.kind) + " · " + Appearance.shownText(sheet.log.name) : ""
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
            }
            GlassButton {
                objectName: "revealButton"
                text: "Reveal"
                symbol: "folder"
                // By the report's bytes: its path only shows a name that is not text.
                onClicked: {
                    if (sheet.log)
                        DesktopActions.revealFile(sheet.log.url)
                }
            }
            GlassButton {
                objectName: "doneButton"
                text: "Done"
                prominent: true
                onClicked: sheet.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Theme.hairline
            color: Qt.rgba(1, 1, 1, 0.12)
        }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            TextArea {
                objectName: "reportText"
                width: scroll.availableWidth
                text: sheet.text
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                padding: 14
                color: Theme.textPrimary
                selectionColor: Theme.alpha(Theme.accent, 0.4)
                font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
                background: null
            }
        }
    }
}
