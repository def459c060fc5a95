import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The Trash watch: switches for watching and for starting with this screen, the watch's
// status, and every app that arrived in the Trash with Ignore and Clear leftovers.
Item {
    id: view

    required property SentinelModel vm
    property AppModel model: null

    readonly property color tint: Qt.rgba(1.0, 0.72, 0.3, 1)

    implicitWidth: 900
    implicitHeight: 700

    // Shown with "Start automatically" on: the watch starts, once; it keeps running after
    // the screen is left.
    Component.onCompleted: {
        if (AppSettings.sentinelAtLaunch && !view.vm.isEnabled)
            view.vm.start()
    }

    // The entry goes once the click that asked for it is over: its card is the sender.
    function dismissLater(appID) {
        Qt.callLater(view.vm.dismiss, appID)
    }

    // The app itself already lies in the Trash: the uninstaller is handed its leftovers only.
    function clearLeftovers(app) {
        if (view.model) {
            view.model.uninstaller.inspectLeftoversOnly(app.url)
            Qt.callLater(view.model.open, Module.Uninstaller)
        }
        view.dismissLater(app.id)
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 12

            Item {
                Layout.preferredHeight: 0
            }
            HeaderCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: Navigation.moduleTitle(Module.Sentinel)
                symbol: "eye"
                blurb: "While Korvane is open it can watch the Trash. Drag an app there and it will offer to clear out what the app left behind."
                tint: view.tint

                Flow {
                    width: parent.width
                    spacing: 16

                    ToolSwitch {
                        id: watchSwitch
                        objectName: "watchSwitch"
                        text: "Watch the Trash"
                        checked: view.vm.isEnabled
                        tint: "white"
                        knobColor: view.tint
                        // The switch shows what the watch became, not what was clicked: it
                        // springs back when the Trash can't be watched.
                        onToggled: {
                            if (view.vm.isEnabled)
                                view.vm.stop()
                            else
                                view.vm.start()
                            checked = Qt.binding(() => view.vm.isEnabled)
                        }
                    }
                    ToolSwitch {
                        objectName: "autoSwitch"
                        text: "Start automatically"
                        small: true
                        height: watchSwitch.height
                        checked: AppSettings.sentinelAtLaunch
                        tint: "white"
                        knobColor: view.tint
                        onToggled: AppSettings.sentinelAtLaunch = checked
                    }
                    Row {
                        spacing: 6
                        height: watchSwitch.height
                        Symbol {
                            name: view.vm.isEnabled ? "circle.fill" : "circle"
                            size: 11
                            color: view.vm.isEnabled ? Theme.systemGreen : Qt.rgba(1, 1, 1, 0.7)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "statusText"
                            text: Appearance.shownText(view.vm.status)
                            color: "white"
                            font: Theme.font(Appearance.Callout)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }

            EmptyState {
                objectName: "noTrashedApps"
                visible: view.vm.trashedApps.length === 0
                Layout.fillWidth: true
                Layout.topMargin: 20
                symbol: "trash"
                title: "No apps trashed yet"
                description: view.vm.isEnabled ? "Move an app to the Trash and it will appear here." : "Turn the watcher on to begin."
            }

            Repeater {
                model: view.vm.trashedApps
                Card {
                    id: card
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    padding: 14

                    RowLayout {
                        width: parent.width
                        spacing: 12
                        AppIcon {
                            size: 36
                            source: view.vm.iconSource(card.modelData.id)
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: Appearance.shownText(card.modelData.displayName)
                                color: Theme.textPrimary
                                font: Theme.font(Appearance.Headline)
                                elide: Text.ElideRight
                            }
                            Text {
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                                text: Appearance.shownText(card.modelData.bundleID.length > 0 ? card.modelData.bundleID : card.modelData.displayPath)
                                color: Theme.textSecondary
                                font: Theme.font(Appearance.Caption)
                                elide: Text.ElideMiddle
                            }
                        }
                        GlassButton {
                            objectName: "ignoreButton"
                            Layout.minimumWidth: implicitWidth
                            text: "Ignore"
                            onClicked: view.dismissLater(card.modelData.id)
                        }
                        BigButton {
                            objectName: "clearLeftoversButton"
                            Layout.minimumWidth: implicitWidth
                            title: "Clear leftovers"
                            symbol: "sparkles"
                            onClicked: view.clearLeftovers(card.modelData)
                        }
                    }
                }
            }
            Item {
                Layout.preferredHeight: 12
            }
        }
    }
}
