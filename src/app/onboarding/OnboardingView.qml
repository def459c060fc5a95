import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The first-run flow: welcome, tour, the two permission pages and a closing page, with a
// navigation bar and a close button. Shown by the main window's onboarding sheet and as the
// settings sheet's permissions page.
Item {
    id: flow
    // Pages slide in and out sideways; nothing of a leaving page may draw over the window
    // around the sheet.
    clip: true
    // The software renderer does not hold the glows' shapes to the clip: a sliding page left
    // stray glows painted over the window around the sheet. Drawn into one layer while pages
    // slide, nothing can reach past the sheet's edges. Only then: a layer is redrawn whole for
    // every change inside it, and the breathing badges would redraw all of the sheet each step.
    layer.enabled: GraphicsInfo.api === GraphicsInfo.Software && pages.busy

    // The shared permissions model.
    property var vm: null
    // Whether this system has the two grants at all: only macOS guards the user's own files
    // and other apps behind them. Elsewhere their pages say so and offer nothing to grant.
    property bool permissionsExist: Qt.platform.os === "osx"
    // The step the flow opens at; it only seeds step.
    property int initialStep: 0
    property int step: initialStep
    // The tour's rows have made their entrance (never reset).
    property bool appeared: false
    // Set once the screen is shown; from then on the glow badges breathe.
    property bool pulse: false
    readonly property int lastStep: OnboardingSteps.lastStep
    readonly property color goodGreen: Qt.rgba(0.3, 0.82, 0.55, 1)

    readonly property var features: [
        { icon: "sparkles", color: Qt.rgba(0.3, 0.8, 0.55, 1), title: qsTr("Reclaim gigabytes"),
          desc: Qt.platform.os === "osx" ? qsTr("Sweep out caches, logs and leftovers your Mac can rebuild on its own. Safe to remove.") : qsTr("Sweep out caches, logs and leftovers your computer can rebuild on its own. Safe to remove.") },
        { icon: "ladybug.fill", color: Qt.rgba(1.0, 0.4, 0.4, 1), title: qsTr("Local malware scan"),
          desc: qsTr("A downloadable hash database plus a signature audit, all offline.") },
        { icon: "eye.trianglebadge.exclamationmark", color: Qt.rgba(0.85, 0.35, 0.85, 1),
          title: Qt.platform.os === "osx" ? qsTr("See what your Mac knows") : qsTr("See what this computer knows"),
          desc: Qt.platform.os === "osx" ? qsTr("Downloads, Spotlight, Wi\u2011Fi and history, explained in plain language.")
                                         : qsTr("Downloads, Wi\u2011Fi, app use and history, explained in plain language.") },
        { icon: "chart.pie.fill", color: Qt.rgba(0.45, 0.55, 1.0, 1), title: qsTr("Find what's using space"),
          desc: qsTr("See which folders are eating your disk space, and drill in until you find the culprit.") },
        { icon: "waveform.path.ecg", color: Qt.rgba(0.24, 0.8, 0.95, 1), title: qsTr("Always\u2011on widget"),
          desc: qsTr("Live health, CPU and memory graphs right in your menu bar.") }
    ]

    // Finished or closed (close button, Escape, or Next on the last page).
    signal done()

    implicitWidth: 900
    implicitHeight: 620

    function statusName(status) {
        return status === PermissionsModel.Granted ? "granted"
             : status === PermissionsModel.Denied ? "denied" : "unknown"
    }

    // Full Disk Access is looked at again on every step change and when the screen is
    // shown; there is no polling.
    function refreshFullDisk() {
        if (vm)
            vm.fullDisk = vm.checkFullDiskAccess() ? PermissionsModel.Granted : PermissionsModel.Denied
    }

    function goBack() {
        StepFlow.withStepAnimation(() => { flow.step -= 1 })
    }
    function goNext() {
        if (OnboardingSteps.finishes(step))
            flow.done()
        else
            StepFlow.withStepAnimation(() => { flow.step += 1 })
    }
    // The granted view's Continue.
    function advance() {
        StepFlow.withStepAnimation(() => {
            if (OnboardingSteps.finishes(flow.step))
                flow.done()
            else
                flow.step += 1
        })
    }

    function pageComponent(forStep) {
        switch (OnboardingSteps.page(forStep)) {
        case OnboardingSteps.Welcome: return welcomePage
        case OnboardingSteps.Tour: return tourPage
        case OnboardingSteps.FullDiskAccess: return fullDiskPage
        case OnboardingSteps.Automation: return automationPage
        default: return closingPage
        }
    }

    function showPage() {
        const animated = StepFlow.animating && !Theme.renderMode && pages.depth > 0
        if (pages.depth === 0)
            pages.push(pageComponent(step), {}, StackView.Immediate)
        else
            pages.replace(pageComponent(step), {}, animated ? StackView.ReplaceTransition : StackView.Immediate)
    }

    // A granted permission page answers with its own Continue in place of Next.
    readonly property bool pageOffersContinue: !!pages.currentItem && pages.currentItem.granted === true

    // The keyboard goes to the button that moves on: Return then does what a click on it does.
    function focusPrimary() {
        if (pageOffersContinue)
            pages.currentItem.focusContinue()
        else
            navBar.focusNext()
    }
    // After a page change, the focus follows to the new page's forward button when it was on
    // one that left or stepped aside; a user walking back with Back keeps it there, and a
    // host's focus elsewhere is not taken.
    function keepKeyboard() {
        const focused = Window.activeFocusItem
        if (focused && focused.objectName === "backButton" && focused.enabled && focused.visible)
            return
        if (focused && !holdsOrIsHeldBy(focused))
            return
        focusPrimary()
    }
    function holdsOrIsHeldBy(item) {
        for (let p = item; p; p = p.parent) {
            if (p === flow)
                return true
        }
        for (let p = flow.parent; p; p = p.parent) {
            if (p === item)
                return true
        }
        return false
    }
    onPageOffersContinueChanged: Qt.callLater(keepKeyboard)

    onStepChanged: {
        showPage()
        refreshFullDisk()
        Qt.callLater(keepKeyboard)
    }

    Component.onCompleted: {
        // Seeded once: a later launch decision must not move a flow that is open.
        step = initialStep
        showPage()
        refreshFullDisk()
        pulse = true
    }

    // The badges breathe between their rest and pulse scales every 1.8 s while shown; the
    // renderer draws them still.
    property bool breathIn: true
    readonly property bool badgesPulse: pulse && breathIn
    Timer {
        running: flow.pulse && !Theme.renderMode && flow.visible
        interval: 1800
        repeat: true
        onTriggered: flow.breathIn = !flow.breathIn
    }

    OnboardingBackground {
        anchors.fill: parent
    }

    Item {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        anchors.topMargin: 26
        anchors.bottomMargin: 26

        StackView {
            id: pages
            objectName: "pages"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: navBar.top
            anchors.bottomMargin: 24
            clip: true

            // The leaving page slides out to the leading edge, the new one comes in from the
            // trailing edge, fading as they go, in both directions.
            replaceEnter: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "x"; from: pages.width; to: 0; duration: StepFlow.duration; easing.type: StepFlow.easing }
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: StepFlow.duration; easing.type: StepFlow.easing }
                }
            }
            replaceExit: Transition {
                ParallelAnimation {
                    NumberAnimation { property: "x"; from: 0; to: -pages.width; duration: StepFlow.duration; easing.type: StepFlow.easing }
                    NumberAnimation { property: "opacity"; from: 1; to: 0; duration: StepFlow.duration; easing.type: StepFlow.easing }
                }
            }
        }

        OnboardingNavBar {
            id: navBar
            objectName: "navBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            step: flow.step
            lastStep: flow.lastStep
            nextShown: !flow.pageOffersContinue
            onBack: flow.goBack()
            onNext: flow.goNext()
        }
    }

    Button {
        id: closeButton
        objectName: "closeButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 18
        padding: 0
        background: null
        hoverEnabled: true
        contentItem: Symbol {
            name: "xmark.circle.fill"
            size: 24
            color: Qt.rgba(1, 1, 1, 0.5)
        }
        ToolTip.visible: hovered || visualFocus
        ToolTip.text: qsTr("Skip")
        onClicked: flow.done()
        Keys.onPressed: event => Theme.pressOnActivationKey(event, () => flow.done())
        FocusRing {
            shown: closeButton.visualFocus
            cornerRadius: height / 2
        }
    }
    Shortcut {
        // A host that keeps the flow loaded but hidden must not lose Escape to it.
        enabled: flow.visible
        sequence: "Escape"
        onActivated: flow.done()
    }

    Component {
        id: welcomePage
        OnboardingWelcomePage {
            pulse: flow.badgesPulse
        }
    }
    Component {
        id: tourPage
        OnboardingTourPage {
            features: flow.features
            appeared: flow.appeared
            // The rows make their entrance the first time the tour is shown.
            Component.onCompleted: Qt.callLater(() => { flow.appeared = true })
        }
    }
    Component {
        id: fullDiskPage
        OnboardingPermissionPage {
            objectName: "fullDiskPage"
            tint: Qt.rgba(0.45, 0.55, 1.0, 1)
            symbol: "externaldrive.fill.badge.person.crop"
            // Full Disk Access is a macOS permission: elsewhere the step says what reading rests on.
            title: flow.permissionsExist ? qsTr("Full Disk Access") : qsTr("File access")
            status: flow.vm ? flow.statusName(flow.vm.fullDisk) : "unknown"
            present: flow.permissionsExist
            description: present ? qsTr("So Korvane can see and clean caches, logs, leftovers, Mail downloads and device backups across your Library. Without it, scans are partial.")
                                 : qsTr("Korvane sees and cleans caches, logs, leftovers and device backups wherever your user account can read them.")
            note: present ? qsTr("Switch Korvane on in the list that opens. It takes effect after a restart, so tap Quit & Reopen and the app will relaunch itself.")
                          : qsTr("This system has no separate permission for reading your files, so there is nothing to grant.")
            firstTitle: qsTr("Open Full Disk Access")
            secondTitle: qsTr("Quit & Reopen")
            pulse: flow.badgesPulse
            onFirstPressed: if (flow.vm) flow.vm.openSettings("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles")
            onSecondPressed: if (flow.vm) flow.vm.relaunch()
            onContinuePressed: flow.advance()
        }
    }
    Component {
        id: automationPage
        OnboardingPermissionPage {
            objectName: "automationPage"
            tint: Qt.rgba(0.24, 0.8, 0.95, 1)
            symbol: "gearshape.2.fill"
            title: qsTr("Automation")
            status: flow.vm ? flow.statusName(flow.vm.automation) : "unknown"
            description: qsTr("This is only used if you choose to list or remove login items and startup services. Korvane never touches these during a normal scan, so it's optional.")
            // Only macOS asks before one app controls another; elsewhere no prompt comes.
            present: flow.permissionsExist
            note: present ? qsTr("macOS will show a \u201ccontrol System Events\u201d prompt once. Just click OK.")
                          : qsTr("This system has no Automation permission, so there is nothing to grant and no prompt will appear.")
            firstTitle: flow.vm && flow.vm.isTesting ? qsTr("Requesting\u2026") : qsTr("Enable & grant")
            secondTitle: qsTr("Open settings")
            pulse: flow.badgesPulse
            // The test runs on; pressing again starts another one.
            onFirstPressed: if (flow.vm) flow.vm.startAutomationTest()
            onSecondPressed: if (flow.vm) flow.vm.openSettings("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation")
            onContinuePressed: flow.advance()
        }
    }
    Component {
        id: closingPage
        OnboardingClosingPage {
            pulse: flow.badgesPulse
        }
    }
}
