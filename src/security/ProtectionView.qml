import QtQuick
import QtQuick.Controls
import Korvane

// The protection checks with their score, the one-tap switches and "Lock down everything".
// Shown inside the Security Level screen; with renderMode it has no scroll view of its own
// and starts no check.
Item {
    id: view

    required property ProtectionModel vm
    property bool renderMode: false
    property bool confirmLockdown: false
    property bool showAdvanced: false
    // Room around the cards when the view is a page of its own rather than part of another.
    property real pagePadding: 0
    property string note: ""

    readonly property var basicChecks: vm.checks.filter(c => !c.advanced)
    readonly property var advancedChecks: vm.checks.filter(c => c.advanced)
    readonly property int goodCount: vm.checks.filter(c => c.stateRaw === "good").length

    implicitWidth: 700
    implicitHeight: page.implicitHeight + 2 * pagePadding

    function stateColor(state) {
        return state === "good" ? Theme.goodGreen : state === "warn" ? Theme.systemOrange : Theme.textTertiary
    }
    function stateSymbol(state) {
        return state === "good" ? "checkmark.circle.fill" : state === "warn" ? "exclamationmark.triangle.fill" : "questionmark.circle"
    }

    Component.onCompleted: {
        if (!renderMode && !vm.checkedUpdates && !vm.isBusy)
            vm.check(true)
    }

    component CheckRow: Item {
        id: row
        required property var modelData
        objectName: "checkRow"
        width: parent ? parent.width : 0
        height: Math.max(rowText.implicitHeight, openButton.implicitHeight) + 10

        Symbol {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            name: view.stateSymbol(row.modelData.stateRaw)
            size: 18
            color: view.stateColor(row.modelData.stateRaw)
        }
        Column {
            id: rowText
            anchors.verticalCenter: parent.verticalCenter
            x: mark.width + 10
            width: row.width - x - (openButton.visible ? openButton.width + 10 : 0)
            spacing: 2
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: Appearance.shownText(row.modelData.title)
                color: Theme.textPrimary
                font: Theme.font(Appearance.Body, Font.DemiBold)
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: Appearance.shownBody(row.modelData.detail)
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.Wrap
            }
        }
        GlassButton {
            id: openButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Open"
            small: true
            visible: row.modelData.hasSettingsURL && row.modelData.stateRaw === "warn"
            onClicked: {
                if (!view.vm.openSettings(row.modelData.settingsURL))
                    view.note = "System Settings is only on macOS; change this setting there."
            }
        }
    }

    Column {
        id: page
        x: view.pagePadding
        y: view.pagePadding
        width: view.width - 2 * view.pagePadding
        spacing: 12

        Card {
            width: parent.width
            spacing: 10

            Row {
                width: parent.width
                spacing: 16

                Item {
                    id: ring
                    objectName: "scoreRing"
                    width: 64
                    height: 64
                    readonly property real fraction: view.vm.hasChecked ? view.vm.score / 100 : 0
                    readonly property color tint: Appearance.scoreColor(view.vm.score)

                    ProgressRing {
                        anchors.fill: parent
                        // Through a layer: kept inside the scrolling page's clip on the
                        // raster renderer.
                        layer.enabled: true
                        lineWidth: 7
                        fraction: ring.fraction
                        arcColor: ring.tint
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: view.vm.hasChecked ? view.vm.score : "–"
                        color: Theme.textPrimary
                        font: Theme.sizedFont(18, Font.Bold, Appearance.Rounded)
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - ring.width - checkButton.width - 32
                    spacing: 3
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: "Protection score"
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Headline)
                        elide: Text.ElideRight
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: view.vm.isBusy ? "Checking your security settings…"
                              : view.vm.hasChecked ? view.goodCount + " of " + Appearance.counted(view.vm.checks.length, "check") + (view.goodCount === 1 ? " is good." : " are good.")
                                                   : "Not checked yet."
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Callout)
                        wrapMode: Text.Wrap
                    }
                }
                GlassButton {
                    id: checkButton
                    objectName: "checkAgainButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Check again"
                    symbol: "arrow.clockwise"
                    small: true
                    enabled: !view.vm.isBusy
                    onClicked: view.vm.check(true)
                }
            }

            Repeater {
                model: view.basicChecks
                delegate: CheckRow {}
            }

            GlassButton {
                objectName: "advancedChecksButton"
                visible: view.advancedChecks.length > 0
                text: view.showAdvanced ? "Hide advanced checks" : "Show advanced checks"
                symbol: view.showAdvanced ? "chevron.up" : "chevron.down"
                small: true
                onClicked: view.showAdvanced = !view.showAdvanced
            }
            Repeater {
                // Only once asked for: the button above says whether they are shown.
                model: view.showAdvanced ? view.advancedChecks : []
                delegate: CheckRow {}
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                visible: view.note.length > 0
                text: view.note
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.Wrap
            }
        }

        Card {
            width: parent.width
            spacing: 8

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: "Security switches"
                color: Theme.textPrimary
                font: Theme.font(Appearance.Headline)
            }
            Repeater {
                model: view.vm.controls
                delegate: Item {
                    id: switchRow
                    required property var modelData
                    objectName: "switchRow"
                    width: parent ? parent.width : 0
                    height: Math.max(switchText.implicitHeight, toggle.implicitHeight) + 8

                    Column {
                        id: switchText
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - toggle.width - 12
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: Appearance.shownText(switchRow.modelData.title) + (switchRow.modelData.needsAdmin ? "  ·  needs your password" : "")
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Body)
                            elide: Text.ElideRight
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: Appearance.shownBody(switchRow.modelData.detail)
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Caption)
                            wrapMode: Text.Wrap
                        }
                    }
                    KitSwitch {
                        id: toggle
                        objectName: "switch-" + switchRow.modelData.id
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        checked: switchRow.modelData.isOn
                        enabled: !switchRow.modelData.busy && !view.vm.isLockingDown && !view.vm.isBusy
                        spacing: 0
                        implicitWidth: 38
                        implicitHeight: 22
                        disabledOpacity: 0.45
                        onToggled: {
                            // The model's reading decides the state, not the click.
                            checked = Qt.binding(() => switchRow.modelData.isOn)
                            view.vm.toggle(switchRow.modelData.id)
                        }
                    }
                }
            }

            Row {
                spacing: 10
                GlassButton {
                    objectName: "lockDownButton"
                    text: "Lock down everything"
                    symbol: "lock.fill"
                    prominent: true
                    enabled: !view.vm.isLockingDown && !view.vm.isBusy && view.vm.controls.length > 0
                    onClicked: view.confirmLockdown = true
                }
                // The status's one-line width: a wrapping text's own implicitWidth follows the
                // width it is given.
                TextMetrics {
                    id: lockdownLine
                    font: lockdownNote.font
                    text: lockdownNote.text
                }
                Text {
                    id: lockdownNote
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: Appearance.shownBody(view.vm.lockdownStatus)
                    visible: text.length > 0
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    width: Math.min(Math.ceil(lockdownLine.advanceWidth) + 1, page.width - 260)
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Dialog {
        id: lockdownDialog
        objectName: "lockdownDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: view.confirmLockdown
        title: "Lock down everything?"
        width: Math.min(420, view.width - 40)
        onClosed: view.confirmLockdown = false
        background: Rectangle {
            radius: 14
            color: "#2c2c2e"
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        header: Text {
            textFormat: Text.PlainText
            text: lockdownDialog.title
            padding: 16
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
        }
        contentItem: Text {
            textFormat: Text.PlainText
            text: "Every switch that is off is turned on. Most need your administrator password."
            color: Theme.textSecondary
            font: Theme.font(Appearance.Callout)
            wrapMode: Text.Wrap
        }
        footer: Row {
            padding: 12
            spacing: 10
            layoutDirection: Qt.RightToLeft
            GlassButton {
                objectName: "confirmLockdownButton"
                text: "Lock down"
                prominent: true
                onClicked: {
                    view.confirmLockdown = false
                    view.vm.lockDown()
                }
            }
            GlassButton {
                text: "Cancel"
                onClicked: view.confirmLockdown = false
            }
        }
    }
}
