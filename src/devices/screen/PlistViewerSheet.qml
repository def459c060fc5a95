import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// One property list as indented plain text, decoded off the GUI thread; "Copy" puts the
// text as shown on the clipboard, "Done" emits close().
Item {
    id: sheet

    required property plistItem item
    signal close()

    implicitWidth: 640
    implicitHeight: 640

    PlistViewer {
        id: viewer
    }
    Component.onCompleted: viewer.load(sheet.item.data)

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
                text: sheet.item.name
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
                onClicked: viewer.copy()
            }
            GlassButton {
                objectName: "doneButton"
                text: "Done"
                onClicked: sheet.close()
            }
        }

        Flickable {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: plist.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            TextEdit {
                id: plist
                objectName: "plistText"
                width: scroller.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: viewer.text
                font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
                color: Theme.textPrimary
                selectionColor: Theme.alpha(Theme.accent, 0.45)
            }
        }
    }
}
