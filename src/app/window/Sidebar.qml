import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The main window's left column: name and live health, the nine categories, the tool grid
// and the dashboard, and a bottom bar with the permissions warning or the space freed this
// session, and the settings button. It keeps nothing of its own.
Rectangle {
    id: sidebar

    required property AppModel model

    readonly property int score: model.stats.snapshot.healthScore
    readonly property bool needsPermissions: model.permissions.fullDisk === PermissionsModel.Denied
    readonly property bool showsFreed: !needsPermissions && model.reclaimedTotal > 0

    function isCurrent(nav) {
        return sidebar.model.nav.equals(nav)
    }

    // The destination rows from top to bottom.
    function rows() {
        return Array.from(column.children).filter(child => child.objectName.startsWith("row-"))
    }

    // The arrow keys walk the rows as in a list: the next row takes the focus and its
    // destination is selected.
    function step(from, delta) {
        const all = rows()
        const index = all.indexOf(from) + delta
        if (index < 0 || index >= all.length)
            return
        all[index].forceActiveFocus(Qt.TabFocusReason)
        sidebar.model.select(all[index].nav)
    }

    // The list's keyboard focus stays on the selected row: a link elsewhere that moves the
    // destination takes the focus along, so the ring and the highlight never mark two rows.
    Connections {
        target: sidebar.model
        function onNavChanged() {
            const all = sidebar.rows()
            const focused = all.find(row => row.activeFocus)
            if (!focused || sidebar.isCurrent(focused.nav))
                return
            const chosen = all.find(row => sidebar.isCurrent(row.nav))
            if (chosen)
                chosen.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    // Scrolls the list just enough for a row that took the keyboard focus to show whole.
    function reveal(row) {
        const top = row.mapToItem(column, 0, 0).y + column.y
        const bottom = top + row.height
        if (top < list.contentY)
            list.contentY = Math.max(0, top - 6)
        else if (bottom > list.contentY + list.height)
            list.contentY = Math.min(list.contentHeight - list.height, bottom - list.height + 6)
    }

    color: Theme.alpha(Theme.quaternaryFill, 0.35)

    // The width the column needs for its widest row title and its bottom bar at the current
    // text size: the window gives it that much, so no title has to end in an ellipsis.
    FontMetrics {
        id: titleMetrics
        font: Theme.sizedFont(16.5, Font.Medium)
    }
    readonly property real titlesWidth: {
        // Read again whenever the font changes.
        titleMetrics.font
        let widest = Math.max(titleMetrics.advanceWidth("Workbench"), titleMetrics.advanceWidth("Vitals"))
        for (const category of Navigation.categories)
            widest = Math.max(widest, titleMetrics.advanceWidth(Navigation.categoryTitle(category)))
        return widest
    }
    // Icon box, gap, title; the column's side margins, and room for the scroll bar.
    implicitWidth: Math.ceil(Math.max(Math.max(30, 20 * Theme.fontScale) + 14 + titlesWidth + 2 + 32 + 8,
                                      bar.implicitWidth + 20))

    Flickable {
        id: list
        // Page Up and Page Down read the page, also while a sidebar row holds the focus.
        readonly property bool leavesPageKeys: true
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
        contentHeight: column.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // At large text sizes the rows outgrow a short window; the bar says there is more.
        ScrollBar.vertical: ScrollBar {
            objectName: "sidebarScrollBar"
            policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: column
            x: 16
            y: 12
            width: list.width - 32
            spacing: 2

            // Header: not a destination.
            Column {
                width: parent.width
                topPadding: 6
                bottomPadding: 12
                spacing: 10

                Row {
                    spacing: 9
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "waveform.path.ecg"
                        size: 21
                        color: Theme.accent
                        font.bold: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Korvane"
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Title2, Font.Bold)
                    }
                }
                SidebarHealthCard {
                    objectName: "healthCard"
                    width: parent.width
                    score: sidebar.score
                    // Every real sample knows the memory size.
                    measured: sidebar.model.stats.snapshot.memTotal > 0
                }
            }

            Repeater {
                model: Navigation.categories
                delegate: SidebarRow {
                    id: categoryRow
                    required property var modelData
                    nav: Navigation.categoryNav(modelData)
                    objectName: "row-" + Navigation.categoryRaw(modelData)
                    width: column.width
                    title: Navigation.categoryTitle(modelData)
                    symbol: Navigation.categorySymbol(modelData)
                    selected: sidebar.isCurrent(nav)
                    onClicked: sidebar.model.select(nav)
                    onStepped: delta => sidebar.step(categoryRow, delta)
                    onActiveFocusChanged: if (activeFocus) sidebar.reveal(categoryRow)
                }
            }

            Item { width: 1; height: 14 }

            SidebarRow {
                id: workbenchRow
                objectName: "row-toolkit"
                width: column.width
                title: "Workbench"
                symbol: "square.stack.3d.up.fill"
                nav: Navigation.toolkitNav()
                selected: sidebar.isCurrent(nav)
                onClicked: sidebar.model.select(nav)
                onStepped: delta => sidebar.step(workbenchRow, delta)
                onActiveFocusChanged: if (activeFocus) sidebar.reveal(workbenchRow)
            }
            SidebarRow {
                id: vitalsRow
                objectName: "row-dashboard"
                width: column.width
                title: "Vitals"
                symbol: "heart.text.square.fill"
                nav: Navigation.dashboardNav()
                selected: sidebar.isCurrent(nav)
                onClicked: sidebar.model.select(nav)
                onStepped: delta => sidebar.step(vitalsRow, delta)
                onActiveFocusChanged: if (activeFocus) sidebar.reveal(vitalsRow)
            }
        }
    }

    Rectangle {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: bar.implicitHeight + 20
        color: Theme.alpha(Theme.quaternaryFill, 0.6)

        Rectangle {
            anchors.top: parent.top
            width: parent.width
            height: Theme.hairline
            color: Theme.textTertiary
        }

        ColumnLayout {
            id: bar
            anchors.fill: parent
            anchors.margins: 10
            spacing: 6

            GlassButton {
                objectName: "permissionsButton"
                Layout.fillWidth: true
                visible: sidebar.needsPermissions
                prominent: true
                tint: Theme.systemOrange
                text: "Permissions needed"
                symbol: "exclamationmark.shield.fill"
                labelFont: Theme.font(Appearance.Callout, Font.DemiBold)
                onClicked: sidebar.model.showOnboarding = true
            }

            Row {
                objectName: "freedLabel"
                Layout.alignment: Qt.AlignHCenter
                visible: sidebar.showsFreed
                spacing: 5
                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "arrow.down.circle.fill"
                    size: 12
                    color: Theme.accent
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: Appearance.formatBytes(sidebar.model.reclaimedTotal) + " freed this session"
                    color: Theme.accent
                    font: Theme.font(Appearance.Caption)
                }
            }

            GlassButton {
                objectName: "settingsButton"
                Layout.fillWidth: true
                text: "Settings & daily wipe"
                symbol: "gearshape"
                onClicked: sidebar.model.showSettings = true
            }
        }
    }
}
