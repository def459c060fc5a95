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

    // Every way out goes through the app's one quit, which asks here first while work runs.
    function quit() {
        AppExit.quit()
    }
    Connections {
        target: AppExit
        function onAskRequested() {
            // Closed to the menu bar item: shown again, it comes up on top.
            if (!window.visible)
                window.show()
            window.requestActivate()
            quitQuestion.open()
        }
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
    // Closing the window quits the app (unless the menu bar item keeps it running): through
    // the one quit, which asks first while work runs and closes the app itself once it may.
    onClosing: (close) => {
        if (!KorvaneApp.quitsWhenClosed())
            return
        close.accepted = false
        AppExit.quit()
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

    // The quit's question, naming the work it would stop; once answered, what it is doing.
    DeviceConfirmation {
        id: quitQuestion
        objectName: "quitQuestion"
        title: AppExit.isQuitting ? "Stopping before quitting" : "Quit while work is running?"
        message: AppExit.isQuitting
                 ? "Korvane quits once the work has stopped and nothing decrypted or gathered is left behind."
                 : AppExit.shownQuestion
        actionLabel: AppExit.isQuitting ? "" : AppExit.shownAction
        cancelLabel: AppExit.isQuitting ? "" : "Keep Running"
        closePolicy: AppExit.isQuitting ? Popup.NoAutoClose : Popup.CloseOnEscape
        onConfirmed: AppExit.stopAndQuit()
        // Kept open while the work stops: nothing behind it is to be started meanwhile.
        onClosed: {
            if (AppExit.isQuitting)
                open()
            else
                AppExit.keepRunning()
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
