import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The daily clean ("Daily wipe"): whether it is on and when it runs, what it cleans, the
// buttons that turn it on, update it, turn it off or run it at once, and the recent runs
// from its log. Everything shown is the model's; the screen keeps no state of its own.
Item {
    id: view

    required property ScheduleModel vm
    // The root model; the routing hands it to every screen.
    property AppModel model: null

    readonly property color tint: Qt.rgba(0.5, 0.65, 1.0, 1.0)

    function twoDigits(n) {
        return (n < 10 ? "0" : "") + n
    }

    implicitWidth: 720
    implicitHeight: 640

    // Read back from the property list and the log each time the page comes into view.
    Component.onCompleted: if (visible) vm.load()
    onVisibleChanged: if (visible) vm.load()

    component ScheduleSwitch: KitSwitch {
        Layout.fillWidth: true
        tint: view.tint
        labelColor: enabled ? Theme.textPrimary : Theme.textTertiary
    }

    component TimePicker: KitComboBox {
        id: picker
        property var values: []
        property int value: 0
        signal picked(int value)
        // Two digits and the arrows at any text size.
        Layout.preferredWidth: Math.round(70 * Theme.fontScale)
        font: Theme.sizedFont(13)
        model: values.map(v => view.twoDigits(v))
        // The list lives in the window's overlay, out of reach of the box's palette, so its
        // entries set their own colours.
        delegate: ItemDelegate {
            required property string modelData
            required property int index
            width: picker.width
            highlighted: picker.highlightedIndex === index
            contentItem: Text {
                textFormat: Text.PlainText
                text: modelData
                color: Theme.textPrimary
                font: picker.font
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: highlighted ? Theme.alpha(Theme.accent, 0.55) : "transparent"
            }
        }
        // A value read back that is not among the choices matches none.
        currentIndex: values.indexOf(value)
        displayText: currentIndex >= 0 ? currentText : ""
        onActivated: index => picked(values[index])
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        ScrollBar.vertical.objectName: "scheduleScrollBar"

        ColumnLayout {
            objectName: "scheduleColumn"
            // The bar is always shown and drawn over the content: the cards end left of it.
            width: scroller.availableWidth - scroller.ScrollBar.vertical.width - 4
            spacing: 12

            HeaderCard {
                objectName: "scheduleHeader"
                Layout.fillWidth: true
                title: Navigation.moduleTitle(Module.Schedule)
                symbol: "clock.arrow.2.circlepath"
                blurb: "Runs once a day in the background, even when Korvane is closed. Only the safe tiers you tick get cleaned. Your files, models, and git data are never touched."
                tint: view.tint

                Row {
                    spacing: 20
                    StatTile {
                        objectName: "statusTile"
                        label: "status"
                        value: view.vm.isInstalled ? "On" : "Off"
                    }
                    StatTile {
                        objectName: "timeTile"
                        label: "runs at"
                        value: view.twoDigits(view.vm.hour) + ":" + view.twoDigits(view.vm.minute)
                    }
                }
                // Where nothing can be scheduled, said at the top before anything is pressed.
                Text {
                    textFormat: Text.PlainText
                    objectName: "unavailableNote"
                    visible: view.vm.unavailable.length > 0
                    width: parent.width
                    text: Appearance.shownBody(view.vm.unavailable)
                    color: "white"
                    font: Theme.font(Appearance.Callout, Font.DemiBold)
                    wrapMode: Text.Wrap
                }
            }

            Card {
                Layout.fillWidth: true
                padding: 16
                spacing: 10

                ColumnLayout {
                    width: parent.width
                    spacing: 10

                    ScheduleSwitch {
                        objectName: "projectCachesSwitch"
                        text: "Project build output, caches and logs in ~/Documents/GitHub"
                        checked: view.vm.cleanProjectCaches
                        onToggled: view.vm.cleanProjectCaches = checked
                    }
                    ScheduleSwitch {
                        objectName: "environmentsSwitch"
                        text: "Also node_modules, .venv and .uv-cache (they are rebuilt on next install)"
                        // Greyed out, not reset: the value still goes into the command.
                        enabled: view.vm.cleanProjectCaches
                        checked: view.vm.cleanEnvironments
                        onToggled: view.vm.cleanEnvironments = checked
                    }
                    ScheduleSwitch {
                        objectName: "globalCachesSwitch"
                        // Xcode keeps its caches only on a Mac.
                        text: Qt.platform.os === "osx" ? "Package-manager and Xcode caches" : "Package-manager caches"
                        checked: view.vm.cleanGlobalCaches
                        onToggled: view.vm.cleanGlobalCaches = checked
                    }
                    ScheduleSwitch {
                        objectName: "snapshotSwitch"
                        text: "Then snapshot ~/Documents/GitHub to " + (view.model ? view.model.archiveDriveRoot : "the Storage drive") + " (skipped when unplugged)"
                        checked: view.vm.snapshotToStorage
                        onToggled: view.vm.snapshotToStorage = checked
                    }

                    RowLayout {
                        spacing: 8
                        Text {
                            textFormat: Text.PlainText
                            text: "Time"
                            color: Theme.textPrimary
                            font: Theme.sizedFont(13)
                        }
                        TimePicker {
                            objectName: "hourPicker"
                            values: Array.from({ length: 24 }, (_, i) => i)
                            value: view.vm.hour
                            onPicked: v => view.vm.hour = v
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: ":"
                            color: Theme.textPrimary
                            font: Theme.sizedFont(13)
                        }
                        TimePicker {
                            objectName: "minutePicker"
                            values: [0, 15, 30, 45]
                            value: view.vm.minute
                            onPicked: v => view.vm.minute = v
                        }
                    }

                    TextEdit {
                        objectName: "commandSummary"
                        Layout.fillWidth: true
                        text: Appearance.shownBody(view.vm.commandSummary)
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.textSecondary
                        selectionColor: Theme.alpha(Theme.accent, 0.4)
                        font: Theme.font(Appearance.Caption, Font.Normal, Appearance.Monospaced)
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        BigButton {
                            objectName: "installButton"
                            symbol: "checkmark"
                            title: view.vm.isInstalled ? "Update schedule" : "Turn on daily wipe"
                            // A snapshot alone is not something this screen schedules; nothing
                            // is where scheduling is not available.
                            enabled: view.vm.unavailable.length === 0
                                     && (view.vm.cleanProjectCaches || view.vm.cleanGlobalCaches)
                            onClicked: view.vm.startInstall()
                        }
                        GlassButton {
                            objectName: "removeButton"
                            visible: view.vm.isInstalled
                            text: "Turn off"
                            onClicked: view.vm.startRemove()
                        }
                        GlassButton {
                            objectName: "runNowButton"
                            visible: view.vm.isInstalled
                            text: "Run now"
                            enabled: !view.vm.isRunning
                            onClicked: view.vm.startRunNow()
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "statusText"
                            Layout.maximumWidth: Math.max(120, scroller.availableWidth * 0.45)
                            text: Appearance.shownBody(view.vm.status)
                            color: Theme.textSecondary
                            font: Theme.sizedFont(12)
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignRight
                        }
                    }
                }
            }

            Card {
                objectName: "recentRuns"
                visible: view.vm.lastRuns.length > 0
                Layout.fillWidth: true
                padding: 16

                ColumnLayout {
                    width: parent.width
                    spacing: 6
                    Text {
                        textFormat: Text.PlainText
                        text: "Recent runs"
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Headline, Font.DemiBold)
                    }
                    TextEdit {
                        Layout.fillWidth: true
                        text: Appearance.shownLog(view.vm.lastRuns)
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.textPrimary
                        selectionColor: Theme.alpha(Theme.accent, 0.4)
                        font: Theme.font(Appearance.Caption, Font.Normal, Appearance.Monospaced)
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Appearance.shownText(view.vm.logPath)
                        color: Theme.textTertiary
                        font: Theme.font(Appearance.Caption2)
                        elide: Text.ElideMiddle
                    }
                }
            }
        }
    }
}
