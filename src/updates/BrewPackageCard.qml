import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// One Homebrew package: its kind, name, "update" badge, version change and its actions.
Card {
    id: card
    required property BrewModel vm
    required property var pkg
    property bool isResult: false

    readonly property bool running: vm.working === pkg.id
    readonly property bool outdated: vm.outdated.length >= 0 && vm.isOutdated(pkg)
    readonly property string latest: vm.outdated.length >= 0 ? Appearance.shownText(vm.latestVersion(pkg)) : ""

    signal removeRequested(var pkg)

    objectName: "packageCard"
    enabled: vm.working.length === 0 || running
    opacity: enabled ? 1 : 0.5

    RowLayout {
        width: parent.width
        spacing: 12

        Symbol {
            name: card.pkg.isCask ? "app.dashed" : "terminal"
            size: 18
            color: Qt.rgba(0.9, 0.7, 0.25, 1)
            Layout.preferredWidth: 22
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: Appearance.shownText(card.pkg.name)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    // Rounded up: the layout rounds a fractional maximum down, eliding the last letter.
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                }
                Rectangle {
                    visible: card.outdated
                    implicitWidth: badge.implicitWidth + 12
                    implicitHeight: badge.implicitHeight + 4
                    radius: height / 2
                    color: Theme.alpha(Theme.systemOrange, 0.2)
                    Text {
                        id: badge
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: "update"
                        color: Theme.systemOrange
                        font: Theme.sizedFont(9, Font.Bold)
                    }
                }
                // Always there to take the room the name leaves, so the name keeps to the left
                // and the column still spans the card when there is no version line under it.
                Item {
                    Layout.fillWidth: true
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: card.pkg.installedVersion.length > 0
                text: Appearance.shownText(card.pkg.installedVersion) + (card.outdated && card.latest.length > 0 ? "  →  " + card.latest : "")
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Spinner {
            visible: card.running
            running: visible && !Theme.renderMode
            implicitWidth: 18
            implicitHeight: 18
        }
        GlassButton {
            objectName: "installButton"
            visible: !card.running && card.isResult
            text: "Install"
            symbol: "arrow.down.circle"
            prominent: true
            small: true
            onClicked: card.vm.startInstall(card.pkg)
        }
        GlassButton {
            objectName: "updateButton"
            visible: !card.running && !card.isResult && card.outdated
            text: "Update"
            symbol: "arrow.up.circle"
            prominent: true
            small: true
            onClicked: card.vm.startUpgrade(card.pkg)
        }
        GlassButton {
            objectName: "removeButton"
            visible: !card.running && !card.isResult
            text: "Remove"
            symbol: "trash"
            destructive: true
            small: true
            onClicked: card.removeRequested(card.pkg)
        }
    }
}
