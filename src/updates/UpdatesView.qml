import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Pending updates of Homebrew packages and apps, store apps and macOS, one card per source;
// check, update one or everything, install mas. Everything it shows is in the model.
Item {
    id: view

    required property UpdatesModel vm
    // The root model; the routing hands it to every screen.
    property AppModel model: null

    // Said when a button could not do its work on this computer.
    property string note: ""

    implicitWidth: 900
    implicitHeight: 700

    // The first visit checks once, without macOS; a check already running is left alone.
    Component.onCompleted: {
        if (!Theme.renderMode && !vm.hasChecked && !vm.isBusy)
            vm.startCheck(false)
    }

    function symbolFor(group) {
        if (group.indexOf("App") >= 0)
            return "app.badge"
        if (group.indexOf("macOS") >= 0)
            return "apple.logo"
        return "shippingbox"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Flickable {
            id: page
            objectName: "updatesPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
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
                y: 16
                width: page.width - 40
                spacing: 14

                HeaderCard {
                    Layout.fillWidth: true
                    title: Navigation.moduleTitle(Module.Updates)
                    symbol: "arrow.triangle.2.circlepath"
                    blurb: Qt.platform.os === "osx" ? "Keep everything up to date: your Homebrew packages and apps, Mac App Store apps, and macOS. Check for updates, then update one thing or everything at once." : "Keep everything up to date: your Homebrew packages. Check for updates, then update one thing or everything at once."
                    tint: Qt.rgba(0.24, 0.80, 0.95, 1)

                    RowLayout {
                        width: parent.width
                        spacing: 10
                        StatTile {
                            objectName: "availableTile"
                            label: "available"
                            // Nothing could be read: the count is unknown, not 0.
                            readonly property bool nothingRead: view.vm.nothingChecked && view.vm.actionableCount === 0
                            value: view.vm.hasChecked && !nothingRead ? String(view.vm.actionableCount) : "-"
                        }
                        // Trailing, and onto another line where the text is too large for
                        // one: the first button sits rightmost.
                        Flow {
                            Layout.fillWidth: true
                            Layout.preferredWidth: 0
                            layoutDirection: Qt.RightToLeft
                            spacing: 10
                            GlassButton {
                                objectName: "updateEverythingButton"
                                text: "Update everything"
                                symbol: "arrow.up.circle.fill"
                                prominent: true
                                tint: "white"
                                enabled: !view.vm.isBusy && view.vm.actionableCount > 0
                                onClicked: view.vm.startUpdateAll()
                            }
                            GlassButton {
                                objectName: "checkButton"
                                text: "Check for updates"
                                symbol: "arrow.clockwise"
                                tint: "white"
                                enabled: !view.vm.isBusy
                                onClicked: view.vm.startCheck(true)
                            }
                        }
                    }
                }

                Card {
                    visible: !view.vm.brewInstalled
                    Layout.fillWidth: true
                    RowLayout {
                        width: parent.width
                        spacing: 8
                        Symbol {
                            name: "info.circle"
                            size: 14
                            color: Theme.textSecondary
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "Homebrew isn't installed, so app and package updates aren't available. Install it from brew.sh."
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Callout)
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
                Card {
                    // Only where there is an App Store to check.
                    visible: view.vm.appStoreHere && view.vm.brewInstalled && !view.vm.masInstalled
                    Layout.fillWidth: true
                    RowLayout {
                        width: parent.width
                        spacing: 8
                        Symbol {
                            name: "bag"
                            size: 14
                            color: Theme.textSecondary
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "Add App Store update checking with “mas”."
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Callout)
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        GlassButton {
                            objectName: "installMasButton"
                            text: "Install mas"
                            enabled: !view.vm.isBusy
                            onClicked: view.vm.startInstallMas()
                        }
                    }
                }

                // Nothing pending, or a check under way: a re-check empties the list first,
                // and must not read as "up to date" while it runs.
                EmptyState {
                    objectName: "emptyState"
                    visible: view.vm.hasChecked && view.vm.updates.length === 0
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    // Up to date only when every source asked could be read; the model says
                    // what could not be, and why.
                    readonly property bool partial: view.vm.notChecked.length > 0
                    symbol: view.vm.isBusy ? "arrow.clockwise" : view.vm.nothingChecked ? "exclamationmark.triangle" : partial ? "questionmark.circle" : "checkmark.seal.fill"
                    title: view.vm.isBusy ? "Checking for updates…" : Appearance.shownBody(view.vm.summary)
                    description: view.vm.isBusy ? "" : Appearance.shownBody(view.vm.summaryDetail)
                }

                Repeater {
                    model: view.vm.groups
                    Card {
                        id: groupCard
                        required property string modelData
                        objectName: "updateGroup"
                        padding: 14
                        spacing: 8
                        Layout.fillWidth: true

                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: Appearance.shownBody(groupCard.modelData)
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Headline)
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        }
                        Repeater {
                            model: view.vm.updates.length >= 0 ? view.vm.updatesIn(groupCard.modelData) : []
                            RowLayout {
                                id: row
                                required property var modelData
                                width: parent ? parent.width : 0
                                spacing: 10
                                Symbol {
                                    name: view.symbolFor(groupCard.modelData)
                                    size: 16
                                    color: Theme.accent
                                }
                                ColumnLayout {
                                    spacing: 1
                                    Layout.fillWidth: true
                                    Text {
                                        textFormat: Text.PlainText
                                        text: Appearance.shownText(row.modelData.name)
                                        color: Theme.textPrimary
                                        font: Theme.font(Appearance.Body, Font.Medium)
                                        wrapMode: Text.Wrap
                                        Layout.fillWidth: true
                                    }
                                    Text {
                                        textFormat: Text.PlainText
                                        text: Appearance.shownText(row.modelData.detail)
                                        color: Theme.textSecondary
                                        font: Theme.font(Appearance.Caption)
                                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                        Layout.fillWidth: true
                                    }
                                }
                                GlassButton {
                                    objectName: "updateRowButton"
                                    visible: row.modelData.hasCommand
                                    text: "Update"
                                    small: true
                                    enabled: !view.vm.isBusy
                                    onClicked: view.vm.startUpdate(row.modelData)
                                }
                                GlassButton {
                                    objectName: "openSettingsButton"
                                    visible: !row.modelData.hasCommand
                                    text: "Open Settings"
                                    small: true
                                    onClicked: {
                                        if (!view.vm.openSoftwareUpdate())
                                            view.note = "macOS updates are installed from System Settings on a Mac; there is none on this computer."
                                    }
                                }
                            }
                        }
                    }
                }

                Text {
                    textFormat: Text.PlainText
                    objectName: "settingsNote"
                    visible: view.note.length > 0
                    text: view.note
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: barRow.implicitHeight + 20

            CardGlass {
                anchors.fill: parent
                cornerRadius: 0
            }
            RowLayout {
                id: barRow
                x: 20
                y: 10
                width: parent.width - 40
                spacing: 12
                Spinner {
                    visible: view.vm.isBusy
                    running: visible && !Theme.renderMode
                    implicitWidth: 18
                    implicitHeight: 18
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "updatesStatus"
                    text: Appearance.shownBody(view.vm.status)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                LogDisclosure {
                    lines: view.vm.log
                    Layout.preferredWidth: 320
                }
            }
        }
    }
}
