import QtQuick
import QtQuick.Layouts
import Korvane

// The Wi-Fi networks the Mac remembers.
ColumnLayout {
    id: card
    required property KnowsModel vm

    spacing: 10

    KnowsSectionHeader {
        Layout.fillWidth: true
        symbol: "wifi"
        title: "Wi-Fi networks you've joined"
        badge: card.vm.wifiNetworks.length > 0 ? String(card.vm.wifiNetworks.length) : ""
    }
    Text {
        textFormat: Text.PlainText
        text: Qt.platform.os === "osx" ? "The networks your Mac remembers: a trail of the places you've been." : "The networks this computer remembers: a trail of the places you've been."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Repeater {
        model: card.vm.wifiNetworks.slice(0, 20)
        RowLayout {
            required property string modelData
            Layout.fillWidth: true
            spacing: 6
            Symbol {
                name: "wifi"
                size: 11
                color: Theme.accent
            }
            Text {
                textFormat: Text.PlainText
                text: Appearance.shownText(modelData)
                color: Theme.textPrimary
                font: Theme.font(Appearance.Callout)
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: card.vm.wifiNetworks.length > 20
        text: "+ " + (card.vm.wifiNetworks.length - 20) + " more"
        color: Theme.textTertiary
        font: Theme.font(Appearance.Caption2)
    }
    Text {
        textFormat: Text.PlainText
        visible: card.vm.wifiNetworks.length === 0
        text: "No remembered networks found (may need location permission)."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
}
