import QtQuick
import Korvane

// Steps 2 and 3: one permission. While it is not granted the page asks for it; once it is,
// a granted view offers to continue. On a system without the permission the page only says
// so: there is nothing to ask for, and nothing was granted. Within an animated step change the granted view grows
// from nothing and fades in; a change outside one (the end of a test) swaps at once.
Item {
    id: page
    property color tint: Theme.signal
    property string symbol
    property string title
    // The permission's state: "granted", "denied" or "unknown".
    property string status: "unknown"
    // Whether this system has the permission at all.
    property bool present: true
    property string description
    property string note
    property string firstTitle
    property string secondTitle
    property bool pulse: false

    signal firstPressed()
    signal secondPressed()
    signal continuePressed()

    readonly property bool granted: present && status === "granted"

    // At the largest text sizes in a small window a view outgrows the page: it shrinks to
    // fit, its badge's glow included, rather than being cut off at the top.
    function fitScale(view, badge) {
        return Theme.fitScale(page.height, view.implicitHeight, badge.glowReach - badge.y - badge.height / 2)
    }

    function focusContinue() {
        continueFace.forceActiveFocus(Qt.OtherFocusReason)
    }

    Column {
        id: request
        objectName: "requestView"
        anchors.centerIn: parent
        width: parent.width
        spacing: 22
        scale: page.fitScale(request, requestIcon)
        visible: opacity > 0
        opacity: page.granted ? 0 : 1
        Behavior on opacity {
            enabled: StepFlow.animating && !Theme.renderMode
            NumberAnimation { duration: StepFlow.duration; easing.type: StepFlow.easing }
        }

        PermissionIcon {
            id: requestIcon
            anchors.horizontalCenter: parent.horizontalCenter
            tint: page.tint
            symbol: page.symbol
            pulse: page.pulse
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: page.title
                color: "white"
                font: Theme.sizedFont(30, Font.ExtraBold, Appearance.Rounded)
            }
            StatusPill {
                objectName: "statusPill"
                visible: page.present
                anchors.verticalCenter: parent.verticalCenter
                status: page.status
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(560, parent.width)
            text: page.description
            color: Qt.rgba(1, 1, 1, 0.8)
            font: Theme.font(Appearance.Title3)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(560, parent.width)
            text: page.note
            color: Qt.rgba(1, 1, 1, 0.55)
            font: Theme.font(Appearance.Callout)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 14
            visible: page.present
            PrimaryPill {
                objectName: "firstButton"
                text: page.firstTitle
                tint: page.tint
                activeFocusOnTab: true
                onActivated: page.firstPressed()
                TapHandler { onTapped: page.firstPressed() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
            SecondaryPill {
                objectName: "secondButton"
                text: page.secondTitle
                activeFocusOnTab: true
                onActivated: page.secondPressed()
                TapHandler { onTapped: page.secondPressed() }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }

    Column {
        id: grantedView
        objectName: "grantedView"
        anchors.centerIn: parent
        width: parent.width
        spacing: 20
        visible: opacity > 0
        opacity: page.granted ? 1 : 0
        scale: page.granted ? page.fitScale(grantedView, grantedBadge) : 0.00001
        Behavior on opacity {
            enabled: StepFlow.animating && !Theme.renderMode
            NumberAnimation { duration: StepFlow.duration; easing.type: StepFlow.easing }
        }
        Behavior on scale {
            enabled: StepFlow.animating && !Theme.renderMode
            NumberAnimation { duration: StepFlow.duration; easing.type: StepFlow.easing }
        }

        CheckBadge {
            id: grantedBadge
            anchors.horizontalCenter: parent.horizontalCenter
            size: 104
            discColor: Theme.goodGreen
            pulse: page.pulse
        }
        Text {
            textFormat: Text.PlainText
            objectName: "grantedTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.title + qsTr(" granted")
            color: "white"
            font: Theme.sizedFont(32, Font.ExtraBold, Appearance.Rounded)
        }
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(520, parent.width)
            // Nothing is tapped on a desktop without a touch screen.
            text: Qt.platform.os === "osx" ? qsTr("You're all good. Korvane has what it needs, so tap Continue.")
                                           : qsTr("You're all good. Korvane has what it needs, so click Continue.")
            color: Qt.rgba(1, 1, 1, 0.8)
            font: Theme.font(Appearance.Title3)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        ContinuePill {
            id: continueFace
            objectName: "continueButton"
            anchors.horizontalCenter: parent.horizontalCenter
            activeFocusOnTab: true
            onActivated: page.continuePressed()
            TapHandler { onTapped: page.continuePressed() }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
    }
}
