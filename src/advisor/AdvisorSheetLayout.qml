import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The layout both local AI sheets share: header, explanation, the control card with the
// model's state and buttons, then the empty state or the streamed answer. Everything shown
// is read from the model; the sheet that uses it supplies its texts and the Analyse action.
Item {
    id: sheet

    required property AdvisorModel vm
    property string title
    property string explanation
    property string analyseLabel: "Analyse"
    // Beyond the model's own busy flags (the advisor sheet also needs findings).
    property bool canAnalyse: true
    property bool offersPicker: false
    property string emptyTitle
    property string emptyReady
    property string emptyNotReady

    signal analyse()
    signal dismissed()

    implicitWidth: 720
    implicitHeight: 620

    // Opening the sheet looks for a server unless one is ready.
    Component.onCompleted: {
        if (!vm.serverReady)
            vm.requestDetect()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Symbol {
                name: "brain"
                size: Theme.font(Appearance.Title3).pixelSize + 4
                color: Theme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: sheet.title
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font: Theme.font(Appearance.Title3, Font.DemiBold)
                elide: Text.ElideRight
            }
            GlassButton {
                objectName: "doneButton"
                text: "Done"
                onClicked: sheet.dismissed()
            }
        }

        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: sheet.explanation
            color: Theme.textSecondary
            font: Theme.font(Appearance.Callout)
            wrapMode: Text.WordWrap
        }

        Card {
            Layout.fillWidth: true
            padding: 12

            RowLayout {
                width: parent.width
                spacing: 10

                Rectangle {
                    objectName: "statusDot"
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: sheet.vm.serverReady ? Theme.systemGreen : Theme.systemOrange
                }
                Text {
                    objectName: "statusLine"
                    Layout.fillWidth: true
                    text: sheet.vm.shownStatus
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                }
                ModelPicker {
                    objectName: "modelPicker"
                    visible: sheet.offersPicker && sheet.vm.serverReady && sheet.vm.availableModels.length >= 2
                    vm: sheet.vm
                    Layout.maximumWidth: 220
                    Layout.preferredWidth: 220
                }
                Spinner {
                    objectName: "progress"
                    visible: sheet.vm.isPreparing || sheet.vm.isThinking
                    running: visible && !Theme.renderMode
                    implicitWidth: 18
                    implicitHeight: 18
                }
                GlassButton {
                    objectName: "startButton"
                    visible: !sheet.vm.serverReady
                    enabled: !sheet.vm.isPreparing
                    text: "Start local model"
                    onClicked: sheet.vm.requestStartLocalModel()
                }
                GlassButton {
                    objectName: "analyseButton"
                    text: sheet.analyseLabel
                    symbol: "sparkles"
                    prominent: true
                    enabled: sheet.canAnalyse && !sheet.vm.isThinking && !sheet.vm.isPreparing
                    onClicked: sheet.analyse()
                }
            }
        }

        // Nothing to show yet.
        EmptyState {
            objectName: "emptyState"
            visible: !sheet.vm.hasOutput && !sheet.vm.isThinking
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 200
            symbol: "text.bubble"
            title: sheet.emptyTitle
            description: sheet.vm.serverReady ? sheet.emptyReady : sheet.emptyNotReady
        }

        // The answer as it streams in, plain text, selectable for copying.
        Item {
            objectName: "answerCard"
            visible: sheet.vm.hasOutput || sheet.vm.isThinking
            Layout.fillWidth: true
            Layout.fillHeight: true

            CardGlass {
                anchors.fill: parent
                cornerRadius: 16
            }
            Flickable {
                id: answerScroll
                anchors.fill: parent
                clip: true
                contentWidth: width
                contentHeight: answer.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                // The answer grows by appending what was published, a few times a second,
                // so a long answer is never laid out again as a whole while it streams.
                TextEdit {
                    id: answer
                    objectName: "answerText"

                    property string pending: ""
                    property bool placeholder: true

                    function reload() {
                        flushTimer.stop()
                        pending = ""
                        placeholder = !sheet.vm.hasOutput
                        text = placeholder ? "…" : sheet.vm.shownOutput
                    }
                    // At most a slice per turn, so a burst never holds the screen for long;
                    // the rest follows on the next turns.
                    function flush() {
                        flushTimer.stop()
                        if (pending.length === 0)
                            return
                        const slice = pending.substring(0, 2000)
                        pending = pending.substring(slice.length)
                        if (placeholder) {
                            placeholder = false
                            text = slice
                        } else {
                            insert(length, slice)
                        }
                        if (pending.length > 0)
                            flushTimer.start()
                    }

                    width: answerScroll.width
                    padding: 14
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    color: Theme.textPrimary
                    selectionColor: Theme.alpha(Theme.accent, 0.45)
                    selectedTextColor: Theme.textPrimary
                    font: Theme.font(Appearance.Callout)
                    Component.onCompleted: reload()
                }
            }
            Timer {
                id: flushTimer
                interval: 80
                onTriggered: answer.flush()
            }
            Connections {
                target: sheet.vm
                function onShownOutputAppended(text) {
                    answer.pending += text
                    if (!flushTimer.running)
                        flushTimer.start()
                }
                function onOutputReplaced() {
                    answer.reload()
                }
                // The answer is whole when the request ends.
                function onIsThinkingChanged() {
                    if (!sheet.vm.isThinking)
                        answer.flush()
                }
            }
        }
    }
}
