import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The screen of a task pane: header with the caller's status view, "Preview" and the
// apply button (confirmed first), the outcome of the last run, and the console.
Item {
    id: view
    required property TaskPane vm
    property string symbol
    property string destructiveMessage
    // The caller's status view, placed at the top of the header card's content.
    property Component status
    property bool confirmApply: false

    onConfirmApplyChanged: {
        if (confirmApply)
            confirm.open();
        else
            confirm.close();
    }

    implicitWidth: 900
    implicitHeight: 700

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            x: 20
            width: scroll.availableWidth - 40
            spacing: 12

            Item {
                Layout.preferredHeight: 4
            }

            HeaderCard {
                Layout.fillWidth: true
                title: Appearance.shownBody(view.vm.title)
                symbol: view.symbol
                blurb: Appearance.shownBody(view.vm.blurb)
                tint: Theme.headerTint

                Loader {
                    width: parent.width
                    active: view.status !== null
                    sourceComponent: view.status
                    visible: active && item !== null && item.implicitHeight > 0
                }
                // The buttons, and how the last run ended at the far end of their line; where
                // that does not fit beside them, it goes on the next line.
                Flow {
                    id: actions
                    width: parent.width
                    spacing: 10

                    GlassButton {
                        id: previewButton
                        text: qsTr("Preview")
                        symbol: "eye"
                        tint: "white"
                        enabled: !view.vm.isBusy
                        onClicked: view.vm.run(false)
                    }
                    GlassButton {
                        id: applyButton
                        text: Appearance.shownText(view.vm.applyLabel)
                        symbol: "play.fill"
                        prominent: true
                        tint: "white"
                        enabled: !view.vm.isBusy
                        onClicked: view.confirmApply = true
                    }
                    Spinner {
                        id: busySpinner
                        visible: view.vm.isBusy
                        running: visible && !Theme.renderMode
                        implicitWidth: 20
                        implicitHeight: 20
                    }
                    Item {
                        readonly property real besideButtons: actions.width - previewButton.width - applyButton.width
                                                             - (busySpinner.visible ? busySpinner.width + actions.spacing : 0)
                                                             - 2 * actions.spacing - 0.5
                        visible: result.shown
                        width: besideButtons >= result.implicitWidth ? besideButtons : result.implicitWidth
                        height: Math.max(result.implicitHeight, previewButton.height)
                        Row {
                            id: result
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            readonly property bool shown: view.vm.lastExit !== undefined
                            readonly property bool ok: view.vm.lastExit === 0
                            readonly property color tone: ok ? Theme.systemGreen : Theme.systemRed
                            visible: shown
                            spacing: 5
                            Symbol {
                                name: result.ok ? "checkmark.circle" : "xmark.octagon"
                                size: 15
                                color: result.tone
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: result.ok ? qsTr("Finished") : qsTr("Failed (%1)").arg(result.shown ? Number(view.vm.lastExit) : 0)
                                color: result.tone
                                font: Theme.sizedFont(13, Font.DemiBold)
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }
            }

            ConsoleView {
                Layout.fillWidth: true
                Layout.preferredHeight: 420
                visible: count > 0
                lineModel: view.vm.logLines
            }

            Item {
                Layout.preferredHeight: 4
            }
        }
    }

    KitDialog {
        id: confirm
        anchors.centerIn: parent
        modal: true
        title: Appearance.shownText(view.vm.applyLabel) + "?"
        width: Math.min(420, view.width - 40)
        onClosed: view.confirmApply = false

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        contentItem: Text {
            textFormat: Text.PlainText
            text: Appearance.shownBody(view.destructiveMessage)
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
                text: qsTr("Cancel")
                onClicked: confirm.close()
            }
            GlassButton {
                text: Appearance.shownText(view.vm.applyLabel)
                prominent: true
                destructive: true
                onClicked: {
                    confirm.close();
                    view.vm.run(true);
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }
}
