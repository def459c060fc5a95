import QtQuick
import QtQuick.Layouts
import Korvane

// The flow's navigation bar: Back, one dot per step, and Next. Next is never disabled, so
// the permission pages can be passed without granting anything; it steps aside only while a
// granted permission offers its own Continue, so the page never shows two.
Item {
    id: bar
    property int step: 0
    property int lastStep: OnboardingSteps.lastStep
    property bool nextShown: true

    function focusNext() {
        nextFace.forceActiveFocus(Qt.OtherFocusReason)
    }

    signal back()
    signal next()

    implicitHeight: Math.max(backFace.implicitHeight, nextFace.implicitHeight)

    Item {
        id: backFace
        objectName: "backButton"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: backLabel.implicitWidth + 48
        implicitHeight: backLabel.implicitHeight + 30
        width: implicitWidth
        height: implicitHeight
        enabled: OnboardingSteps.backEnabled(bar.step)
        opacity: enabled ? 1 : 0

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.12)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.18)
        }
        BackButtonLabel {
            id: backLabel
            anchors.centerIn: parent
            font: Theme.sizedFont(17, Font.DemiBold, Appearance.Rounded)
            color: "white"
        }
        TapHandler { onTapped: bar.back() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }

        activeFocusOnTab: enabled
        Keys.onPressed: event => Theme.pressOnActivationKey(event, bar.back)
        FocusRing {
            shown: backFace.activeFocus
            cornerRadius: backFace.height / 2
        }
    }

    Row {
        objectName: "stepDots"
        anchors.centerIn: parent
        spacing: 8
        Repeater {
            model: bar.lastStep + 1
            StepDot {
                required index
                step: bar.step
            }
        }
    }

    NextPill {
        id: nextFace
        objectName: "nextButton"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: OnboardingSteps.nextTitle(bar.step)
        symbol: OnboardingSteps.nextSymbol(bar.step)
        visible: bar.nextShown
        activeFocusOnTab: true
        onActivated: bar.next()
        TapHandler { onTapped: bar.next() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
