import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The uninstaller: the installed apps as icon tiles with a search field, app bundles
// dropped anywhere on it, and for the picked app a pane with its leftovers, the switch for
// the app itself, removal with a confirmation and an export of the file list. Everything
// that outlives the screen is in the model.
Item {
    id: view

    required property UninstallerModel vm
    property AppModel model: null
    property int minimumColumnWidth: 104
    property int columnSpacing: 10
    property bool confirm: false
    property bool dropTargeted: false

    readonly property var selected: vm.selectedApp
    readonly property bool hasSelection: selected !== undefined && selected !== null
    readonly property ScanListModel traces: vm.traces

    implicitWidth: 1000
    implicitHeight: 700

    Component.onCompleted: {
        // Not while an app handed in is still being read: it is what the grid shows then, as
        // the list would otherwise replace it.
        if (view.vm.apps.length === 0 && !view.vm.isBusy)
            view.vm.startLoad()
        // Opened with an app already picked (a link, the Trash watch): search it unless its
        // leftovers are what the list holds already.
        if (view.vm.selectedAppID.length > 0 && view.vm.tracesAppID !== view.vm.selectedAppID)
            view.vm.startFindLeftovers()
    }

    Connections {
        target: view.vm
        function onSelectedAppIDChanged() {
            view.vm.startFindLeftovers()
        }
    }

    onConfirmChanged: {
        if (confirm) {
            confirmDialog.refresh()
            confirmDialog.open()
        } else {
            confirmDialog.close()
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.bottomMargin: 16
        spacing: 12

        // Browsing column.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.topMargin: 16
            spacing: 10

            PageTitle {
                Layout.fillWidth: true
                title: Navigation.moduleTitle(Module.Uninstaller)
                symbol: Navigation.moduleSymbol(Module.Uninstaller)
                tint: Navigation.moduleColor(Module.Uninstaller)
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                TextField {
                    id: searchField
                    objectName: "searchField"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 80
                    Layout.maximumWidth: 260
                    placeholderText: "Find an app"
                    text: view.vm.search
                    onTextEdited: view.vm.search = text
                    color: Theme.textPrimary
                    placeholderTextColor: Theme.textSecondary
                    selectionColor: Theme.alpha(Theme.accent, 0.4)
                    font: Theme.font(Appearance.Callout)
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 5
                    bottomPadding: 5
                    background: Rectangle {
                        radius: 6
                        color: Qt.rgba(0, 0, 0, 0.25)
                        border.width: 1
                        border.color: searchField.activeFocus ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(1, 1, 1, 0.25)
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "dropHint"
                    text: view.dropTargeted ? "Drop to inspect" : "or drop an app anywhere here"
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    elide: Text.ElideRight
                    // The hint gives way before the search field does when the pane leaves
                    // little room; rounded up, as the layout rounds a fractional maximum down.
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                }
                GlassButton {
                    objectName: "reloadButton"
                    symbol: "arrow.clockwise"
                    onClicked: view.vm.startLoad()
                }
            }

            GridView {
                id: grid
                objectName: "appGrid"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                reuseItems: true
                topMargin: 4
                bottomMargin: 4
                readonly property int columns: Math.max(1, Math.floor((width + view.columnSpacing) / (view.minimumColumnWidth + view.columnSpacing)))
                cellWidth: width / columns
                cellHeight: 52 + 6 + 28 * Theme.fontScale + 6 + 20 + 10
                model: view.vm.filteredApps
                // One Tab stop: the arrows move the mark, Return or Space picks the marked
                // app, the Menu key or Shift+F10 opens its menu. An empty grid has no mark to
                // show the focus by, so it is no stop then.
                activeFocusOnTab: count > 0
                keyNavigationEnabled: true
                Keys.onPressed: event => {
                    if (!grid.currentItem)
                        return
                    Theme.openMenuOnContextKey(event, () => grid.currentItem.openMenuUnder())
                    Theme.pressOnActivationKey(event, () => grid.currentItem.tapped())
                }
                delegate: AppTile {
                    required property var modelData
                    keyboardMarked: GridView.isCurrentItem && grid.activeFocus
                    width: grid.cellWidth - view.columnSpacing
                    app: modelData
                    iconSource: view.vm.iconSource(modelData.id)
                    isSelected: modelData.id === view.vm.selectedAppID
                    onTapped: view.vm.selectedAppID = isSelected ? "" : modelData.id
                }
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }

                // An empty grid says why instead of looking broken.
                EmptyState {
                    objectName: "noApps"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 40, 460)
                    visible: grid.count === 0 && !view.vm.isBusy
                    symbol: "square.grid.2x2"
                    title: view.vm.search.length > 0 ? "No matching apps" : "No apps found"
                    description: view.vm.search.length > 0
                                 ? "No installed app's name contains \u201c" + Appearance.shownBody(view.vm.search) + "\u201d."
                                 : Qt.platform.os === "osx"
                                   ? "Nothing was found in /Applications, /Applications/Utilities or the Applications folder of your home. Drop an app here to inspect it."
                                   // Other systems install programs as packages, not as bundles in these folders.
                                   : "No app bundles were found: this system keeps its programs as packages, not in an Applications folder. Drop an app here to inspect it."
                }
            }
        }

        Loader {
            active: view.hasSelection
            visible: active
            Layout.preferredWidth: 420
            Layout.fillHeight: true
            Layout.topMargin: 16
            Layout.rightMargin: 20
            sourceComponent: LeftoversPane {
                vm: view.vm
                onCloseRequested: view.vm.selectedAppID = ""
                onRemoveRequested: view.confirm = true
                onExportRequested: {
                    // Named at the moment of asking: the app picked now, not the one picked
                    // when the screen was built.
                    exportDialog.currentFolder = view.vm.documentsFolder()
                    exportDialog.fileName = view.vm.reportFileName()
                    exportDialog.open()
                }
            }
        }
        Item {
            visible: !view.hasSelection
            Layout.preferredWidth: 20
        }
    }

    DropArea {
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => {
            view.dropTargeted = drag.hasUrls
        }
        onExited: view.dropTargeted = false
        onDropped: drop => {
            view.dropTargeted = false
            view.vm.inspectDropped(drop.urls)
            drop.accept()
        }
    }

    FileChooser {
        id: exportDialog
        objectName: "exportDialog"
        title: "Save the app's file list"
        mode: FileChooser.Save
        acceptLabel: "Save"
        // A name typed without an ending is saved as Markdown.
        defaultSuffix: "md"
        nameFilters: ["Markdown (*.md)", "Text files (*.txt)"]
        onAccepted: view.vm.startExportReport(chosenUrl)
    }

    // Names what the removal will do before it starts; a change of the app, the list or its
    // ticks while it is open shows the new numbers instead of removing unnamed rows.
    KitDialog {
        id: confirmDialog
        objectName: "confirmDialog"
        property string appID
        property var list: null
        property var ticked: []

        function refresh() {
            appID = view.vm.selectedAppID
            list = view.traces
            ticked = view.traces.selected
        }

        anchors.centerIn: parent
        modal: true
        width: Math.min(460, view.width - 40)
        title: "Remove " + (view.hasSelection ? Appearance.shownText(view.selected.name) : "") + "?"
        onClosed: view.confirm = false

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        contentItem: Text {
            textFormat: Text.PlainText
            text: "Everything goes to the Trash (" + Appearance.formatBytes(view.traces.selectedBytes + (view.vm.includeApp ? view.vm.appBytes : 0)) + "). Rows marked admin ask for your password."
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            font: Theme.sizedFont(13)
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                text: "Cancel"
                onClicked: confirmDialog.close()
            }
            GlassButton {
                objectName: "confirmRemove"
                text: view.vm.includeApp ? "Remove app and " + Appearance.counted(view.traces.selectedCount, "item") : "Remove " + Appearance.counted(view.traces.selectedCount, "item") + ", keep app"
                prominent: true
                destructive: true
                enabled: !view.vm.isBusy
                onClicked: {
                    if (!view.vm.confirmUninstall(confirmDialog.appID, confirmDialog.list, confirmDialog.ticked)) {
                        confirmDialog.refresh()
                        return
                    }
                    confirmDialog.close()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }
}
