import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Search field, "Find new", "Only out of date", "Update Homebrew" and "Refresh".
RowLayout {
    id: bar
    required property BrewModel vm

    spacing: 10

    Rectangle {
        Layout.fillWidth: true
        Layout.minimumWidth: 160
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
    GlassButton {
        objectName: "findButton"
        text: bar.vm.isSearching ? "Searching…" : "Find new"
        symbol: "sparkle.magnifyingglass"
        enabled: bar.vm.query.length >= 2 && !bar.vm.isSearching
        onClicked: bar.vm.startSearch()
    }
    KitSwitch {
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
    GlassButton {
        objectName: "updateHomebrewButton"
        text: "Update Homebrew"
        symbol: "arrow.triangle.2.circlepath"
        enabled: !bar.vm.isBusy && bar.vm.working.length === 0
        ToolTip.text: "Fetches the newest formula definitions. Do this before checking for updates."
        ToolTip.visible: hovered
        onClicked: bar.vm.startUpdateHomebrew()
    }
    GlassButton {
        objectName: "refreshButton"
        text: "Refresh"
        symbol: "arrow.clockwise"
        enabled: !bar.vm.isBusy
        onClicked: bar.vm.startLoad()
    }
}
