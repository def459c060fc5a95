import QtQuick
import QtQuick.Layouts
import Korvane

// One phone backup: its name, date, system version and whether it is encrypted, and the
// button that hands it to the device tool. A tap elsewhere on the row selects it.
Rectangle {
    id: row

    property var backup
    property bool selected: false
    // The device tool has this backup open.
    property bool opened: false

    signal picked()
    signal handOver()

    objectName: "backupRow"
    implicitHeight: content.implicitHeight + 20
    radius: 10
    color: selected ? Theme.alpha(Theme.accent, 0.12)
                    : Theme.alpha(Theme.quaternaryFill, Theme.quaternaryFill.a * 0.35)

    Accessible.role: Accessible.Button
    Accessible.name: backup ? Appearance.shownText(backup.deviceName) : ""

    // Reached by Tab like a button: Return, Enter or Space select the backup.
    activeFocusOnTab: true
    Keys.onPressed: event => Theme.pressOnActivationKey(event, row.picked)

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.picked()
    }

    FocusRing {
        shown: row.activeFocus
        cornerRadius: row.radius
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Symbol {
            name: "iphone"
            size: Theme.font(Appearance.Body).pixelSize
            color: Theme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                Layout.fillWidth: true
                objectName: "backupName"
                text: row.backup ? Appearance.shownText(row.backup.deviceName) : ""
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font: Theme.font(Appearance.Callout)
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
            Text {
                objectName: "backupLine"
                Layout.fillWidth: true
                text: row.backup ? WatchFormat.backupLine(row.backup.date, Appearance.shownBody(row.backup.iosVersion), row.backup.encrypted, Appearance.shownBody(row.backup.note)) : ""
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption2)
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
        }
        Symbol {
            objectName: "backupLock"
            visible: row.backup && row.backup.encrypted && !row.opened
            name: "lock.fill"
            size: Theme.font(Appearance.Callout).pixelSize
            color: Theme.systemOrange
        }
        GlassButton {
            objectName: "handOverButton"
            small: true
            prominent: true
            tint: row.opened ? Theme.systemGreen : "#ff375f"
            text: row.opened ? "Opened" : row.backup && row.backup.encrypted ? "Open & unlock" : "Open the phone"
            symbol: row.opened ? "checkmark.circle.fill" : "arrow.up.forward.app"
            onClicked: row.handOver()
        }
    }
}
