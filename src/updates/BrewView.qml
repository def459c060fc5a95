import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Everything Homebrew manages on this Mac: the summary, search, and the install, update and
// remove actions; or, while Homebrew is missing, the card that installs it.
Item {
    id: view

    required property BrewModel vm
    // The root model; the routing hands it to every screen.
    property AppModel model: null
    // Drawn to an image: no load of its own.
    property bool renderMode: false
    // The package whose removal awaits confirmation; null while none does.
    property var confirmRemove: null
    property bool confirmInstall: false

    readonly property color tint: Qt.rgba(0.9, 0.7, 0.25, 1)
    // Asked again whenever the model changes, so installing Homebrew shows the full page.
    readonly property bool present: brewFound(vm.hasLoaded, vm.isBusy, vm.status, vm.working)

    function brewFound() {
        // An image shows the packages it was given: Homebrew counts as there once its version
        // is known, whether or not this machine has it.
        return (view.renderMode && vm.brewVersion.length > 0) || vm.brewInstalled()
    }

    implicitWidth: 900
    implicitHeight: 700

    Component.onCompleted: {
        if (!renderMode && !Theme.renderMode && !vm.hasLoaded)
            vm.startLoad()
    }
    onConfirmRemoveChanged: confirmRemove ? removeDialog.open() : removeDialog.close()
    onConfirmInstallChanged: confirmInstall ? installDialog.open() : installDialog.close()

    Flickable {
        id: page
        objectName: "brewPage"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 36
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        ColumnLayout {
            id: column
            x: 18
            y: 18
            width: page.width - 36
            spacing: 14

            // The tool's name in every state: without Homebrew the card that installs it
            // follows.
            HeaderCard {
                Layout.fillWidth: true
                title: Navigation.moduleTitle(Module.Homebrew)
                symbol: "mug.fill"
                blurb: Qt.platform.os === "osx" ? "Everything Homebrew manages on this Mac. Install new things, update what is out of date, and remove what you do not use." : "Everything Homebrew manages on this computer. Install new things, update what is out of date, and remove what you do not use."
                tint: view.tint

                RowLayout {
                    visible: view.present
                    width: parent.width
                    spacing: 14
                    StatTile {
                        visible: view.vm.brewVersion.length > 0
                        label: "Homebrew"
                        value: Appearance.shownText(view.vm.brewVersion)
                        symbol: "mug"
                    }
                    StatTile {
                        label: "Installed"
                        value: String(view.vm.installed.length)
                        symbol: "shippingbox"
                    }
                    StatTile {
                        label: "Can update"
                        value: String(view.vm.outdated.length)
                        symbol: "arrow.up.circle"
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        visible: view.vm.outdated.length === 0
                        spacing: 6
                        Symbol {
                            name: "checkmark.seal.fill"
                            size: 14
                            color: Theme.systemGreen
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "All up to date"
                            color: Theme.systemGreen
                            font: Theme.font(Appearance.Callout, Font.DemiBold)
                        }
                    }
                    GlassButton {
                        objectName: "updateAllButton"
                        visible: view.vm.outdated.length > 0
                        text: "Update all " + view.vm.outdated.length
                        symbol: "arrow.up.circle.fill"
                        prominent: true
                        tint: "white"
                        enabled: !view.vm.isBusy && view.vm.working.length === 0
                        onClicked: view.vm.startUpgradeAll()
                    }
                }
            }

            BrewToolbar {
                visible: view.present
                Layout.fillWidth: true
                vm: view.vm
            }

            // Status block.
            ColumnLayout {
                visible: view.present && view.vm.status.length > 0
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Spinner {
                        visible: view.vm.isBusy || view.vm.working.length > 0
                        running: visible && !Theme.renderMode
                        implicitWidth: 16
                        implicitHeight: 16
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "brewStatus"
                        text: Appearance.shownBody(view.vm.status)
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Callout)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                RowLayout {
                    visible: view.vm.isCompiling
                    spacing: 6
                    Layout.fillWidth: true
                    Symbol {
                        name: "hammer.fill"
                        size: 12
                        color: Theme.systemOrange
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: Qt.platform.os === "osx" ? "Building this from source, which can take several minutes. Homebrew has no ready-made copy for your Mac." : "Building this from source, which can take several minutes. Homebrew has no ready-made copy for this computer."
                        color: Theme.systemOrange
                        font: Theme.font(Appearance.Caption)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    visible: view.vm.progressLine.length > 0
                    text: Appearance.shownText(view.vm.progressLine)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
            }

            Repeater {
                model: view.present ? [{
                        "title": "Available to install",
                        "packages": view.vm.results,
                        "isResult": true
                    }, {
                        "title": "Apps",
                        "packages": view.vm.visibleCasks,
                        "isResult": false
                    }, {
                        "title": "Command line tools",
                        "packages": view.vm.visibleFormulae,
                        "isResult": false
                    }].filter(section => section.packages.length > 0) : []
                ColumnLayout {
                    id: section
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        Text {
                            textFormat: Text.PlainText
                            text: Appearance.shownText(section.modelData.title)
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Title3, Font.DemiBold)
                            Layout.fillWidth: true
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: section.modelData.packages.length
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Caption)
                        }
                    }
                    Repeater {
                        model: section.modelData.packages
                        BrewPackageCard {
                            required property var modelData
                            Layout.fillWidth: true
                            vm: view.vm
                            pkg: modelData
                            isResult: section.modelData.isResult
                            onRemoveRequested: pkg => view.confirmRemove = pkg
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "nothingInstalled"
                visible: view.present && view.vm.hasLoaded && view.vm.installed.length === 0 && view.vm.results.length === 0
                Layout.fillWidth: true
                Layout.topMargin: 30
                spacing: 8
                Symbol {
                    name: "shippingbox"
                    size: 40
                    color: Theme.textSecondary
                    Layout.alignment: Qt.AlignHCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Nothing installed yet"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Title2, Font.Bold)
                    Layout.alignment: Qt.AlignHCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Search above to find apps and tools you can install."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    Layout.alignment: Qt.AlignHCenter
                }
            }

            // Homebrew is missing.
            Card {
                objectName: "installCard"
                visible: !view.present
                Layout.fillWidth: true
                spacing: 12

                RowLayout {
                    width: parent.width
                    spacing: 8
                    Symbol {
                        name: "mug"
                        size: 20
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Homebrew is not installed"
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Title3, Font.DemiBold)
                        Layout.fillWidth: true
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Qt.platform.os === "osx"
                          ? "Homebrew installs and updates apps and command line tools from one place. It is free and open source, and it is the easiest way to keep software current on a Mac that no longer gets them from the App Store."
                          : "Homebrew installs and updates apps and command line tools from one place. It is free and open source, and it keeps software current beside what your system's package manager offers."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    width: parent.width
                    spacing: 6
                    Symbol {
                        name: "folder"
                        size: 12
                        color: Theme.textSecondary
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "It will be installed to " + Appearance.shownText(view.vm.defaultPrefix())
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Callout)
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                }
                RowLayout {
                    width: parent.width
                    spacing: 6
                    Symbol {
                        name: "info.circle"
                        size: 12
                        color: Theme.textSecondary
                        Layout.alignment: Qt.AlignTop
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Korvane opens Homebrew's official installer in " + (Qt.platform.os === "osx" ? "Terminal" : "a terminal window") + ". It asks for your password, because it creates folders the system owns."
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 10
                    GlassButton {
                        objectName: "installHomebrewButton"
                        text: "Install Homebrew"
                        symbol: "arrow.down.circle"
                        prominent: true
                        onClicked: view.confirmInstall = true
                    }
                    GlassButton {
                        objectName: "installedItButton"
                        text: "I've installed it"
                        symbol: "arrow.clockwise"
                        onClicked: view.vm.startLoad()
                    }
                    GlassButton {
                        text: "brew.sh"
                        symbol: "safari"
                        onClicked: Qt.openUrlExternally("https://brew.sh")
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "installStatus"
                    visible: view.vm.status.length > 0
                    width: parent.width
                    text: Appearance.shownBody(view.vm.status)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                }
            }

            LogDisclosure {
                visible: view.vm.log.length > 0
                Layout.fillWidth: true
                lines: view.vm.log
            }
        }
    }

    component Confirmation: KitDialog {
        id: dialog
        property string message
        property string action
        property string cancelText: "Cancel"
        property bool destructive: true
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
                text: dialog.cancelText
                onClicked: dialog.close()
            }
            GlassButton {
                objectName: "confirmButton"
                text: dialog.action
                prominent: true
                destructive: dialog.destructive
                onClicked: {
                    dialog.confirmed()
                    dialog.close()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }

    Confirmation {
        id: removeDialog
        objectName: "removeDialog"
        title: view.confirmRemove ? "Remove " + Appearance.shownText(view.confirmRemove.name) + "?" : ""
        message: view.confirmRemove && view.confirmRemove.isCask ? "This deletes the app and everything Homebrew installed with it." : "Other packages that depend on this may stop working."
        action: "Remove"
        cancelText: "Keep it"
        onConfirmed: {
            if (view.confirmRemove)
                view.vm.startUninstall(view.confirmRemove)
        }
        onClosed: view.confirmRemove = null
    }

    // Homebrew's installer is a script from the internet that runs with the user's
    // password: it starts only after this question, in a terminal the user watches.
    Confirmation {
        id: installDialog
        objectName: "installDialog"
        title: "Install Homebrew?"
        message: "A terminal opens and runs Homebrew's official installer from brew.sh. It asks for your password there."
        action: "Open the installer"
        destructive: false
        onConfirmed: view.vm.installHomebrew()
        onClosed: view.confirmInstall = false
    }
}
