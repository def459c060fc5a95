import QtQuick
import QtQuick.Controls.Basic
import Korvane

// An operation's log folded away under "Details (n)"; nothing at all while it is empty.
// open is this disclosure's own state and survives new lines.
Item {
    id: disclosure
    property var lines: []
    property bool open: false
    readonly property int count: lines ? lines.length : 0

    visible: count > 0
    implicitWidth: 360
    implicitHeight: count > 0 ? column.implicitHeight : 0

    Column {
        id: column
        width: disclosure.width
        spacing: 6

        Item {
            id: label
            width: labelRow.implicitWidth
            height: labelRow.implicitHeight
            Row {
                id: labelRow
                spacing: 5
                Symbol {
                    name: "chevron.right"
                    size: 10
                    rotation: disclosure.open ? 90 : 0
                    color: Theme.textSecondary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Details (%1)").arg(disclosure.count)
                    color: Theme.textSecondary
                    font: Theme.sizedFont(10)
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: disclosure.open = !disclosure.open
            }
        }
        ScrollView {
            id: scroll
            visible: disclosure.open
            width: disclosure.width
            height: 140
            // Long lines wrap (a failure's reason is often at the end of a long path), so
            // the log only ever scrolls down.
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            TextArea {
                objectName: "logText"
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: disclosure.lines ? Appearance.shownLog(disclosure.lines) : ""
                color: Theme.textPrimary
                selectionColor: Theme.alpha(Theme.accent, 0.4)
                font: Theme.sizedFont(10, Font.Normal, Appearance.Monospaced)
                background: null
                padding: 4
            }
        }
    }
}
