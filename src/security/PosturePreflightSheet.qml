import QtQuick
import QtQuick.Controls
import Korvane

// Before anything is touched: every change the chosen level would make, with ticks, the
// explanations, the settings left off until read about, the Extreme Lockdown warning, and the
// button that hands over to the walk-through.
Item {
    id: sheet

    required property PostureModel vm
    // The control whose explainer is shown over this sheet.
    property var explaining: null
    property string note: ""

    readonly property var pending: vm.pendingChanges
    readonly property var automaticRows: pending.filter(c => c.isAuto)
    readonly property var manualRows: pending.filter(c => !c.isAuto)
    readonly property var leftOff: pending.filter(c => c.requiresUnderstanding && vm.acknowledged.indexOf(c.id) < 0)
    readonly property int readyCount: vm.automaticChanges.length
    readonly property string levelTitle: PostureStyle.title(vm.selected)

    implicitWidth: 680
    implicitHeight: 580

    function isLeftOff(c) {
        return c.requiresUnderstanding && vm.acknowledged.indexOf(c.id) < 0
    }
    function showExplainer(c) {
        explaining = c
    }
    function closeExplainer() {
        explaining = null
    }

    component ChangeRow: Card {
        id: row
        required property var modelData
        readonly property bool leftOff: sheet.isLeftOff(modelData)
        readonly property bool included: sheet.vm.excluded.indexOf(modelData.id) < 0 && !leftOff
        objectName: "changeRow-" + modelData.id
        width: middle.width
        padding: 16
        opacity: included ? 1.0 : 0.55

        Item {
            width: parent.width
            height: Math.max(left.implicitHeight, right.implicitHeight)
            Column {
                id: left
                width: parent.width - right.width - 12
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Appearance.shownBody(row.modelData.title)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    wrapMode: Text.Wrap
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Appearance.shownBody(row.modelData.why)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                }
                Row {
                    visible: row.modelData.hasCost
                    width: parent.width
                    spacing: 5
                    Symbol {
                        name: "exclamationmark.triangle.fill"
                        size: 11
                        color: Theme.systemOrange
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width - 16
                        text: Appearance.shownBody(row.modelData.cost)
                        color: Theme.systemOrange
                        font: Theme.font(Appearance.Caption)
                        wrapMode: Text.Wrap
                    }
                }
                Row {
                    visible: row.modelData.isAuto && !row.modelData.reversible
                    spacing: 5
                    Symbol {
                        name: "arrow.uturn.backward.circle"
                        size: 11
                        color: Theme.textSecondary
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Korvane will not undo this one for you."
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption)
                    }
                }
            }
            Column {
                id: right
                anchors.right: parent.right
                spacing: 6
                GlassButton {
                    anchors.right: parent.right
                    objectName: row.leftOff ? "readFirstButton" : "explainButton"
                    visible: row.modelData.hasExplainer
                    text: row.leftOff ? "Read this first" : "What's this?"
                    symbol: row.leftOff ? "exclamationmark.circle.fill" : "questionmark.circle"
                    prominent: row.leftOff
                    small: true
                    onClicked: sheet.showExplainer(row.modelData)
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.right: parent.right
                    visible: row.modelData.isAuto && row.leftOff
                    text: "Left off"
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                }
                KitSwitch {
                    id: tick
                    anchors.right: parent.right
                    objectName: "tick-" + row.modelData.id
                    visible: row.modelData.isAuto && !row.leftOff
                    checked: row.included
                    spacing: 0
                    implicitWidth: 38
                    implicitHeight: 22
                    onToggled: {
                        checked = Qt.binding(() => row.included)
                        sheet.vm.toggleExcluded(row.modelData.id)
                    }
                }
                GlassButton {
                    anchors.right: parent.right
                    objectName: "openButton"
                    visible: !row.modelData.isAuto && !row.leftOff && row.modelData.link.length > 0
                    text: "Open"
                    symbol: "arrow.up.forward.app"
                    small: true
                    onClicked: {
                        if (!sheet.vm.openSettings(row.modelData.id))
                            sheet.note = "\u201C" + Appearance.shownBody(row.modelData.title) + "\u201D is set in System Settings on a Mac; there is none on this computer."
                    }
                }
            }
        }
    }

    Column {
        id: header
        width: parent.width
        padding: 18
        spacing: 4
        Text {
            textFormat: Text.PlainText
            width: parent.width - 36
            text: "Move to " + sheet.levelTitle
            color: Theme.textPrimary
            font: Theme.font(Appearance.Title2, Font.Bold)
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width - 36
            text: "Nothing changes until you press the button at the bottom. Untick anything you want to keep as it is."
            color: Theme.textSecondary
            font: Theme.font(Appearance.Body)
            wrapMode: Text.Wrap
        }
    }
    Rectangle {
        id: topDivider
        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.1)
    }

    Flickable {
        id: scroller
        anchors.top: topDivider.bottom
        anchors.bottom: bottomDivider.top
        width: parent.width
        clip: true
        interactive: !Theme.renderMode
        contentWidth: width
        contentHeight: middle.implicitHeight + 36
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        Column {
            id: middle
            x: 18
            y: 18
            width: scroller.width - 36
            spacing: 12

            PostureExtremeWarning {
                width: parent.width
                visible: sheet.vm.needsExtremeConfirmation
                vm: sheet.vm
            }

            Column {
                objectName: "alreadyThere"
                visible: !sheet.vm.needsExtremeConfirmation && sheet.pending.length === 0
                width: parent.width
                spacing: 8
                topPadding: 40
                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "checkmark.seal"
                    size: 40
                    color: Theme.textSecondary
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Already there"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Title2, Font.Bold)
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Your Mac already meets everything " + sheet.levelTitle + " asks for."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    wrapMode: Text.Wrap
                }
            }

            Column {
                visible: !sheet.vm.needsExtremeConfirmation && sheet.leftOff.length > 0
                width: parent.width
                spacing: 4
                Row {
                    spacing: 6
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "hand.raised.fill"
                        size: 13
                        color: Theme.systemOrange
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "leftOffNotice"
                        text: sheet.leftOff.length + " setting" + (sheet.leftOff.length === 1 ? " is" : "s are")
                              + " left off until you read about " + (sheet.leftOff.length === 1 ? "it" : "them")
                        color: Theme.systemOrange
                        font: Theme.font(Appearance.Callout, Font.DemiBold)
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Qt.platform.os === "osx" ? "These change how your Mac behaves in ways people notice. Korvane will not switch them on for you just because you picked a level." : "These change how your computer behaves in ways people notice. Korvane will not switch them on for you just because you picked a level."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    wrapMode: Text.Wrap
                }
            }

            Column {
                visible: !sheet.vm.needsExtremeConfirmation && sheet.automaticRows.length > 0
                width: parent.width
                spacing: 12
                Column {
                    topPadding: 6
                    spacing: 3
                    Row {
                        spacing: 6
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "wand.and.stars"
                            size: 16
                            color: Theme.textPrimary
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "Korvane will change these"
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Title3, Font.DemiBold)
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "One password prompt covers all of them."
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption)
                    }
                }
                Repeater {
                    model: sheet.automaticRows
                    delegate: ChangeRow {}
                }
            }

            Column {
                visible: !sheet.vm.needsExtremeConfirmation && sheet.manualRows.length > 0
                width: parent.width
                spacing: 12
                Column {
                    width: parent.width
                    topPadding: 6
                    spacing: 3
                    Row {
                        spacing: 6
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "arrow.up.forward.app"
                            size: 16
                            color: Theme.textPrimary
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "You will need to change these yourself"
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Title3, Font.DemiBold)
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: Qt.platform.os === "osx" ? "macOS does not let an app set these. We will open the right page and then re-check." : "An app can't set these. Change them in your system's settings, then re-check."
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption)
                        wrapMode: Text.Wrap
                    }
                }
                Repeater {
                    model: sheet.manualRows
                    delegate: ChangeRow {}
                }
            }
        }
    }

    Rectangle {
        id: bottomDivider
        anchors.bottom: footer.top
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.1)
    }
    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: Math.max(footerStatus.implicitHeight, applyButton.implicitHeight) + 36

        Column {
            id: footerStatus
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 36 - cancelButton.width - applyButton.width - 24
            spacing: 2
            Row {
                spacing: 6
                Spinner {
                    padding: 2
                    visible: sheet.vm.isApplying
                    width: 18
                    height: 18
                    running: visible && !Theme.renderMode
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "readyCount"
                    width: footerStatus.width - 24
                    text: sheet.vm.isApplying ? Appearance.shownText(sheet.vm.progress)
                          : sheet.readyCount === 0 ? "Nothing ticked"
                          : sheet.readyCount + " change" + (sheet.readyCount === 1 ? "" : "s") + " ready"
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    elide: Text.ElideRight
                }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                visible: sheet.note.length > 0
                text: sheet.note
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.Wrap
            }
        }
        GlassButton {
            id: applyButton
            objectName: "applyButton"
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: "Apply " + sheet.levelTitle
            symbol: "lock.shield"
            prominent: true
            enabled: !sheet.vm.isApplying && sheet.readyCount > 0 && !sheet.vm.needsExtremeConfirmation
            onClicked: sheet.vm.sheet = "wizard"
        }
        GlassButton {
            id: cancelButton
            objectName: "cancelButton"
            anchors.right: applyButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Cancel"
            onClicked: sheet.vm.dismissSheet()
        }
    }

    Popup {
        id: explainerPopup
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: sheet.explaining !== null
        width: Math.min(640, sheet.width - 20)
        height: Math.min(560, sheet.height)
        padding: 0
        closePolicy: Popup.CloseOnEscape
        onClosed: Qt.callLater(sheet.closeExplainer)
        background: Rectangle {
            radius: 16
            color: "#26262a"
            border.color: Qt.rgba(1, 1, 1, 0.14)
        }
        contentItem: Loader {
            active: sheet.explaining !== null
            sourceComponent: PostureExplainerSheet {
                vm: sheet.vm
                control: sheet.explaining
                onDone: explainerPopup.close()
            }
        }
    }
}
