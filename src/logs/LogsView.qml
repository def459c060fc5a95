import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The logs tool: the header with the analysis control, the analysis results when there are
// some, and a browser of the seven log sources with reload and, for the crash reports,
// Clear (after a confirmation; the reports go to the Trash).
Item {
    id: view

    required property LogsModel vm
    property bool confirmClear: false

    implicitWidth: 1000
    implicitHeight: 800

    // The first visit reads the selected source; later ones show what was read.
    Component.onCompleted: {
        if (vm.text.length === 0)
            vm.startLoad()
    }

    onConfirmClearChanged: {
        if (confirmClear)
            clearDialog.open()
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 14

            Item {
                Layout.preferredHeight: 0
            }

            HeaderCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: Navigation.moduleTitle(Module.Logs)
                symbol: "doc.text.magnifyingglass"
                blurb: "The logs that matter, gathered in one place. Browse errors, crashes, Wi\u2011Fi, power and firewall logs, and read any one in plain text."
                tint: Qt.rgba(1.0, 0.58, 0.35, 1.0)

                RowLayout {
                    width: parent.width
                    spacing: 6
                    Symbol {
                        name: "lock.fill"
                        size: 12
                        color: Qt.rgba(1, 1, 1, 0.75)
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Qt.platform.os === "osx" ? "Runs entirely on this Mac. Nothing is uploaded." : "Runs entirely on this computer. Nothing is uploaded."
                        color: Qt.rgba(1, 1, 1, 0.75)
                        font: Theme.font(Appearance.Caption)
                        wrapMode: Text.Wrap
                    }
                    GlassButton {
                        objectName: "analyseButton"
                        text: view.vm.analyzed ? "Analyse again" : "Analyse logs"
                        symbol: "sparkles"
                        prominent: true
                        tint: "white"
                        enabled: !view.vm.scanning
                        onClicked: view.vm.startAnalyze()
                    }
                }
            }

            Card {
                objectName: "progressCard"
                visible: view.vm.scanning
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                padding: 16
                RowLayout {
                    width: parent.width
                    spacing: 12
                    Spinner {
                        running: parent.visible && !Theme.renderMode
                        implicitWidth: 20
                        implicitHeight: 20
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            text: "Analyzing your logs…"
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Headline)
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: view.vm.scanProgress.length > 0 ? Appearance.shownBody(view.vm.scanProgress)
                                                                  : "Reading errors, crashes, power, Wi-Fi and firewall logs."
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Callout)
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            LogAnalysisResults {
                visible: view.vm.analyzed
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                vm: view.vm
            }

            Text {
                textFormat: Text.PlainText
                Layout.leftMargin: 20
                text: "Browse the raw logs"
                color: Theme.textPrimary
                font: Theme.font(Appearance.Title3, Font.DemiBold)
            }

            LogBrowser {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 20
                Layout.preferredHeight: 380
                vm: view.vm
                onClearRequested: view.confirmClear = true
            }
        }
    }

    Dialog {
        id: clearDialog
        objectName: "clearDialog"
        anchors.centerIn: parent
        modal: true
        width: Math.min(480, view.width - 40)
        title: "Move the crash reports to the Trash?"
        onClosed: view.confirmClear = false

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        contentItem: Text {
            text: "Every report in \u201c" + Appearance.shownBody(view.vm.selected.clearPath) + "\u201d goes to the Trash, where it can be put back."
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font: Theme.font(Appearance.Callout)
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "cancelClear"
                text: "Cancel"
                onClicked: clearDialog.close()
            }
            GlassButton {
                objectName: "confirmClear"
                text: "Move to Trash"
                prominent: true
                destructive: true
                onClicked: {
                    view.vm.startClear()
                    clearDialog.close()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }
}
