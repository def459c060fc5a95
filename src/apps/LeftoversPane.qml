import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The picked app in the uninstaller: its details and sizes, its leftovers grouped and
// ticked, the switch for the app itself, removal, export, the status and the log.
ColumnLayout {
    id: pane

    required property UninstallerModel vm
    readonly property var app: vm.selectedApp
    readonly property ScanListModel traces: vm.traces
    readonly property bool searching: vm.isBusy && !traces.hasScanned

    signal closeRequested
    signal removeRequested
    signal exportRequested

    spacing: 10

    Card {
        Layout.fillWidth: true
        padding: 16

        RowLayout {
            width: parent.width
            spacing: 12
            AppIcon {
                size: 48
                source: pane.app ? pane.vm.iconSource(pane.app.id) : ""
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: pane.app ? Appearance.shownText(pane.app.displayName) : ""
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Title3, Font.DemiBold)
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: {
                        if (!pane.app)
                            return ""
                        const parts = []
                        if (pane.app.bundleID.length > 0)
                            parts.push(Appearance.shownText(pane.app.bundleID))
                        if (pane.app.version.length > 0)
                            parts.push("v" + Appearance.shownText(pane.app.version))
                        return parts.join(" · ")
                    }
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    elide: Text.ElideRight
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 12
                    Text {
                        textFormat: Text.PlainText
                        objectName: "appSize"
                        text: "app " + (pane.vm.appBytesKnown ? Appearance.formatBytes(pane.vm.appBytes) : "…")
                        color: Theme.textSecondary
                        font: Theme.sizedFont(12)
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "leftoversSize"
                        text: "leftovers " + (pane.traces.hasScanned ? Appearance.formatBytes(pane.traces.totalBytes) : "…")
                        color: Theme.textSecondary
                        font: Theme.sizedFont(12)
                    }
                }
            }
            GlassButton {
                objectName: "closePane"
                symbol: "xmark"
                small: true
                Layout.alignment: Qt.AlignTop
                onClicked: pane.closeRequested()
            }
        }
    }

    ScrollView {
        id: scroll
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        Column {
            width: scroll.availableWidth
            spacing: 10

            Row {
                visible: pane.searching
                spacing: 10
                padding: 12
                Spinner {
                    running: parent.visible && !Theme.renderMode
                    implicitWidth: 22
                    implicitHeight: 22
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Looking for leftovers…"
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Repeater {
                model: !pane.searching && pane.traces.itemCount > 0 ? pane.traces.groups : []
                GroupCard {
                    required property string modelData
                    width: parent ? parent.width : 0
                    title: Appearance.shownBody(modelData)
                    bytes: pane.traces.viewRevision >= 0 ? pane.traces.bytesInGroup(modelData) : 0
                    rows: pane.traces.viewRevision >= 0 ? pane.traces.rowsInGroup(modelData) : []
                    // A new function whenever the ticks change, so the rows ask again.
                    isOn: {
                        const revision = pane.traces.selectionRevision
                        return item => revision >= 0 && pane.traces.isSelected(item.id)
                    }
                    onAll: pane.traces.selectGroup(modelData, true)
                    onNone: pane.traces.selectGroup(modelData, false)
                    onToggled: (item, on) => pane.traces.toggle(item, on)
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: !pane.searching && pane.traces.itemCount === 0
                padding: 12
                text: "Nothing outside the app bundle."
                color: Theme.textSecondary
                font: Theme.font(Appearance.Body)
            }
        }
    }

    Card {
        Layout.fillWidth: true
        padding: 12
        spacing: 8

        ToolSwitch {
            objectName: "includeApp"
            text: "Also remove the app itself"
            checked: pane.vm.includeApp
            onToggled: pane.vm.includeApp = checked
        }
        RowLayout {
            width: parent.width
            spacing: 8
            GlassButton {
                objectName: "exportButton"
                symbol: "square.and.arrow.up"
                ToolTip.visible: hovered
                ToolTip.text: "Export file list"
                onClicked: pane.exportRequested()
            }
            Item {
                Layout.fillWidth: true
            }
            BigButton {
                objectName: "removeButton"
                title: pane.vm.includeApp ? "Remove app" : "Remove ticked"
                symbol: "trash"
                role: "destructive"
                enabled: !pane.vm.isBusy && (pane.traces.selectedCount > 0 || pane.vm.includeApp)
                onClicked: pane.removeRequested()
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "status"
            visible: pane.vm.status.length > 0
            width: parent.width
            text: Appearance.shownBody(pane.vm.status)
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
            wrapMode: Text.Wrap
        }
        LogDisclosure {
            width: parent.width
            lines: pane.traces.log
        }
    }
}
