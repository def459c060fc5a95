import QtQuick
import QtQuick.Controls
import Korvane

// The long explanation of one control: what it is, what you gain and give up, who it is for
// and how to undo it; for the controls that need it, the user's consent or its withdrawal.
Item {
    id: sheet

    required property PostureModel vm
    required property var control
    signal done()

    // The sheet outlives its control for a moment when it closes: every binding reads this
    // rather than the control itself, so none gets undefined for a bool.
    readonly property bool hasControl: !!control
    readonly property bool acknowledged: hasControl && vm.acknowledged.indexOf(control.id) >= 0

    implicitWidth: 640
    implicitHeight: 560

    component Section: Column {
        property string heading
        property string body
        width: parent ? parent.width : 0
        spacing: 3
        visible: body.length > 0
        Text {
            textFormat: Text.PlainText
            text: parent.heading
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: parent.body
            color: Theme.textSecondary
            font: Theme.font(Appearance.Body)
            wrapMode: Text.Wrap
        }
    }

    Flickable {
        id: scroller
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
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

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: sheet.control ? Appearance.shownBody(sheet.control.title) : ""
                color: Theme.textPrimary
                font: Theme.font(Appearance.Title2, Font.Bold)
                wrapMode: Text.Wrap
            }
            Section {
                heading: "What it is"
                body: sheet.control ? Appearance.shownBody(sheet.control.explainer.what) : ""
            }
            Section {
                heading: "What you gain"
                body: sheet.control ? Appearance.shownBody(sheet.control.explainer.gain) : ""
            }
            Column {
                width: parent.width
                spacing: 3
                visible: sheet.hasControl && sheet.control.explainer.lose.length > 0
                Text {
                    textFormat: Text.PlainText
                    text: "What you give up"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                }
                Repeater {
                    model: sheet.control ? sheet.control.explainer.lose : []
                    delegate: Row {
                        required property string modelData
                        spacing: 6
                        Symbol {
                            name: "minus.circle.fill"
                            size: 12
                            color: Theme.systemOrange
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: body.width - 20
                            text: Appearance.shownBody(modelData)
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Body)
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
            Section {
                heading: "Who it is for"
                body: sheet.control ? Appearance.shownBody(sheet.control.explainer.whoFor) : ""
            }
            Section {
                heading: "How to undo it"
                body: sheet.control ? Appearance.shownBody(sheet.control.explainer.undo) : ""
            }
        }
    }

    Rectangle {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: buttons.implicitHeight + 36
        color: Qt.rgba(1, 1, 1, 0.03)

        Flow {
            id: buttons
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 10
            layoutDirection: Qt.RightToLeft
            GlassButton {
                objectName: "understandButton"
                visible: sheet.hasControl && sheet.control.requiresUnderstanding && !sheet.acknowledged
                text: "I understand, include it"
                symbol: "checkmark.seal"
                prominent: true
                onClicked: {
                    sheet.vm.acknowledge(sheet.control.id)
                    sheet.done()
                }
            }
            GlassButton {
                objectName: "changeMindButton"
                visible: sheet.hasControl && sheet.control.requiresUnderstanding && sheet.acknowledged
                text: "Change my mind"
                onClicked: {
                    sheet.vm.unacknowledge(sheet.control.id)
                    sheet.done()
                }
            }
            GlassButton {
                objectName: "closeButton"
                text: "Close"
                onClicked: sheet.done()
            }
        }
    }
}
