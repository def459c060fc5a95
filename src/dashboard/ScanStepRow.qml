import QtQuick
import QtQuick.Controls.Basic
import Korvane

// One step of a running Smart Scan: a spinner until its work is done, then a check mark.
Item {
    id: row
    required property var step

    implicitHeight: Math.max(18, title.implicitHeight)
    opacity: step.done ? 0.72 : 1
    Behavior on opacity {
        enabled: !Theme.renderMode
        NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
    }

    Item {
        id: mark
        width: 18
        height: 18
        anchors.verticalCenter: parent.verticalCenter
        Symbol {
            anchors.centerIn: parent
            visible: row.step.done
            name: "checkmark.circle.fill"
            size: 16
            color: "white"
        }
        Spinner {
            anchors.fill: parent
            visible: !row.step.done
            running: visible && !Theme.renderMode
            padding: 0
            palette.dark: "white"
        }
    }
    Symbol {
        id: icon
        x: 29
        width: 22
        anchors.verticalCenter: parent.verticalCenter
        name: row.step.symbol
        size: Theme.font(Appearance.Callout).pixelSize
        color: "white"
    }
    Text {
        id: title
        textFormat: Text.PlainText
        anchors.left: icon.right
        anchors.leftMargin: 11
        anchors.right: state.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: Appearance.shownText(row.step.title)
        color: "white"
        font: Theme.font(Appearance.Callout, Font.Medium)
        elide: Text.ElideRight
    }
    Text {
        id: state
        textFormat: Text.PlainText
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: row.step.done ? "done" : "checking…"
        color: Qt.rgba(1, 1, 1, 0.55)
        font: Theme.font(Appearance.Caption)
    }
}
