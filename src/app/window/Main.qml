import QtQuick
import QtQuick.Controls
import Korvane

// The main window. Its content gets the one root model; the kit applies the accent and the
// text scale from the settings, and the windows are always dark. It runs the launch task
// each time it is put on screen and presents the onboarding sheet.
ApplicationWindow {
    id: window

    readonly property AppModel model: KorvaneApp.model
    property bool wasHidden: false

    title: "Korvane"
    width: 1200
    height: 800
    minimumWidth: 980
    minimumHeight: 640
    visible: true
    color: Theme.dark ? Qt.rgba(0.06, 0.06, 0.11, 1) : "white"
    // Controls that set no font of their own (menu entries, fields, tooltips) read the body
    // style at the chosen text scale.
    font: Theme.font(Appearance.Body)

    // Set once the user has chosen to stop a running backup and quit.
    property bool quitConfirmed: false

    // Set once the user has chosen to stop a running wipe and quit: the app quits when the
    // wipe has stopped, never in the middle of a file.
    property bool quitAfterWipe: false

    // Quitting (the desktop's quit key, the menu bar item's Quit): a running phone backup or
    // wipe is cut off, so the user is asked first, as closing the window asks; in the window,
    // brought back for it when it was closed to the menu bar item.
    function quit() {
        if ((window.model.deviceModel.isBackingUp || window.model.secureWipe.isBusy) && !window.visible) {
            // Shown again, it comes up on top: a hidden window needs no raise.
            window.show()
            window.requestActivate()
        }
        if (window.model.deviceModel.isBackingUp)
            stopBackupOnClose.open()
        else if (window.model.secureWipe.isBusy)
            stopWipeOnQuit.open()
        else
            Qt.quit()
    }

    // The desktop's own keys, as the desktop binds them: quit; close the open sheet, else
    // the window (which quits the app when nothing else keeps it running).
    Shortcut {
        objectName: "quitShortcut"
        sequences: DesktopKeys.quitKeys()
        context: Qt.ApplicationShortcut
        onActivated: window.quit()
    }
    Shortcut {
        objectName: "closeShortcut"
        sequences: [StandardKey.Close]
        context: Qt.ApplicationShortcut
        onActivated: {
            if (!DesktopKeys.closeTopSheet(window))
                window.close()
        }
    }

    Component.onCompleted: KorvaneApp.runLaunchTask()
    // Closing the window quits the app (unless the menu bar item keeps it running): a phone
    // backup or a wipe would be cut off mid-way, so the user is asked first.
    onClosing: (close) => {
        if (quitConfirmed || quitAfterWipe || !KorvaneApp.quitsWhenClosed())
            return
        if (window.model.deviceModel.isBackingUp) {
            close.accepted = false
            stopBackupOnClose.open()
        } else if (window.model.secureWipe.isBusy) {
            close.accepted = false
            stopWipeOnQuit.open()
        }
    }
    // Reopened from the menu bar item after being closed: the launch task runs again.
    onVisibleChanged: {
        if (!visible) {
            wasHidden = true
        } else if (wasHidden) {
            wasHidden = false
            KorvaneApp.runLaunchTask()
        }
    }

    ContentView {
        objectName: "content"
        anchors.fill: parent
        model: window.model
        // Behind the onboarding sheet the window holds still: kept in one layer, a frame of
        // the sheet's breathing badges draws it as one image instead of every card again.
        // The raster renderer redraws only what changed, so it needs none.
        layer.enabled: onboarding.visible && GraphicsInfo.api !== GraphicsInfo.Software
    }

    DeviceConfirmation {
        id: stopBackupOnClose
        objectName: "stopBackupOnClose"
        title: "A phone backup is running"
        message: "Quitting Korvane stops the backup. What was copied so far is kept, and the backup can be resumed later."
        actionLabel: "Stop Backup and Quit"
        cancelLabel: "Keep Backing Up"
        onConfirmed: {
            window.quitConfirmed = true
            window.model.deviceModel.stopBackup()
            // Quitting stops (and, after a grace period, kills) every child still running.
            Qt.quit()
        }
    }

    DeviceConfirmation {
        id: stopWipeOnQuit
        objectName: "stopWipeOnQuit"
        title: "A wipe is running"
        message: "Quitting Korvane stops the wipe at the next file. What was not reached yet is kept as it is."
        actionLabel: "Stop Wipe and Quit"
        cancelLabel: "Keep Wiping"
        onConfirmed: {
            window.quitAfterWipe = true
            window.model.secureWipe.stop()
            if (!window.model.secureWipe.isBusy)
                Qt.quit()
        }
    }
    Connections {
        target: window.model.secureWipe
        enabled: window.quitAfterWipe
        function onIsBusyChanged() {
            if (!window.model.secureWipe.isBusy)
                Qt.quit()
        }
    }

    Popup {
        id: onboarding
        objectName: "onboardingSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        visible: window.model.showOnboarding
        closePolicy: Popup.CloseOnEscape
        // Keyboard focus moves into the sheet, so Tab walks its buttons, not the window behind.
        focus: true
        // Dismissed by other means than finishing: hidden without recording the version.
        onClosed: window.model.showOnboarding = false
        // The flow's forward button takes the keyboard, so Return moves on at once.
        onOpened: if (flow.item) flow.item.focusPrimary()

        background: Rectangle {
            radius: Theme.cardRadius
            color: Theme.dark ? Qt.rgba(0.08, 0.08, 0.12, 1) : "white"
            border.width: Theme.hairline
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }

        // The flow asks for at least 820 x 560; the window is never smaller than that.
        contentItem: Item {
            implicitWidth: Math.min(Math.max(820, flow.item ? flow.item.implicitWidth : 820), window.width - 40)
            implicitHeight: Math.min(Math.max(560, flow.item ? flow.item.implicitHeight : 560), window.height - 40)

            Loader {
                id: flow
                anchors.fill: parent
                active: onboarding.visible
                sourceComponent: OnboardingView {
                    vm: window.model.permissions
                    initialStep: KorvaneApp.onboardStep
                    onDone: KorvaneApp.finishOnboarding()
                }
            }
        }
    }
}
