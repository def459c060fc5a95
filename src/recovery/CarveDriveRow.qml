import QtQuick
import QtQuick.Layouts
import Korvane

// One plugged-in drive: what it is, and carving it.
Rectangle {
    id: row

    required property var drive
    required property MacRecoveryModel vm
    property color tint: Theme.accent

    implicitHeight: content.implicitHeight + 20
    radius: 10
    color: Theme.alpha(Theme.quaternaryFill, 0.35 * Theme.quaternaryFill.a)

    RowLayout {
        id: content
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 10

        Symbol {
            name: row.drive.removable ? "sdcard.fill" : "externaldrive.fill"
            color: row.tint
            size: 18
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Appearance.shownText(row.drive.name)
                color: Theme.textPrimary
                font: Theme.font(Appearance.Callout)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: Appearance.shownText(row.drive.device) + " · " + Appearance.formatBytes(row.drive.size)
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption2)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        GlassButton {
            objectName: "scanDrive"
            text: "Scan this drive"
            symbol: "wand.and.rays"
            small: true
            enabled: !row.vm.isCarving
            onClicked: row.vm.carveDriveById(row.drive.id)
        }
    }
}
