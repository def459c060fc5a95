import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Running apps: what is open, what it costs, which apps stopped answering, and quitting or
// force-quitting them. Drawn to an image (renderMode) it stands without a scroll view and
// scans nothing.
Item {
    id: view

    required property ProcessModel vm
    property AppModel model: null
    property bool renderMode: false
    // The frozen app whose force quit awaits confirmation; null when none.
    property var confirmForce: null

    readonly property color tint: Qt.rgba(0.42, 0.78, 0.55, 1)

    implicitWidth: 900
    implicitHeight: renderMode ? content.implicitHeight + 36 : 700

    Component.onCompleted: {
        if (!view.renderMode && !view.vm.hasScanned)
            view.vm.startScan()
    }

    onConfirmForceChanged: confirmForce ? confirmDialog.open() : confirmDialog.close()

    // A second for a quit app to leave the system's list, then a fresh look.
    Timer {
        id: rescan
        interval: 1000
        onTriggered: view.vm.startScan()
    }

    component AppRow: Card {
        id: rowCard
        property var app
        readonly property bool frozen: app ? app.isFrozen : false
        padding: 16

        RowLayout {
            width: parent.width
            spacing: 12
            Symbol {
                name: rowCard.frozen ? "exclamationmark.triangle.fill" : "app.fill"
                color: rowCard.frozen ? Theme.systemRed : view.tint
                size: 20
                Layout.preferredWidth: 22
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    Text {
                        textFormat: Text.PlainText
                        text: rowCard.app ? Appearance.shownText(rowCard.app.name) : ""
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Headline)
                        elide: Text.ElideRight
                        Layout.maximumWidth: 360
                    }
                    Rectangle {
                        readonly property string state: rowCard.app ? rowCard.app.respondingState : "yes"
                        visible: state !== "yes"
                        implicitWidth: chip.implicitWidth + 12
                        implicitHeight: chip.implicitHeight + 4
                        radius: height / 2
                        color: state === "no" ? Theme.alpha(Theme.systemRed, 0.2) : Theme.alpha(Theme.textSecondary, 0.18)
                        Text {
                            id: chip
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: parent.state === "no" ? "frozen" : "not checked"
                            color: parent.state === "no" ? Theme.systemRed : Theme.textSecondary
                            font: Theme.sizedFont(9, Font.Bold)
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: rowCard.app ? Appearance.formatBytes(rowCard.app.memory) + " · " + rowCard.app.cpu.toFixed(1) + "% CPU · pid " + rowCard.app.pid : ""
                    color: Theme.textSecondary
                    font: Theme.sizedFont(11)
                    elide: Text.ElideRight
                }
            }
            GlassButton {
                visible: !rowCard.frozen
                text: "Quit"
                symbol: "xmark.circle"
                small: true
                onClicked: {
                    view.vm.quit(rowCard.app.pid)
                    rescan.restart()
                }
            }
            GlassButton {
                visible: rowCard.frozen
                text: "Force quit"
                symbol: "xmark.octagon"
                small: true
                prominent: true
                destructive: true
                onClicked: view.confirmForce = rowCard.app
            }
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            id: content
            x: 18
            y: 18
            width: scroll.availableWidth - 36
            spacing: 14

            HeaderCard {
                Layout.fillWidth: true
                title: Navigation.moduleTitle(Module.Running)
                symbol: "app.badge.checkmark"
                blurb: "What is open, what it is costing you, and whether it is still answering. Closing an app frees its memory straight away."
                tint: view.tint

                Flow {
                    width: parent.width
                    spacing: 14
                    StatTile {
                        label: "Open"
                        value: String(view.vm.apps.length)
                        symbol: "macwindow"
                    }
                    StatTile {
                        label: "Memory"
                        value: Appearance.formatBytes(view.vm.totalMemory)
                        symbol: "memorychip"
                    }
                    StatTile {
                        visible: view.vm.frozenApps.length > 0
                        label: "Frozen"
                        value: String(view.vm.frozenApps.length)
                        symbol: "exclamationmark.triangle.fill"
                    }
                    GlassButton {
                        objectName: "checkButton"
                        text: view.vm.isScanning ? "Checking…" : "Check again"
                        symbol: "arrow.clockwise"
                        enabled: !view.vm.isScanning
                        onClicked: view.vm.startScan()
                    }
                }
            }

            Card {
                // An image shows the responsiveness it was given, not this machine's limits.
                visible: !view.vm.canCheckResponding && !view.renderMode
                Layout.fillWidth: true
                padding: 16
                spacing: 10
                Row {
                    spacing: 6
                    Symbol {
                        name: "hand.raised.fill"
                        color: Theme.systemOrange
                        size: 16
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Korvane cannot tell which apps are frozen"
                        color: Theme.systemOrange
                        font: Theme.font(Appearance.Headline)
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: view.vm.canRequestAccess
                          ? "To spot an app that has stopped responding, Korvane has to ask it a question and see whether it answers. That needs Accessibility permission. Without it you can still see and close apps here, but the frozen ones are not flagged."
                          : "To spot an app that has stopped responding, Korvane has to ask it a question and see whether it answers. This system offers no way to ask, so every app reads “not checked”. You can still see and close apps here."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    wrapMode: Text.Wrap
                }
                GlassButton {
                    objectName: "allowAccess"
                    visible: view.vm.canRequestAccess
                    text: "Allow in System Settings"
                    symbol: "arrow.up.forward.app"
                    prominent: true
                    tint: view.tint
                    onClicked: view.vm.requestAccess()
                }
            }

            ColumnLayout {
                visible: view.vm.frozenApps.length > 0
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Symbol {
                        name: "exclamationmark.arrow.circlepath"
                        color: Theme.systemRed
                        size: 18
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Not responding"
                        color: Theme.systemRed
                        font: Theme.font(Appearance.Title3, Font.DemiBold)
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    GlassButton {
                        objectName: "forceQuitAll"
                        text: "Force quit all " + view.vm.frozenApps.length
                        symbol: "xmark.octagon.fill"
                        prominent: true
                        destructive: true
                        enabled: !view.vm.isScanning
                        onClicked: view.vm.startForceQuitAllFrozen()
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: "These apps are not answering. Force quitting is the only way to close them, and unsaved work in them is already unreachable."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: view.vm.frozenApps
                    AppRow {
                        required property var modelData
                        Layout.fillWidth: true
                        app: modelData
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Text {
                        textFormat: Text.PlainText
                        text: "Open apps"
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Title3, Font.DemiBold)
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "status"
                        visible: view.vm.status.length > 0
                        text: Appearance.shownText(view.vm.status)
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption)
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignRight
                        Layout.maximumWidth: 420
                    }
                }
                EmptyState {
                    objectName: "nothingOpen"
                    visible: view.vm.hasScanned && view.vm.apps.length === 0
                    Layout.fillWidth: true
                    symbol: "macwindow"
                    title: "Nothing else is open"
                    description: "Only Korvane is running."
                }
                Repeater {
                    model: view.vm.openApps
                    AppRow {
                        required property var modelData
                        Layout.fillWidth: true
                        app: modelData
                    }
                }
            }
            Item {
                Layout.preferredHeight: 4
            }
        }
    }

    KitDialog {
        id: confirmDialog
        objectName: "confirmDialog"
        anchors.centerIn: parent
        modal: true
        width: Math.min(460, view.width - 40)
        title: "Force quit " + (view.confirmForce ? Appearance.shownText(view.confirmForce.name) : "") + "?"
        onClosed: view.confirmForce = null

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        contentItem: Text {
            textFormat: Text.PlainText
            text: "Anything you have not saved in " + (view.confirmForce ? Appearance.shownText(view.confirmForce.name) : "this app") + " will be lost. There is no way to save first, because the app is not answering."
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            font: Theme.sizedFont(13)
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                text: "Leave it open"
                onClicked: confirmDialog.close()
            }
            GlassButton {
                objectName: "confirmForceQuit"
                text: "Force quit"
                prominent: true
                destructive: true
                onClicked: {
                    if (view.confirmForce)
                        view.vm.forceQuit(view.confirmForce.pid)
                    confirmDialog.close()
                    rescan.restart()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }
}
