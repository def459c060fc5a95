import QtQuick
import QtQuick.Layouts
import Korvane

// Full Disk Access is missing: what it is needed for, and the way to the setting.
RowLayout {
    id: card
    required property PrivacyModel vm

    spacing: 12

    Symbol {
        name: "externaldrive.fill.badge.exclamationmark"
        size: 24
        color: Theme.systemOrange
    }
    ColumnLayout {
        spacing: 2
        Layout.fillWidth: true
        Text {
            textFormat: Text.PlainText
            text: "Full Disk Access needed"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            text: "Reading app permissions, firewall activity, and analytics needs Full Disk Access. This is a macOS privacy limit, not System Integrity Protection. Without it, the AI analysis won't have much to work with."
            color: Theme.textSecondary
            font: Theme.font(Appearance.Callout)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    GlassButton {
        text: "Open settings"
        prominent: true
        onClicked: card.vm.openSettings("kTCCServiceSystemPolicyAllFiles")
    }
}
