import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Search field, "Find new", "Only out of date", "Update Homebrew" and "Refresh": on one line
// where they fit beside a usable field, else the field on a line of its own and the buttons
// under it, as many lines as they need.
Item {
    id: bar
    required property BrewModel vm

    // The field is never narrower than its hint (magnifier, hint and clear button).
    readonly property real fieldMinimum: Math.max(160, Math.ceil(hintMetrics.advanceWidth(field.placeholderText)) + 13 + 16 + 2 * 6 + 16 + 2)
    readonly property real spacing: 10
    // The buttons side by side.
    readonly property real buttonsOnOneLine: findButton.implicitWidth + switchBox.implicitWidth
                                             + updateButton.implicitWidth + refreshButton.implicitWidth + 3 * spacing
    readonly property bool oneLine: width - buttonsOnOneLine - spacing >= fieldMinimum

    implicitWidth: fieldMinimum + spacing + buttonsOnOneLine
    implicitHeight: oneLine ? Math.max(fieldBox.implicitHeight, buttons.height)
                            : fieldBox.implicitHeight + spacing + buttons.height

    Rectangle {
        id: fieldBox
        width: bar.oneLine ? bar.width - bar.buttonsOnOneLine - bar.spacing : bar.width
        height: implicitHeight
        y: bar.oneLine ? (bar.height - height) / 2 : 0
        implicitHeight: searchRow.implicitHeight + 16
        radius: 10
        // Light: a white field with a hairline, so the placeholder reads on it.
        color: Theme.dark ? Theme.alpha(Theme.quaternaryFill, 0.4 + Theme.quaternaryFill.a) : "white"
        border.width: Theme.dark ? 0 : Theme.hairline
        border.color: Qt.rgba(0, 0, 0, 0.15)

        RowLayout {
            id: searchRow
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 6
            Symbol {
                name: "magnifyingglass"
                size: 13
                color: Theme.textSecondary
            }
            TextField {
                id: field
                objectName: "searchField"
                Layout.fillWidth: true
                placeholderText: "Search installed, or find something new"
                text: bar.vm.query
                onTextEdited: bar.vm.query = text
                onAccepted: bar.vm.startSearch()
                color: Theme.textPrimary
                placeholderTextColor: Theme.textSecondary
                selectionColor: Theme.alpha(Theme.accent, 0.4)
                font: Theme.font(Appearance.Callout)
                padding: 0
                background: null
                FontMetrics {
                    id: hintMetrics
                    font: field.font
                }
            }
            AbstractButton {
                objectName: "clearSearchButton"
                visible: bar.vm.query.length > 0
                implicitWidth: 16
                implicitHeight: 16
                contentItem: Symbol {
                    name: "xmark.circle.fill"
                    size: 14
                    color: Theme.textSecondary
                }
                onClicked: bar.vm.clearSearch()
            }
        }
    }
    Flow {
        id: buttons
        x: bar.oneLine ? bar.width - width : 0
        y: bar.oneLine ? (bar.height - height) / 2 : fieldBox.height + bar.spacing
        width: bar.oneLine ? bar.buttonsOnOneLine + 1 : bar.width
        spacing: bar.spacing
        GlassButton {
            id: findButton
            objectName: "findButton"
            text: bar.vm.isSearching ? "Searching…" : "Find new"
            symbol: "sparkle.magnifyingglass"
            enabled: bar.vm.query.length >= 2 && !bar.vm.isSearching
            onClicked: bar.vm.startSearch()
        }
        // As tall as the buttons, so the switch sits on their middle line.
        Item {
            id: switchBox
            implicitWidth: outdatedSwitch.implicitWidth
            implicitHeight: Math.max(outdatedSwitch.implicitHeight, findButton.implicitHeight)
            KitSwitch {
                id: outdatedSwitch
                anchors.verticalCenter: parent.verticalCenter
                objectName: "onlyOutdatedSwitch"
                text: "Only out of date"
                checked: bar.vm.showOnlyOutdated
                onToggled: bar.vm.showOnlyOutdated = checked
                trackWidth: 30
                trackHeight: 18
                spacing: 6
                offColor: Theme.dark ? Qt.rgba(1, 1, 1, 0.15) : Qt.rgba(0, 0, 0, 0.2)
                disabledOpacity: 1
                labelFont: Theme.font(Appearance.Callout)
            }
        }
        GlassButton {
            id: updateButton
            objectName: "updateHomebrewButton"
            text: "Update Homebrew"
            symbol: "arrow.triangle.2.circlepath"
            enabled: !bar.vm.isBusy && bar.vm.working.length === 0
            ToolTip.text: "Fetches the newest formula definitions. Do this before checking for updates."
            ToolTip.visible: hovered
            onClicked: bar.vm.startUpdateHomebrew()
        }
        GlassButton {
            id: refreshButton
            objectName: "refreshButton"
            text: "Refresh"
            symbol: "arrow.clockwise"
            enabled: !bar.vm.isBusy
            onClicked: bar.vm.startLoad()
        }
    }
}
