import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// One property list as indented plain text, decoded off the GUI thread and listed line by
// line (a long text file's first screenful first); "Copy" puts the whole text on the
// clipboard, "Done" emits close().
Item {
    id: sheet

    required property plistItem item
    signal close()

    implicitWidth: 640
    implicitHeight: 640

    PlistViewer {
        id: viewer
    }
    // The item itself: its bytes reach the viewer without passing through QML.
    Component.onCompleted: viewer.load(sheet.item)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Symbol {
                name: "list.bullet.indent"
                size: 16
            }
            Text {
                objectName: "sheetTitle"
                text: Appearance.shownText(sheet.item.name)
                textFormat: Text.PlainText
                font: Theme.font(Appearance.Headline)
                color: Theme.textPrimary
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "copyButton"
                small: true
                text: "Copy"
                symbol: "doc.on.doc"
                enabled: viewer.complete
                onClicked: viewer.copy()
            }
            GlassButton {
                objectName: "doneButton"
                text: "Done"
                onClicked: sheet.close()
            }
        }

        // One row per line, each cut to what it can show ("Copy" takes the whole text).
        ListView {
            id: lines
            objectName: "plistLines"
            Layout.fillWidth: true
            Layout.fillHeight: true
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            model: viewer
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: TextEdit {
                required property string line
                objectName: "plistLine"
                width: lines.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: Appearance.shownBody(line)
                font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
                color: Theme.textPrimary
                selectionColor: Theme.alpha(Theme.accent, 0.45)
            }
        }
    }
}
