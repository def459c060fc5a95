import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Shown while the phone tools are missing: what is needed and the one button that installs
// them. The card keeps no state; the model says whether an installation runs.
ColumnLayout {
    id: tools

    required property DeviceModel vm

    spacing: 8

    RowLayout {
        spacing: 8
        Layout.fillWidth: true
        Symbol {
            name: "shippingbox"
            size: Theme.font(Appearance.Headline).pixelSize + 2
        }
        Text {
            textFormat: Text.PlainText
            text: "Device tools needed"
            font: Theme.font(Appearance.Headline)
            color: Theme.textPrimary
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
    Text {
        textFormat: Text.PlainText
        text: "Korvane uses the open-source libimobiledevice tools to talk to iOS devices. Install them once with Homebrew."
        font: Theme.font(Appearance.Body)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    GlassButton {
        objectName: "installTools"
        prominent: true
        symbol: "arrow.down.circle"
        text: tools.vm.installing ? "Installing…" : "Install device tools"
        enabled: !tools.vm.installing
        onClicked: tools.vm.startInstallTools()
    }
}
