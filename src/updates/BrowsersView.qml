import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Five web browsers, installed as Homebrew casks through the shared Homebrew model; one
// already in the Applications folder can be opened instead. Where casks don't run (off macOS)
// nothing is offered to install, and the page says where to get one instead.
Item {
    id: view

    required property BrewModel vm
    // The root model; the routing hands it to every screen.
    property AppModel model: null
    property bool confirmInstall: false

    readonly property var browsers: [{
            "cask": "firefox",
            "name": "Firefox",
            "appName": "Firefox",
            "engine": "Gecko",
            "detail": "The one mainstream browser not built on Chromium. Tracking protection on by default, and the widest extension library after Chrome."
        }, {
            "cask": "librewolf",
            "name": "LibreWolf",
            "appName": "LibreWolf",
            "engine": "Gecko",
            "detail": "Firefox with telemetry stripped out and stricter defaults. Updates lag Firefox's own by a few days, which matters for security fixes."
        }, {
            "cask": "brave-browser",
            "name": "Brave",
            "appName": "Brave Browser",
            "engine": "Chromium",
            "detail": "Blocks ads and trackers out of the box. Also ships crypto and rewards features, which can be turned off but cannot be removed."
        }, {
            "cask": "vivaldi",
            "name": "Vivaldi",
            "appName": "Vivaldi",
            "engine": "Chromium",
            "detail": "Heavily customisable, with built-in tab tiling and notes. Closed-source UI over an open-source engine."
        }, {
            "cask": "google-chrome",
            "name": "Google Chrome",
            "appName": "Google Chrome",
            "engine": "Chromium",
            "detail": "The compatibility baseline most sites are tested against. Sends the most data back to its maker of anything on this list."
        }]
    // Asked again whenever the model changes.
    readonly property bool present: brewFound(vm.hasLoaded, vm.isBusy, vm.status, vm.working)

    function brewFound() {
        return vm.brewInstalled()
    }

    implicitWidth: 900
    implicitHeight: 700

    // Every visit reads the packages again: an install elsewhere shows here.
    Component.onCompleted: {
        if (!Theme.renderMode)
            vm.startLoad()
    }
    onConfirmInstallChanged: confirmInstall ? installDialog.open() : installDialog.close()

    CategoryWash {
        anchors.fill: parent
        color: Qt.rgba(0.35, 0.7, 0.95, 1)
    }

    Flickable {
        id: page
        objectName: "browsersPage"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: page.width - 40
            spacing: 16

            ColumnLayout {
                spacing: 4
                Layout.fillWidth: true
                Text {
                    objectName: "headerTitle"
                    textFormat: Text.PlainText
                    text: Navigation.moduleTitle(Module.Browsers)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.LargeTitle, Font.Black, Appearance.Rounded)
                }
                Text {
                    textFormat: Text.PlainText
                    text: view.vm.installsApps ? "Install another browser through Homebrew. Same as running brew install --cask yourself."
                                               : "Homebrew can't install browsers on this computer (its casks run only on macOS): install one of these with your system's package manager."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Title3)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }

            Card {
                visible: view.present && view.vm.installsApps
                Layout.fillWidth: true
                RowLayout {
                    width: parent.width
                    spacing: 10
                    Symbol {
                        name: "info.circle.fill"
                        size: 16
                        color: Theme.accent
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: Qt.platform.os === "osx" ? "Installing one does not switch you over. macOS only lets you change your default browser yourself, in System Settings, Desktop & Dock." : "Installing one does not switch you over: choose your default browser yourself, in your desktop's settings."
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Callout)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
            Card {
                objectName: "homebrewNotice"
                visible: !view.present && view.vm.installsApps
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    spacing: 8
                    Symbol {
                        name: "mug"
                        size: 16
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Homebrew is not installed"
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Headline)
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: "These installs go through Homebrew. Its own installer opens in " + (Qt.platform.os === "osx" ? "Terminal" : "a terminal window") + " and asks for your password."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                }
                GlassButton {
                    objectName: "installHomebrewButton"
                    text: "Install Homebrew"
                    symbol: "arrow.down.circle"
                    prominent: true
                    onClicked: view.confirmInstall = true
                }
            }

            Repeater {
                model: view.browsers
                Card {
                    id: row
                    required property var modelData
                    readonly property bool installed: view.vm.installed.length >= 0 && view.vm.isAppInstalled(modelData.appName)
                    readonly property bool installing: view.vm.working === "cask:" + modelData.cask
                    objectName: "browserRow"
                    Layout.fillWidth: true

                    RowLayout {
                        width: parent.width
                        spacing: 12
                        ColumnLayout {
                            spacing: 4
                            Layout.fillWidth: true
                            RowLayout {
                                spacing: 8
                                Text {
                                    textFormat: Text.PlainText
                                    text: Appearance.shownText(row.modelData.name)
                                    color: Theme.textPrimary
                                    font: Theme.font(Appearance.Headline)
                                }
                                Rectangle {
                                    implicitWidth: engine.implicitWidth + 12
                                    implicitHeight: engine.implicitHeight + 4
                                    radius: height / 2
                                    color: Qt.rgba(1, 1, 1, 0.1)
                                    Text {
                                        id: engine
                                        textFormat: Text.PlainText
                                        anchors.centerIn: parent
                                        text: row.modelData.engine
                                        color: Theme.textSecondary
                                        font: Theme.font(Appearance.Caption2, Font.DemiBold)
                                    }
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: Appearance.shownText(row.modelData.detail)
                                color: Theme.textSecondary
                                font: Theme.font(Appearance.Callout)
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }
                        ColumnLayout {
                            spacing: 6
                            Layout.alignment: Qt.AlignTop
                            RowLayout {
                                visible: row.installed
                                spacing: 4
                                Layout.alignment: Qt.AlignRight
                                Symbol {
                                    name: "checkmark.circle.fill"
                                    size: 13
                                    color: Theme.systemGreen
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: "Installed"
                                    color: Theme.systemGreen
                                    font: Theme.font(Appearance.Callout)
                                }
                            }
                            GlassButton {
                                visible: row.installed
                                text: "Open"
                                small: true
                                Layout.alignment: Qt.AlignRight
                                onClicked: view.vm.openApp(row.modelData.appName)
                            }
                            Spinner {
                                visible: !row.installed && row.installing
                                running: visible && !Theme.renderMode
                                implicitWidth: 18
                                implicitHeight: 18
                                Layout.alignment: Qt.AlignRight
                            }
                            Text {
                                textFormat: Text.PlainText
                                visible: !row.installed && row.installing
                                text: view.vm.progressLine.length > 0 ? Appearance.shownText(view.vm.progressLine) : "Installing…"
                                color: Theme.textSecondary
                                font: Theme.font(Appearance.Caption2)
                                elide: Text.ElideMiddle
                                Layout.maximumWidth: 220
                            }
                            GlassButton {
                                objectName: "installBrowserButton"
                                visible: view.vm.installsApps && !row.installed && !row.installing
                                text: "Install"
                                symbol: "arrow.down.circle"
                                small: true
                                enabled: view.present && view.vm.working.length === 0
                                onClicked: view.vm.startInstall(view.vm.cask(row.modelData.cask))
                            }
                        }
                    }
                }
            }

            Card {
                visible: view.vm.status.length > 0
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    objectName: "browsersStatus"
                    width: parent.width
                    text: Appearance.shownBody(view.vm.status)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    // Homebrew's installer is a script from the internet that runs with the user's
    // password: it starts only after this question, in a terminal the user watches.
    Dialog {
        id: installDialog
        objectName: "installDialog"
        anchors.centerIn: parent
        modal: true
        width: Math.min(480, view.width - 40)
        title: "Install Homebrew?"
        onClosed: view.confirmInstall = false

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        contentItem: Text {
            textFormat: Text.PlainText
            text: "A terminal opens and runs Homebrew's official installer from brew.sh. It asks for your password there."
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
                onClicked: installDialog.close()
            }
            GlassButton {
                objectName: "confirmButton"
                text: "Open the installer"
                prominent: true
                onClicked: {
                    view.vm.installHomebrew()
                    installDialog.close()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }
}
