import QtQuick
import QtQuick.Controls
import Korvane

// The main window's content: the sidebar, and a detail area over the backdrop whose page
// stack mirrors the root model's path. The root page follows the sidebar's destination;
// every tool on the path is a ModuleDetail on top of it.
Item {
    id: content

    required property AppModel model

    // The tools the stack shows above its root page, bottom first.
    function shownModules() {
        const shown = []
        for (let i = 1; i < stack.depth; ++i)
            shown.push(stack.get(i, StackView.DontLoad).module)
        return shown
    }

    // Makes the stack show exactly the root model's path: pages already shown for the same
    // leading tools stay (with their state), the rest is popped or pushed.
    function syncStack() {
        const path = content.model.path
        let keep = 0
        while (keep < path.length && keep + 1 < stack.depth
               && stack.get(keep + 1, StackView.DontLoad).module === path[keep])
            ++keep
        if (stack.depth > keep + 1)
            stack.pop(stack.get(keep, StackView.DontLoad), StackView.Immediate)
        for (let i = keep; i < path.length; ++i)
            stack.push(moduleDetail, { "module": path[i] }, StackView.Immediate)
    }

    // Back: drops the topmost tool from the path; the stack follows.
    function goBack() {
        const path = Array.from(content.model.path)
        if (path.length === 0)
            return
        path.pop()
        content.model.path = path
    }

    // Makes the stack show the root model's destination: a new root page when the sidebar's
    // destination changed, then exactly the path's tools above it.
    function sync() {
        const root = stack.depth > 0 ? stack.get(0, StackView.DontLoad) : null
        if (!root || !root.destination.equals(content.model.nav)) {
            stack.clear(StackView.Immediate)
            stack.push(rootPage, { "destination": content.model.nav }, StackView.Immediate)
        }
        syncStack()
    }

    Component.onCompleted: {
        // One statistics loop for the app's whole life: whichever window shows first
        // starts it, and showing this content again starts nothing.
        content.model.stats.startRefreshLoop()
        sync()
    }

    // The change usually comes from a button on a page the stack is about to drop, so the
    // stack follows once that button's handler has returned: a page is never destroyed from
    // inside its own signal handler. Both signals of one destination change end in one sync.
    Connections {
        target: content.model
        function onNavChanged() { Qt.callLater(content.sync) }
        function onPathChanged() { Qt.callLater(content.sync) }
    }

    // Whatever takes the keyboard is scrolled into view, in the page and in any list or
    // sheet around it: Tab would otherwise walk onto controls below the fold unseen.
    Connections {
        target: content.Window.window
        function onActiveFocusItemChanged() {
            const item = content.Window.window.activeFocusItem
            if (item && item.visible)
                Theme.revealEverywhere(item)
        }
    }

    // Every popup of the window, whichever screen declared it, takes the keyboard when it
    // opens and closes when its screen is no longer shown.
    PopupGuard {
        overlay: content.Overlay.overlay
    }

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal

        handle: Rectangle {
            implicitWidth: 1
            color: Theme.alpha(Theme.textPrimary, 0.08)
        }

        Sidebar {
            objectName: "sidebar"
            model: content.model
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            SplitView.minimumWidth: 236
            // Large text widens the column as far as its titles need, so none has to shorten.
            SplitView.preferredWidth: Math.max(256, implicitWidth)
            SplitView.maximumWidth: Math.max(300, implicitWidth)
        }

        Item {
            id: detailColumn
            SplitView.fillWidth: true

            Backdrop {
                anchors.fill: parent
            }

            Item {
                id: backBar
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                height: stack.depth > 1 ? 44 : 0
                visible: height > 0

                GlassButton {
                    objectName: "backButton"
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.pagePadding
                    anchors.verticalCenter: parent.verticalCenter
                    small: true
                    symbol: "chevron.left"
                    text: "Back"
                    onClicked: content.goBack()
                }
            }

            StackView {
                id: stack
                objectName: "stack"
                anchors.top: backBar.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true
                background: null
            }
        }
    }

    Component {
        id: rootPage
        ScreenLoader {
            id: root
            // Fixed when the page is made: a page that is leaving never rebuilds for the next
            // destination.
            required property nav destination
            readonly property bool isDashboard: destination.equals(Navigation.dashboardNav())
            readonly property bool isToolkit: destination.equals(Navigation.toolkitNav())
            // The root page is no tool; the stack's tools start above it.
            readonly property int module: -1
            readonly property url screen: ModuleRoutes.screenUrl(isDashboard ? "OverviewView"
                                                                 : isToolkit ? "ToolkitView"
                                                                 : "CategoryLandingView")
            // The screen's name, or "placeholder" while it is not in this build.
            readonly property string shows: screen.toString().length === 0 ? "placeholder"
                                          : isDashboard ? "OverviewView"
                                          : isToolkit ? "ToolkitView" : "CategoryLandingView"
            objectName: "rootPage"
            source: screen.toString().length > 0 ? screen : Qt.resolvedUrl("PlaceholderPage.qml")
            arguments: screen.toString().length === 0
                       ? (isDashboard ? { "title": "Vitals", "symbol": "heart.text.square.fill" }
                                      : { "title": "Workbench", "symbol": "square.stack.3d.up.fill" })
                       : isDashboard
                       ? { "model": content.model, "vm": content.model.overview, "renderMode": false }
                       : isToolkit ? { "model": content.model }
                       : { "model": content.model, "category": destination.category }

            PageLoadingFrame {
                objectName: "loadingFrame"
                anchors.fill: parent
                visible: root.loading
                title: root.isDashboard ? "Vitals" : root.isToolkit ? "Workbench"
                                        : Navigation.categoryTitle(root.destination.category)
                symbol: root.isDashboard ? "heart.text.square.fill"
                                         : root.isToolkit ? "square.stack.3d.up.fill"
                                         : Navigation.categorySymbol(root.destination.category)
            }
        }
    }

    Component {
        id: moduleDetail
        ModuleDetail {
            model: content.model
        }
    }

    Popup {
        id: settings
        objectName: "settingsPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        visible: content.model.showSettings
        closePolicy: Popup.CloseOnEscape
        // Takes the keyboard when it opens, so Escape closes it before anything was clicked.
        focus: true
        onClosed: content.model.showSettings = false

        // Opaque: the page behind must not show through the sheet.
        background: Rectangle {
            radius: Theme.cardRadius
            color: Theme.dark ? Qt.rgba(0.1, 0.1, 0.14, 1) : "white"
            border.width: Theme.hairline
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }

        // The sheet's page lives only as long as the sheet is shown, so every showing
        // starts on "Daily wipe".
        contentItem: Loader {
            active: settings.visible
            sourceComponent: SettingsSheet {
                model: content.model
                availableSize: Qt.size(content.width - 48, content.height - 48)
                onDismissed: content.model.showSettings = false
            }
        }
    }
}
