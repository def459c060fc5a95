import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The data trail: what the Mac records about its user, in plain language, read-only apart
// from clearing the download record and the shell history after a confirmation.
Item {
    id: view

    required property KnowsModel vm
    // The root model; the routing hands it to every screen.
    property AppModel model: null
    property bool confirmClearDownloads: false
    property bool confirmClearShell: false

    implicitWidth: 900
    implicitHeight: 700

    Component.onCompleted: {
        if (!Theme.renderMode && !vm.hasLoaded && !vm.isLoading)
            vm.startReload()
    }

    onConfirmClearDownloadsChanged: confirmClearDownloads ? downloadsDialog.open() : downloadsDialog.close()
    onConfirmClearShellChanged: confirmClearShell ? shellDialog.open() : shellDialog.close()

    Flickable {
        id: page
        objectName: "knowsPage"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: column
            x: 20
            y: 12
            width: page.width - 40
            spacing: 14

            HeaderCard {
                Layout.fillWidth: true
                title: Navigation.moduleTitle(Module.Knows)
                symbol: "eye.trianglebadge.exclamationmark"
                tint: Qt.rgba(0.85, 0.35, 0.85, 1)
                blurb: Qt.platform.os === "osx"
                       ? "macOS quietly records a lot: files you download and where they came from, what Spotlight has indexed, which apps you use and for how long, Wi-Fi networks you've joined, commands you've typed and sites you've visited. Here it is in plain language. Read-only, and nothing leaves this Mac."
                       : "Your system and your apps quietly record a lot: files you download, which apps you use, commands you've typed and sites you've visited. Here it is in plain language. Read-only, and nothing leaves this computer."

                RowLayout {
                    width: parent.width
                    spacing: 8
                    // Full Disk Access is a macOS permission; elsewhere each card names its own cause.
                    Symbol {
                        visible: Qt.platform.os === "osx"
                        name: "lock.fill"
                        size: 12
                        color: Qt.rgba(1, 1, 1, 0.75)
                    }
                    Item {
                        visible: Qt.platform.os !== "osx"
                        Layout.fillWidth: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        visible: Qt.platform.os === "osx"
                        text: "Reading needs Full Disk Access for some stores."
                        color: Qt.rgba(1, 1, 1, 0.75)
                        font: Theme.font(Appearance.Caption)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    GlassButton {
                        objectName: "refreshButton"
                        text: "Refresh"
                        symbol: "arrow.clockwise"
                        tint: "white"
                        enabled: !view.vm.isLoading
                        onClicked: view.vm.startReload()
                    }
                }
            }

            Card {
                objectName: "loadingCard"
                visible: view.vm.isLoading && !view.vm.hasLoaded
                Layout.fillWidth: true
                RowLayout {
                    width: parent.width
                    spacing: 10
                    Item {
                        Layout.fillWidth: true
                    }
                    Spinner {
                        running: parent.visible && !Theme.renderMode
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: Qt.platform.os === "osx" ? "Reading what your Mac has recorded…" : "Reading what your computer has recorded…"
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Body)
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
            }

            ColumnLayout {
                objectName: "trailCards"
                visible: view.vm.hasLoaded
                Layout.fillWidth: true
                spacing: 14

                Card {
                    Layout.fillWidth: true
                    KnowsDownloadsCard {
                        width: parent.width
                        vm: view.vm
                        onClearRequested: view.confirmClearDownloads = true
                    }
                }
                // Spotlight is a Mac's index; this system keeps none the app could read.
                Card {
                    Layout.fillWidth: true
                    visible: Qt.platform.os === "osx"
                    KnowsSpotlightCard {
                        width: parent.width
                        vm: view.vm
                    }
                }
                Card {
                    Layout.fillWidth: true
                    KnowsAppUsageCard {
                        width: parent.width
                        vm: view.vm
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Card {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        KnowsWifiCard {
                            width: parent.width
                            vm: view.vm
                        }
                    }
                    Card {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.alignment: Qt.AlignTop
                        KnowsShellCard {
                            width: parent.width
                            vm: view.vm
                            onClearRequested: view.confirmClearShell = true
                        }
                    }
                }
                Card {
                    Layout.fillWidth: true
                    KnowsSitesCard {
                        width: parent.width
                        vm: view.vm
                    }
                }
            }
        }
    }

    component Confirmation: KitDialog {
        id: dialog
        property string message
        property string action
        signal confirmed

        anchors.centerIn: parent
        modal: true
        width: Math.min(480, view.width - 40)

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        contentItem: Text {
            textFormat: Text.PlainText
            text: dialog.message
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            font: Theme.font(Appearance.Callout)
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                text: "Cancel"
                onClicked: dialog.close()
            }
            GlassButton {
                objectName: "confirmClearButton"
                text: dialog.action
                prominent: true
                destructive: true
                onClicked: {
                    dialog.close()
                    dialog.confirmed()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }

    Confirmation {
        id: downloadsDialog
        objectName: "clearDownloadsDialog"
        title: "Clear the record of every file you've downloaded?"
        action: "Clear download history"
        message: Qt.platform.os === "osx" ? "Removes the “where from” history macOS keeps. Your files are not touched." : "Removes the “where from” history kept for your downloads. Your files are not touched."
        onClosed: view.confirmClearDownloads = false
        onConfirmed: view.vm.startClearDownloadHistory()
    }
    Confirmation {
        id: shellDialog
        objectName: "clearShellDialog"
        title: "Clear your shell command history?"
        action: "Clear command history"
        message: "Empties ~/.zsh_history and ~/.bash_history. This cannot be undone."
        onClosed: view.confirmClearShell = false
        onConfirmed: view.vm.startClearShellHistory()
    }
}
