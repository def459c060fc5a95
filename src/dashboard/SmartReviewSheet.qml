import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The review before a Smart Clean: area by area what goes, the updates that install, and
// the Clean button. Every choice lives in the dashboard model, so it survives reopening.
Item {
    id: sheet
    required property OverviewModel vm
    property size availableSize: Qt.size(720, 620)
    property bool cleaning: false
    readonly property var areas: vm.cleanableCategories
    readonly property var updates: vm.pendingUpdates
    signal dismissed

    implicitWidth: Math.min(Math.max(640, 0), availableSize.width)
    implicitHeight: Math.min(560, availableSize.height)

    // The sheet closes itself when the clean it started has finished.
    Connections {
        target: sheet.vm
        function onIsWipingChanged() {
            if (!sheet.vm.isWiping && sheet.cleaning) {
                sheet.cleaning = false
                sheet.dismissed()
            }
        }
    }

    Item {
        id: header
        width: parent.width
        height: headerTexts.implicitHeight + 36
        Column {
            id: headerTexts
            x: 18
            y: 18
            width: parent.width - 36 - close.width - 12
            spacing: 2
            Text {
                textFormat: Text.PlainText
                text: "Review before cleaning"
                color: Theme.textPrimary
                font: Theme.font(Appearance.Title2, Font.Bold)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "reviewSentence"
                width: parent.width
                // Not everything goes to the Trash: say what really happens to each kind.
                text: Appearance.shownBody(sheet.vm.cleanOutcome) + " Ticked updates install. Untick anything you want to keep."
                color: Theme.textSecondary
                font: Theme.font(Appearance.Callout)
                wrapMode: Text.WordWrap
            }
        }
        Symbol {
            id: close
            objectName: "reviewClose"
            anchors.right: parent.right
            anchors.rightMargin: 18
            y: 18
            name: "xmark.circle.fill"
            size: Theme.font(Appearance.Title2).pixelSize
            color: Theme.textSecondary
            TapHandler {
                onTapped: sheet.dismissed()
            }
        }
    }
    Rectangle {
        id: topRule
        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.1)
    }

    Flickable {
        id: body
        anchors.top: topRule.bottom
        anchors.bottom: bottomRule.top
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: sheetBody.implicitHeight + 36
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        Column {
            id: sheetBody
            x: 18
            y: 18
            width: body.width - 36
            spacing: 14

            ReviewSectionHeader {
                visible: sheet.areas.length > 0
                width: parent.width
                title: "Clean up"
                detail: Appearance.formatBytes(sheet.vm.selectedSafeBytes) + " selected"
            }
            Repeater {
                model: sheet.areas
                ReviewAreaCard {
                    required property var modelData
                    width: sheetBody.width
                    vm: sheet.vm
                    area: modelData
                }
            }
            ReviewSectionHeader {
                visible: sheet.updates.length > 0
                width: parent.width
                title: "Updates"
                detail: sheet.vm.pendingUpdateCount + " selected"
            }
            Card {
                visible: sheet.updates.length > 0
                width: parent.width
                padding: 12
                spacing: 6
                Repeater {
                    model: sheet.updates
                    Item {
                        required property var modelData
                        width: parent ? parent.width : 0
                        height: Math.max(toggle.implicitHeight, names.implicitHeight) + 4
                        ToolSwitch {
                            id: toggle
                            objectName: "updateSwitch-" + modelData.id
                            anchors.verticalCenter: parent.verticalCenter
                            small: true
                            checked: !modelData.skipped
                            onToggled: sheet.vm.toggleUpdate(modelData.id)
                        }
                        Symbol {
                            id: updateIcon
                            anchors.left: toggle.right
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            name: "arrow.triangle.2.circlepath"
                            color: Theme.accent
                        }
                        Column {
                            id: names
                            anchors.left: updateIcon.right
                            anchors.leftMargin: 10
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 1
                            Text {
                                textFormat: Text.PlainText
                                width: parent.width
                                text: Appearance.shownText(modelData.name)
                                color: Theme.textPrimary
                                font: Theme.font(Appearance.Callout, Font.Medium)
                                elide: Text.ElideRight
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: Appearance.shownText(modelData.group)
                                color: Theme.textSecondary
                                font: Theme.font(Appearance.Caption2)
                            }
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Qt.platform.os === "osx" ? "Homebrew packages and apps, and App Store apps, update in place. macOS updates open in System Settings." : "Homebrew packages and apps update in place."
                    color: Theme.textTertiary
                    font: Theme.font(Appearance.Caption2)
                    wrapMode: Text.WordWrap
                }
            }
            Column {
                objectName: "reviewEmpty"
                visible: sheet.areas.length === 0 && sheet.updates.length === 0
                width: parent.width
                topPadding: 40
                spacing: 8
                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "checkmark.seal"
                    size: 40
                    color: Theme.textSecondary
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Nothing to clean"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Title3, Font.Bold)
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Qt.platform.os === "osx" ? "Your Mac is already tidy." : "Your computer is already tidy."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                }
            }
        }
    }

    Rectangle {
        id: bottomRule
        anchors.bottom: footer.top
        width: parent.width
        height: 1
        color: Qt.rgba(1, 1, 1, 0.1)
    }
    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: cleanButton.implicitHeight + 32
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: total.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            visible: sheet.vm.isWiping
            spacing: 8
            Spinner {
                width: 18
                height: 18
                padding: 0
                running: parent.visible && !Theme.renderMode
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width - 26
                text: Appearance.shownText(sheet.vm.progress)
                color: Theme.textSecondary
                font: Theme.font(Appearance.Body)
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            id: total
            textFormat: Text.PlainText
            objectName: "reviewTotal"
            anchors.right: cleanButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            readonly property int n: sheet.vm.pendingUpdateCount
            text: Appearance.formatBytes(sheet.vm.selectedSafeBytes)
                  + (n >= 1 ? " · " + n + " update" + (n === 1 ? "" : "s") : "")
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
        }
        GlassButton {
            id: cleanButton
            objectName: "reviewClean"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            prominent: true
            destructive: true
            symbol: "sparkles"
            text: "Clean"
            enabled: !sheet.vm.isWiping && sheet.vm.canClean
            onClicked: {
                sheet.cleaning = true
                sheet.vm.startSmartClean()
            }
        }
    }
}
