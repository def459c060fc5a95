import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// A running backup: the tool's percentage, the elapsed time and estimate, the amount moved,
// a warning once the phone has gone quiet, and the ways to pick up again or stop. Every
// figure comes ready from the model's run; nothing here computes progress.
ColumnLayout {
    id: panel

    required property DeviceModel vm

    readonly property color tint: Qt.rgba(1.0, 0.45, 0.68, 1)
    readonly property string transfer: DeviceCardFormat.transferText(Appearance.shownText(vm.backupDetail))
    readonly property real fraction: vm.backupPercent === undefined ? 0 : vm.backupPercent

    spacing: 8

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Text {
            textFormat: Text.PlainText
            objectName: "backupPercent"
            text: DeviceCardFormat.percentText(panel.vm.backupPercentShown)
            font: Theme.sizedFont(28, Font.Black, Appearance.Rounded)
            color: Theme.textPrimary
            Layout.alignment: Qt.AlignBaseline
        }
        Text {
            textFormat: Text.PlainText
            text: "of the backup"
            font: Theme.font(Appearance.Callout)
            color: Theme.textSecondary
            Layout.alignment: Qt.AlignBaseline
        }
        Item {
            Layout.fillWidth: true
        }
        ColumnLayout {
            spacing: 1
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            Text {
                textFormat: Text.PlainText
                objectName: "elapsedLine"
                visible: panel.vm.elapsedText.length > 0
                text: "elapsed " + Appearance.shownText(panel.vm.elapsedText)
                font: Theme.font(Appearance.Caption)
                color: Theme.textSecondary
                Layout.alignment: Qt.AlignRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "etaLine"
                visible: panel.vm.etaText.length > 0
                // An estimate is approximate; "estimating…" stands alone.
                text: panel.vm.etaText.startsWith("about") ? "≈ " + Appearance.shownText(panel.vm.etaText) : Appearance.shownText(panel.vm.etaText)
                font: Theme.font(Appearance.Caption)
                color: Theme.textSecondary
                Layout.alignment: Qt.AlignRight
            }
        }
    }

    // Empty, never indeterminate, until the first percentage arrives.
    Rectangle {
        objectName: "backupBar"
        readonly property real value: panel.fraction
        Layout.fillWidth: true
        implicitHeight: 6
        radius: 3
        color: Theme.quaternaryFill
        Rectangle {
            width: parent.width * Math.max(0, Math.min(1, panel.fraction))
            height: parent.height
            radius: parent.radius
            color: panel.tint
        }
    }

    Text {
        objectName: "transferLine"
        visible: panel.transfer.length > 0
        text: panel.transfer
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Callout, Font.Medium)
        color: Theme.textSecondary
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
    Text {
        objectName: "backupDetail"
        visible: panel.transfer.length === 0 && panel.vm.backupDetail.length > 0
        text: Appearance.shownText(panel.vm.backupDetail)
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textTertiary
        elide: Text.ElideMiddle
        maximumLineCount: 1
        Layout.fillWidth: true
    }

    RowLayout {
        objectName: "stallWarning"
        visible: panel.vm.stalled
        spacing: 6
        Layout.fillWidth: true
        Symbol {
            name: "exclamationmark.triangle.fill"
            size: Theme.font(Appearance.Caption).pixelSize + 1
            color: Theme.systemOrange
            Layout.alignment: Qt.AlignTop
        }
        Text {
            textFormat: Text.PlainText
            text: "No progress for a while. The phone is probably locked or asleep. Unlock it, keep it awake, and keep it plugged in. Press “Reconnect & continue” to pick up from here."
            font: Theme.font(Appearance.Caption)
            color: Theme.systemOrange
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    Flow {
        spacing: 8
        layoutDirection: Qt.RightToLeft
        Layout.fillWidth: true
        GlassButton {
            objectName: "stopBackup"
            text: "Stop"
            symbol: "xmark.circle"
            destructive: true
            onClicked: panel.vm.stopBackup()
        }
        GlassButton {
            objectName: "reconnectBackup"
            text: "Reconnect & continue"
            symbol: "arrow.clockwise.circle"
            prominent: true
            tint: panel.vm.stalled ? Theme.systemOrange : panel.tint
            onClicked: panel.vm.startResumeBackup()
        }
    }
}
