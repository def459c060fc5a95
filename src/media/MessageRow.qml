import QtQuick
import QtQuick.Layouts
import Korvane

// One message of a thread: the owner's on the right, others' on the left with the sender,
// pictures above the text bubble, other files as chips below it, then the badges and time.
// A long message shows its start (the model cuts it) and offers the whole for copying.
Item {
    id: row
    objectName: "messageRow"
    required property int index
    required property string text
    required property bool textCut
    required property bool fromMe
    required property string sender
    required property string timeText
    required property var pictures
    required property var files
    required property string state
    readonly property bool deleted: state === "deleted"
    readonly property color toolColor: Qt.rgba(0.3, 0.68, 1.0, 1)
    readonly property real columnWidth: Math.max(80, width - 40)

    // The whole of a cut message was asked for.
    signal copyWhole()

    implicitHeight: column.implicitHeight + 8

    Column {
        id: column
        width: row.columnWidth
        x: row.fromMe ? row.width - width : 0
        spacing: 4

        Text {
            textFormat: Text.PlainText
            visible: !row.fromMe
            text: Appearance.shownText(row.sender)
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption2, Font.DemiBold)
            anchors.right: row.fromMe ? parent.right : undefined
            width: Math.min(implicitWidth, row.columnWidth)
            elide: Text.ElideRight
        }
        Repeater {
            model: row.pictures
            delegate: MessageImage {
                required property string modelData
                path: modelData
                anchors.right: row.fromMe && parent ? parent.right : undefined
            }
        }
        Rectangle {
            objectName: "bubble"
            visible: row.text.length > 0
            anchors.right: row.fromMe ? parent.right : undefined
            width: Math.min(bubbleText.implicitWidth, row.columnWidth - 24, 560) + 24
            height: bubbleText.height + 16
            radius: 16
            color: row.deleted ? Theme.alpha(Theme.systemRed, 0.12) : row.fromMe ? Theme.alpha(row.toolColor, 0.3) : Qt.rgba(1, 1, 1, 0.08)
            TextEdit {
                id: bubbleText
                objectName: "bubbleText"
                x: 12
                y: 8
                width: parent.width - 24
                text: Appearance.shownBody(row.text)
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                color: row.deleted ? Theme.textSecondary : Theme.textPrimary
                font: {
                    const f = Theme.font(Appearance.Body);
                    f.italic = row.deleted;
                    return f;
                }
                selectionColor: Theme.alpha(Theme.accent, 0.5)
            }
        }
        Column {
            objectName: "cutNote"
            visible: row.textCut
            anchors.right: row.fromMe ? parent.right : undefined
            width: Math.min(Math.max(cutText.implicitWidth, copyWholeButton.implicitWidth), row.columnWidth)
            spacing: 4
            Text {
                id: cutText
                textFormat: Text.PlainText
                width: parent.width
                horizontalAlignment: row.fromMe ? Text.AlignRight : Text.AlignLeft
                text: "This message is too long to show whole: only its start is shown."
                color: Theme.textTertiary
                font: Theme.font(Appearance.Caption2)
                wrapMode: Text.Wrap
            }
            GlassButton {
                id: copyWholeButton
                objectName: "copyWholeMessage"
                anchors.right: row.fromMe ? parent.right : undefined
                text: "Copy whole message"
                symbol: "doc.on.doc"
                small: true
                onClicked: row.copyWhole()
            }
        }
        Repeater {
            model: row.files
            delegate: Rectangle {
                required property string modelData
                anchors.right: row.fromMe && parent ? parent.right : undefined
                width: Math.min(chip.implicitWidth + 20, row.columnWidth)
                height: chip.implicitHeight + 12
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.06)
                Row {
                    id: chip
                    x: 10
                    y: 6
                    spacing: 5
                    Symbol {
                        name: "paperclip"
                        size: Theme.font(Appearance.Caption).pixelSize + 1
                        color: Theme.textSecondary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: Appearance.shownText(modelData.substring(modelData.lastIndexOf("/") + 1))
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption)
                        width: Math.min(implicitWidth, row.columnWidth - 50)
                        elide: Text.ElideMiddle
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: DesktopActions.reveal(modelData)
                }
            }
        }
        Row {
            anchors.right: row.fromMe ? parent.right : undefined
            spacing: 6
            Repeater {
                model: row.deleted ? [{ label: "Deleted", symbol: "trash.fill", tone: Theme.systemRed }] : row.state === "edited" ? [{ label: "Edited", symbol: "pencil", tone: Theme.systemOrange }] : []
                delegate: Rectangle {
                    required property var modelData
                    objectName: "stateBadge"
                    width: badge.implicitWidth + 12
                    height: badge.implicitHeight + 4
                    radius: height / 2
                    color: Theme.alpha(modelData.tone, 0.18)
                    Row {
                        id: badge
                        x: 6
                        y: 2
                        spacing: 3
                        Symbol {
                            name: modelData.symbol
                            size: Theme.font(Appearance.Caption2).pixelSize
                            color: modelData.tone
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: modelData.label
                            color: modelData.tone
                            font: Theme.font(Appearance.Caption2, Font.Bold)
                        }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: row.timeText.length > 0
                text: Appearance.shownText(row.timeText)
                color: Theme.textTertiary
                font: Theme.font(Appearance.Caption2)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
