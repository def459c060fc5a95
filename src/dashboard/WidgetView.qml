import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The menu bar item's widget: the Mac's health at a glance, what needs attention, live
// processor and memory gauges with their history, the startup disk, the biggest memory
// user, the protections, quick actions and a way into the main window. Showing it starts
// the shared statistics loop when no window has yet.
Item {
    id: widget
    required property AppModel model
    readonly property var snapshot: model.stats.snapshot
    readonly property int score: snapshot.healthScore
    readonly property color green: Theme.goodGreen
    readonly property real cpu: snapshot.cpuUsage
    readonly property real mem: snapshot.memTotal >= 1 ? snapshot.memUsed / snapshot.memTotal : 0
    readonly property real diskUsed: snapshot.diskTotal >= 1 ? (snapshot.diskTotal - snapshot.diskFree) / snapshot.diskTotal : 0
    readonly property var alarms: state.alarms

    function levelColor(share, known) {
        return known && share > 0.9 ? Theme.systemRed : known && share > 0.75 ? Theme.systemOrange : widget.green
    }
    function go(module) {
        Qt.callLater(widget.model.open, module)
        state.bringMainWindowForward()
    }
    function goDashboard() {
        widget.model.select(Navigation.dashboardNav())
        state.bringMainWindowForward()
    }

    implicitWidth: 340
    implicitHeight: column.implicitHeight + 28

    WidgetModel {
        id: state
        app: widget.model
    }

    Component.onCompleted: {
        // Drawn as an image, the widget shows the figures it was given and samples nothing.
        if (Theme.renderMode)
            return
        widget.model.stats.startRefreshLoop()
        state.checkProtection()
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.dark ? Qt.rgba(0.1, 0.09, 0.2, 1) : Qt.rgba(0.97, 0.97, 0.99, 1) }
            GradientStop { position: 1; color: Theme.dark ? Qt.rgba(0.06, 0.06, 0.13, 1) : Qt.rgba(0.91, 0.92, 0.96, 1) }
        }
    }

    Column {
        id: column
        x: 14
        y: 14
        width: widget.width - 28
        spacing: 12

        // Header: the Mac's name, the health word, uptime and processes, and the score.
        Item {
            objectName: "widgetHeader"
            width: parent.width
            height: Math.max(headerLines.implicitHeight, healthGauge.height)
            TapHandler {
                onTapped: widget.goDashboard()
            }
            Column {
                id: headerLines
                anchors.left: parent.left
                anchors.right: healthGauge.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: state.hostName
                    color: Theme.textPrimary
                    font: Theme.sizedFont(15, Font.DemiBold)
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "healthWord"
                    text: DashboardText.healthLabel(widget.score)
                    color: Appearance.scoreColor(widget.score)
                    font: Theme.sizedFont(12, Font.DemiBold)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "headerLine"
                    width: parent.width
                    text: "Up " + Appearance.shownText(widget.snapshot.uptimeText) + " · " + Appearance.counted(widget.snapshot.processes, "process", "es")
                          + (widget.snapshot.battery >= 0 ? " · " + widget.snapshot.battery + "%" + (widget.snapshot.charging ? "⚡" : "") : "")
                    color: Theme.textSecondary
                    font: Theme.sizedFont(11)
                    elide: Text.ElideRight
                }
            }
            ArcGauge {
                id: healthGauge
                objectName: "healthGauge"
                anchors.right: parent.right
                size: 72
                value: widget.score / 100
                big: widget.score
                caption: "health"
                tint: Appearance.scoreColor(widget.score)
            }
        }

        // What needs attention.
        WidgetCard {
            objectName: "alarmCard"
            width: parent.width
            tint: widget.alarms.length > 0 ? Theme.systemOrange : state.allClear ? widget.green : Theme.textSecondary
            help: widget.alarms.length > 0 ? "Open what needs attention" : "Open Vitals"
            onTapped: {
                const standing = widget.alarms
                if (standing.length > 0)
                    widget.go(standing[0].module)
                else
                    widget.goDashboard()
            }
            Column {
                width: parent.width
                spacing: 8
                Item {
                    width: parent.width
                    height: Math.max(statusRow.implicitHeight, badge.height)
                    Row {
                        id: statusRow
                        spacing: 6
                        anchors.verticalCenter: parent.verticalCenter
                        // "All clear" only when every part reached a verdict.
                        Symbol {
                            name: widget.alarms.length > 0 ? "bell.badge.fill"
                                                           : state.allClear ? "checkmark.circle.fill" : "questionmark.circle.fill"
                            color: widget.alarms.length > 0 ? Theme.systemOrange : state.allClear ? widget.green : Theme.textSecondary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "alarmStatus"
                            text: state.alarmStatus
                            color: Theme.textPrimary
                            font: Theme.sizedFont(13, Font.DemiBold)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    CountBadge {
                        id: badge
                        visible: widget.alarms.length > 0
                        count: widget.alarms.length
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "alarmSummary"
                    visible: widget.alarms.length === 0
                    width: parent.width
                    text: state.summary
                    color: Theme.textSecondary
                    font: Theme.sizedFont(12)
                    wrapMode: Text.WordWrap
                }
                FlowChips {
                    visible: widget.alarms.length > 0
                    width: parent.width
                    items: widget.alarms
                }
            }
        }

        // Processor and memory, with their recent history.
        Row {
            width: parent.width
            spacing: 10
            WidgetMetric {
                objectName: "cpuCard"
                width: (parent.width - 10) / 2
                value: widget.cpu
                title: "CPU"
                history: widget.model.stats.cpuHistory
                detail: "load " + widget.snapshot.loadAvg.toFixed(1) + " · " + Appearance.counted(widget.snapshot.cores, "core")
                gaugeTint: widget.levelColor(widget.cpu, true)
                help: "Open Running Apps"
                onTapped: widget.go(Module.Running)
            }
            WidgetMetric {
                objectName: "memoryCard"
                width: (parent.width - 10) / 2
                value: widget.mem
                title: "Memory"
                history: widget.model.stats.memHistory
                detail: Appearance.formatBytes(widget.snapshot.memUsed) + " / " + Appearance.formatBytes(widget.snapshot.memTotal)
                gaugeTint: widget.levelColor(widget.mem, widget.snapshot.memTotal >= 1)
                help: "Open Tune-Up"
                onTapped: widget.go(Module.TuneUp)
            }
        }

        // The startup disk.
        WidgetCard {
            objectName: "diskCard"
            width: parent.width
            help: "Open Storage"
            onTapped: widget.go(Module.Storage)
            Column {
                width: parent.width
                spacing: 7
                Item {
                    width: parent.width
                    height: diskTitle.implicitHeight
                    Row {
                        spacing: 5
                        Symbol {
                            name: "internaldrive"
                            size: 11
                            color: Theme.accent
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            id: diskTitle
                            textFormat: Text.PlainText
                            text: "Startup disk"
                            color: Theme.textPrimary
                            font: Theme.sizedFont(12, Font.DemiBold)
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        text: Math.floor(widget.diskUsed * 100) + "% used"
                        color: widget.diskUsed > 0.9 ? Theme.systemOrange : Theme.textSecondary
                        font: Theme.sizedFont(11)
                    }
                }
                FuelGauge {
                    width: parent.width
                    fraction: widget.diskUsed
                    tint: widget.levelColor(widget.diskUsed, widget.snapshot.diskTotal >= 1)
                }
                Item {
                    width: parent.width
                    height: Math.max(freeText.implicitHeight, freeUp.implicitHeight)
                    // Wraps before it reaches the link at large text sizes.
                    Text {
                        id: freeText
                        textFormat: Text.PlainText
                        objectName: "diskFreeLine"
                        anchors.left: parent.left
                        anchors.right: freeUp.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: Appearance.formatBytes(widget.snapshot.diskFree) + " free of " + Appearance.formatBytes(widget.snapshot.diskTotal)
                        color: Theme.textSecondary
                        font: Theme.sizedFont(11)
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        id: freeUp
                        textFormat: Text.PlainText
                        anchors.right: parent.right
                        text: "Free Up"
                        color: Theme.accent
                        font: Theme.sizedFont(12, Font.DemiBold)
                        TapHandler {
                            onTapped: widget.go(Module.Storage)
                        }
                    }
                }
            }
        }

        // The biggest memory user.
        WidgetCard {
            objectName: "memoryUserCard"
            visible: widget.snapshot.topMemory.length > 0
            width: parent.width
            help: "Open Running Apps"
            onTapped: widget.go(Module.Running)
            Item {
                width: parent.width
                height: userTexts.implicitHeight
                Symbol {
                    id: userIcon
                    name: "app.dashed"
                    color: Theme.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    id: userTexts
                    anchors.left: userIcon.right
                    anchors.leftMargin: 8
                    anchors.right: userSize.left
                    anchors.rightMargin: 8
                    spacing: 1
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: "Biggest memory user"
                        color: Theme.textSecondary
                        font: Theme.sizedFont(11)
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: widget.snapshot.topMemory.length > 0 ? Appearance.shownText(widget.snapshot.topMemory[0].name) : ""
                        color: Theme.textPrimary
                        font: Theme.sizedFont(12, Font.DemiBold)
                        elide: Text.ElideRight
                    }
                }
                Text {
                    id: userSize
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: widget.snapshot.topMemory.length > 0 ? Appearance.formatBytes(widget.snapshot.topMemory[0].bytes) : ""
                    color: Theme.textPrimary
                    font: Theme.sizedFont(12, Font.DemiBold)
                }
            }
        }

        // The macOS protections.
        WidgetCard {
            objectName: "protectionCard"
            width: parent.width
            tint: state.protectionAllGood ? widget.green : state.protectionUnchecked ? Theme.textSecondary : Theme.systemOrange
            help: "Open Security Level"
            onTapped: widget.go(Module.Protection)
            Item {
                width: parent.width
                height: Math.max(protectionTexts.implicitHeight, reviewButton.implicitHeight)
                Symbol {
                    id: shield
                    name: state.protectionAllGood ? "checkmark.shield.fill" : state.protectionUnchecked ? "shield" : "exclamationmark.shield.fill"
                    size: 18
                    color: state.protectionAllGood ? widget.green : state.protectionUnchecked ? Theme.textSecondary : Theme.systemOrange
                    anchors.verticalCenter: parent.verticalCenter
                }
                Column {
                    id: protectionTexts
                    anchors.left: shield.right
                    anchors.leftMargin: 10
                    anchors.right: reviewButton.visible ? reviewButton.left : parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1
                    Text {
                        textFormat: Text.PlainText
                        text: "Protection"
                        color: Theme.textPrimary
                        font: Theme.sizedFont(13, Font.DemiBold)
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "protectionLine"
                        width: parent.width
                        text: state.protectionLine
                        color: Theme.textSecondary
                        font: Theme.sizedFont(12)
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
                GlassButton {
                    id: reviewButton
                    visible: state.protectionChecked && !state.protectionAllGood && !state.protectionUnchecked
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    small: true
                    prominent: true
                    tint: Theme.systemOrange
                    text: "Review"
                    onClicked: widget.go(Module.Protection)
                }
            }
        }

        // Quick actions.
        Column {
            width: parent.width
            spacing: 8
            // Side by side while both labels fit, one above the other at large text sizes.
            Grid {
                id: quickActions
                readonly property bool sideBySide: freeMemoryButton.implicitWidth + checkAppsButton.implicitWidth + 8 <= width
                width: parent.width
                columns: sideBySide ? 2 : 1
                spacing: 8
                GlassButton {
                    id: freeMemoryButton
                    objectName: "widgetFreeMemory"
                    width: quickActions.sideBySide ? (parent.width - 8) / 2 : parent.width
                    symbol: "memorychip"
                    text: widget.model.stats.isLoading ? "Freeing…" : "Free memory"
                    enabled: !widget.model.stats.isLoading
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Releases inactive memory and cached files back to the system."
                    onClicked: widget.model.stats.startPurge()
                }
                GlassButton {
                    id: checkAppsButton
                    objectName: "checkApps"
                    width: quickActions.sideBySide ? (parent.width - 8) / 2 : parent.width
                    symbol: "app.badge.checkmark"
                    text: "Check apps"
                    enabled: !state.processesScanning
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Looks for apps that have stopped responding."
                    onClicked: state.scanProcesses()
                }
            }
            GlassButton {
                objectName: "forceQuit"
                readonly property int n: state.frozenApps.length
                visible: n > 0
                width: parent.width
                prominent: true
                destructive: true
                symbol: "xmark.octagon.fill"
                text: "Force quit " + n + " frozen app" + (n === 1 ? "" : "s")
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "These apps are not answering. Anything unsaved in them will be lost."
                onClicked: confirmQuit.open()
            }
            GlassButton {
                objectName: "widgetPermissionHint"
                // Frozen-app detection asks apps through the Accessibility interface, which
                // this platform does not have: the button stays hidden rather than offer a
                // permission that cannot be granted here.
                visible: false
                width: parent.width
                small: true
                symbol: "hand.raised"
                text: "Allow Korvane to spot frozen apps"
            }
        }

        // Footer: Smart Scan takes a line of its own when its label does not fit beside the
        // two small buttons.
        Flow {
            id: footer
            readonly property real besideWidth: width - 20 - openButton.width - settingsButton.width
            width: parent.width
            spacing: 10
            GlassButton {
                objectName: "widgetSmartScan"
                width: implicitWidth <= footer.besideWidth ? footer.besideWidth : footer.width
                prominent: true
                symbol: "sparkles.rectangle.stack"
                text: "Smart Scan"
                onClicked: {
                    widget.goDashboard()
                    widget.model.overview.startSmartScan()
                }
            }
            GlassButton {
                id: openButton
                objectName: "widgetOpen"
                symbol: "arrow.up.forward.app"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Open Korvane"
                onClicked: state.bringMainWindowForward()
            }
            GlassButton {
                id: settingsButton
                objectName: "widgetSettings"
                symbol: "gearshape"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Settings"
                onClicked: {
                    if (!widget.model.showSettings)
                        widget.model.showSettings = true
                    state.bringMainWindowForward()
                }
            }
        }
    }

    // Force quitting loses whatever the apps had not saved: ask first, naming them.
    Popup {
        id: confirmQuit
        objectName: "confirmForceQuit"
        anchors.centerIn: parent
        width: parent.width - 28
        modal: true
        padding: 14
        background: Rectangle {
            radius: 12
            color: Theme.dark ? Qt.rgba(0.12, 0.11, 0.2, 0.98) : "white"
            border.width: 1
            border.color: Theme.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.12)
        }
        contentItem: Column {
            spacing: 10
            Text {
                textFormat: Text.PlainText
                width: confirmQuit.availableWidth
                text: "Force quit " + state.frozenApps.join(", ") + "?"
                color: Theme.textPrimary
                font: Theme.sizedFont(13, Font.DemiBold)
                wrapMode: Text.WordWrap
            }
            Text {
                textFormat: Text.PlainText
                width: confirmQuit.availableWidth
                text: "Anything unsaved in them will be lost."
                color: Theme.textSecondary
                font: Theme.sizedFont(12)
                wrapMode: Text.WordWrap
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                GlassButton {
                    text: "Cancel"
                    onClicked: confirmQuit.close()
                }
                GlassButton {
                    objectName: "confirmForceQuitButton"
                    prominent: true
                    destructive: true
                    text: "Force Quit"
                    onClicked: {
                        confirmQuit.close()
                        state.forceQuitFrozen()
                    }
                }
            }
        }
    }
}
