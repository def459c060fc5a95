import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Universal binaries: the apps whose main executable carries code for more than this
// Mac's architecture, what stripping each would save, and stripping the ticked ones.
Item {
    id: view

    required property LipoModel vm
    property AppModel model: null
    property bool confirm: false

    readonly property color tint: Qt.rgba(0.3, 0.72, 0.68, 1)

    implicitWidth: 900
    implicitHeight: 700

    Component.onCompleted: {
        if (!view.vm.hasScanned && !view.vm.isBusy)
            view.vm.startScan()
    }

    onConfirmChanged: confirm ? confirmDialog.open() : confirmDialog.close()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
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
                    title: Navigation.moduleTitle(Module.Lipo)
                    symbol: "cpu"
                    // Only a Mac runs one half of a universal app, and only there are lipo and codesign.
                    blurb: Qt.platform.os === "osx"
                           ? "Some apps ship code for both Apple silicon and Intel. This Mac only runs the Apple silicon half, so the other half can be stripped. Apps from the App Store may bring it back on their next update."
                           : "Some apps ship code for both Apple silicon and Intel. Finding and stripping the half a computer doesn't run needs lipo and codesign, which this system doesn't have, so nothing is listed here."
                    tint: view.tint

                    Flow {
                        width: parent.width
                        spacing: 20
                        StatTile {
                            label: "universal apps"
                            value: view.vm.hasScanned && view.vm.couldInspect ? String(view.vm.fatApps.length) : "-"
                        }
                        StatTile {
                            label: "ticked savings"
                            value: view.vm.hasScanned ? Appearance.formatBytes(view.vm.selectedSavings) : "-"
                        }
                        ToolSwitch {
                            objectName: "pruneSwitch"
                            small: true
                            text: "Also drop unused languages"
                            tint: view.tint
                            checked: view.vm.pruneLanguages
                            onToggled: view.vm.pruneLanguages = checked
                        }
                        GlassButton {
                            objectName: "scanButton"
                            text: "Scan"
                            symbol: "arrow.clockwise"
                            enabled: !view.vm.isBusy
                            onClicked: view.vm.startScan()
                        }
                    }
                }

                Card {
                    visible: view.vm.hasScanned
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    padding: 14
                    spacing: 2

                    // No app listed: say why rather than show an empty card.
                    Text {
                        textFormat: Text.PlainText
                        objectName: "emptyNote"
                        visible: view.vm.fatApps.length === 0
                        width: parent.width
                        text: Appearance.shownBody(view.vm.emptyNote)
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Callout)
                        wrapMode: Text.Wrap
                    }

                    Repeater {
                        model: view.vm.fatApps
                        RowLayout {
                            id: row
                            required property var modelData
                            width: parent ? parent.width : 0
                            spacing: 10
                            CheckBox {
                                objectName: "tick"
                                checked: view.vm.selected.indexOf(row.modelData.id) >= 0
                                onToggled: view.vm.setTicked(row.modelData.id, checked)
                                padding: 0
                                Layout.topMargin: 3
                                Layout.bottomMargin: 3
                                FocusRing {
                                    shown: parent.visualFocus
                                    cornerRadius: 4
                                }
                            }
                            SizePill {
                                bytes: row.modelData.foreignBytes
                                tint: view.tint
                            }
                            AppIcon {
                                size: 22
                                source: view.vm.iconSource(row.modelData.path)
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 1
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: Appearance.shownText(row.modelData.name)
                                    color: Theme.textPrimary
                                    font: Theme.font(Appearance.Body, Font.Medium)
                                    elide: Text.ElideRight
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    Layout.fillWidth: true
                                    text: Appearance.shownText(row.modelData.detail)
                                    color: Theme.textSecondary
                                    font: Theme.font(Appearance.Caption)
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                }
                            }
                        }
                    }
                }
                Item {
                    Layout.preferredHeight: 0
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
            // Large text in a small window: the button goes under the status rather than
            // squeezing it to a word a line.
            GridLayout {
                id: barRow
                // Read from the items' own widths (the log's as it asks): a layout's own is
                // settled only while it lays out, and reading it here would lay the bar out
                // again and again.
                readonly property bool stacked: lipoStatus.implicitWidth + 30 + 270 + stripButton.implicitWidth + columnSpacing > width
                x: 20
                y: 10
                width: parent.width - 40
                columns: stacked ? 1 : 2
                columnSpacing: 10
                rowSpacing: 8

                RowLayout {
                    id: statusGroup
                    Layout.fillWidth: true
                    spacing: 10
                    Spinner {
                        visible: view.vm.isBusy
                        running: visible && !Theme.renderMode
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    Text {
                        id: lipoStatus
                        textFormat: Text.PlainText
                        objectName: "status"
                        text: Appearance.shownBody(view.vm.status)
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Callout)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        // Rounded up: the layout rounds a fractional maximum down, wrapping the last word.
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        Layout.minimumWidth: 60
                    }
                    LogDisclosure {
                        lines: view.vm.log
                        Layout.preferredWidth: 260
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                }
                BigButton {
                    id: stripButton
                    objectName: "stripButton"
                    Layout.alignment: Qt.AlignRight
                    title: "Strip ticked"
                    symbol: "scissors"
                    role: "destructive"
                    enabled: !view.vm.isBusy && view.vm.selected.length > 0
                    onClicked: view.confirm = true
                }
            }
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "confirmDialog"
        anchors.centerIn: parent
        modal: true
        width: Math.min(460, view.width - 40)
        title: "Strip " + Appearance.counted(view.vm.selected.length, "app") + "?"
        onClosed: view.confirm = false

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        contentItem: Text {
            textFormat: Text.PlainText
            text: "The Intel half is removed in place and only comes back by reinstalling. Each app is then re-signed ad hoc, so its developer's signature is replaced. Apps you cannot write to will ask for your password."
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
                text: "Cancel"
                onClicked: confirmDialog.close()
            }
            GlassButton {
                objectName: "confirmStrip"
                text: "Strip Intel code"
                prominent: true
                destructive: true
                onClicked: {
                    confirmDialog.close()
                    view.vm.startThinSelected()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }
}
