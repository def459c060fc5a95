import QtQuick
import QtQuick.Controls
import Korvane

// The walk-through of a level change: what is about to happen, the automatic changes in one
// go, then one page per setting the user must change in System Settings. Extreme Lockdown's
// warning comes first, exactly as in the preflight sheet.
Item {
    id: wizard

    required property PostureModel vm
    property int step: 0
    property bool autoRan: false
    property bool autoDone: false
    property string autoFailed: ""
    property var explaining: null
    // The settings to change by hand, fixed when the walk-through starts.
    property var guided: []
    property string note: ""
    property int historyBefore: 0

    readonly property var planned: vm.automaticChanges
    readonly property bool warningFirst: vm.needsExtremeConfirmation
    readonly property var current: step >= 1 && step <= guided.length ? guided[step - 1] : null

    implicitWidth: 680
    implicitHeight: 580

    Component.onCompleted: {
        guided = vm.pendingChanges.filter(c => !c.isAuto && vm.isIncludedId(c.id))
    }

    function start() {
        if (wizard.warningFirst)
            return // the warning must be passed first, whatever asked for the change
        if (planned.length === 0) {
            autoDone = true
            step = 1
            return
        }
        autoRan = true
        historyBefore = vm.history.length
        vm.applyLevel()
    }
    function finish() {
        Qt.callLater(vm.dismissSheet)
    }

    Connections {
        target: wizard.vm
        function onIsApplyingChanged() {
            if (!wizard.autoRan || wizard.autoDone || wizard.vm.isApplying)
                return
            wizard.autoDone = true
            // Nothing recorded means nothing ran: the prompt was refused or the run failed.
            if (wizard.vm.history.length === wizard.historyBefore)
                wizard.autoFailed = Appearance.shownBody(wizard.vm.statusMessage)
        }
    }

    Flickable {
        id: scroller
        anchors.top: parent.top
        anchors.bottom: footer.top
        width: parent.width
        clip: true
        interactive: !Theme.renderMode
        contentWidth: width
        contentHeight: body.implicitHeight + 36
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        Column {
            id: body
            x: 18
            y: 18
            width: scroller.width - 36
            spacing: 14

            PostureExtremeWarning {
                objectName: "wizardWarning"
                width: parent.width
                visible: wizard.warningFirst
                vm: wizard.vm
            }

            // Step 0: what is about to happen, then the automatic run.
            Column {
                visible: !wizard.warningFirst && wizard.step === 0
                width: parent.width
                spacing: 10
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: "Moving to " + PostureStyle.title(wizard.vm.selected)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Title2, Font.Bold)
                    wrapMode: Text.Wrap
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: wizard.planned.length === 0
                          ? "Korvane has nothing to switch for this level." + (wizard.guided.length > 0 ? " Next come the settings you change yourself." : "")
                          : "Korvane will switch these on. Settings that need your password are changed together, after one prompt."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: wizard.autoRan ? [] : wizard.planned
                    delegate: Row {
                        required property var modelData
                        spacing: 8
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "wand.and.stars"
                            size: 13
                            color: Theme.accent
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: body.width - 21
                            text: Appearance.shownText(modelData.title) + (modelData.needsAdmin ? "  ·  needs your password" : "")
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Body)
                            elide: Text.ElideRight
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    visible: wizard.guided.length > 0 && !wizard.autoDone
                    text: "Then " + wizard.guided.length + (wizard.guided.length === 1 ? " setting" : " settings")
                          + " to change yourself in System Settings, one at a time."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    wrapMode: Text.Wrap
                }
                Row {
                    visible: wizard.vm.isApplying
                    spacing: 8
                    Spinner {
                        padding: 2
                        width: 20
                        height: 20
                        running: parent.visible && !Theme.renderMode
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: Appearance.shownText(wizard.vm.progress)
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Callout)
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "wizardOutcome"
                    width: parent.width
                    visible: wizard.autoDone && wizard.autoRan
                    text: wizard.autoFailed.length > 0 ? wizard.autoFailed : Appearance.shownBody(wizard.vm.statusMessage)
                    color: wizard.autoFailed.length > 0 ? Theme.systemOrange : Theme.textPrimary
                    font: Theme.font(Appearance.Body)
                    wrapMode: Text.Wrap
                }
            }

            // One page per setting changed by hand.
            Column {
                visible: !wizard.warningFirst && wizard.current !== null
                width: parent.width
                spacing: 10
                Text {
                    textFormat: Text.PlainText
                    text: "Step " + wizard.step + " of " + wizard.guided.length
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: wizard.current ? Appearance.shownBody(wizard.current.title) : ""
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Title2, Font.Bold)
                    wrapMode: Text.Wrap
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: wizard.current ? Appearance.shownBody(wizard.current.why) : ""
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    wrapMode: Text.Wrap
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    visible: wizard.current !== null && wizard.current.hasOpensApp
                    text: wizard.current && wizard.current.hasOpensApp
                          ? "In " + Appearance.shownBody(wizard.current.opensAppName) + ": " + Appearance.shownBody(wizard.current.opensAppPath) : ""
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                }
                GlassButton {
                    objectName: "wizardOpenButton"
                    visible: wizard.current !== null && wizard.current.link.length > 0
                    text: "Open"
                    symbol: "arrow.up.forward.app"
                    onClicked: {
                        if (!wizard.vm.openSettings(wizard.current.id))
                            wizard.note = "\u201C" + Appearance.shownBody(wizard.current.title) + "\u201D is set in System Settings on a Mac; there is none on this computer."
                        wizard.vm.recheckSoon()
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    visible: wizard.note.length > 0
                    text: wizard.note
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    wrapMode: Text.Wrap
                }
            }

            // The end.
            Column {
                visible: !wizard.warningFirst && wizard.step > wizard.guided.length
                width: parent.width
                spacing: 10
                Text {
                    textFormat: Text.PlainText
                    text: "All done"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Title2, Font.Bold)
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Qt.platform.os === "osx" ? "Korvane checks your settings again, so the Security Level screen shows where your Mac now stands." : "Korvane checks your settings again, so the Security Level screen shows where your computer now stands."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: nextButton.implicitHeight + 36
        Rectangle {
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        GlassButton {
            id: nextButton
            objectName: "wizardNextButton"
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            prominent: true
            enabled: !wizard.warningFirst && !wizard.vm.isApplying
            text: wizard.step === 0 && !wizard.autoRan
                  ? (wizard.planned.length === 0 ? "Nothing to do, continue" : (wizard.planned.length === 1 ? "Make this 1 change" : "Make these " + wizard.planned.length + " changes"))
                  : wizard.step > wizard.guided.length || (wizard.step === 0 && wizard.guided.length === 0) ? "Done" : "Next"
            symbol: wizard.step === 0 && !wizard.autoRan && wizard.planned.length > 0 ? "lock.shield" : ""
            onClicked: {
                if (wizard.step === 0 && !wizard.autoRan) {
                    wizard.start()
                } else if (wizard.step > wizard.guided.length || (wizard.step === 0 && wizard.guided.length === 0)) {
                    wizard.finish()
                } else {
                    wizard.note = ""
                    wizard.step += 1
                }
            }
        }
        GlassButton {
            objectName: "wizardCloseButton"
            anchors.right: nextButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Close"
            enabled: !wizard.vm.isApplying
            onClicked: wizard.finish()
        }
    }
}
