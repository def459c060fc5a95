import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The screen every cleaning list shares: header with totals, switches, filter and "Scan Now";
// the rows in group cards with their ticks; the status line, log and clean button below.
// All state that outlives the screen is in the list model.
Item {
    id: view

    required property ScanListModel vm
    // The root model; the routing hands it to every screen.
    property AppModel model: null
    // Drawn to an image: full height, no scroll view, no scan of its own.
    property bool renderMode: false
    property bool confirm: false
    property bool showAdvisor: false

    readonly property color tint: vm.tint.valid ? vm.tint : Theme.accent
    readonly property bool isRun: vm.actionVerb === "Run"
    // A scan that could not look measured nothing: its zeros are no figures to show.
    readonly property bool scanRan: vm.hasScanned && vm.unavailable === ""

    // The rows that pass the filter, group after group; the list model follows the rows by
    // itself, so it is fetched once.
    readonly property ScanItemListModel groupedRows: vm.groupedRows()
    readonly property ScanItemListModel shownRows: vm.hasScanned && vm.itemCount > 0 ? groupedRows : null

    implicitWidth: 900
    implicitHeight: renderMode ? stackHolder.implicitHeight + bottomBar.implicitHeight : 700

    // The screen opens at its top, its title first; what a scan brings scrolls into sight
    // once the user has done something here (pressed Scan Now, ticked a row).
    property int openedAt: 0
    readonly property bool userActed: UserInput.presses > openedAt

    // The first time a list's screen opens it scans by itself; a list already scanned, or
    // scanning for the dashboard, is left alone.
    Component.onCompleted: {
        openedAt = UserInput.presses
        if (!renderMode && !vm.hasScanned && !vm.isBusy)
            vm.startScan()
    }

    onConfirmChanged: {
        if (confirm) {
            confirmDialog.refresh()
            confirmDialog.open()
        } else {
            confirmDialog.close()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Live: one list over every shown row, so only rows near the viewport exist, however
        // long the list; the header parts scroll with it.
        Loader {
            active: !view.renderMode
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: ListView {
                id: rowList
                clip: true
                pixelAligned: true
                reuseItems: true
                model: view.shownRows
                header: aboveCards
                delegate: groupRow
                footer: Item {
                    width: rowList.width
                    height: 12
                }
                // What a scan the user asked for produced is in sight when it lands: under the
                // tall header of a short window the first rows would start below the fold, so
                // the list scrolls just enough to show the first one whole. The rows and the
                // header above them may still arrive or grow after the scan has ended, so the
                // first row is brought into sight again as they do, until the user moves the
                // list themselves. A screen that only opens stays at its top: the list keeps
                // its rows in place when the header above them grows (the largest text), which
                // would scroll the header, the screen's own title, away.
                property bool revealPending: true
                property bool pinnedTop: true
                function showResults() {
                    if (revealPending && view.userActed && count > 0 && view.vm.hasScanned
                            && !view.vm.isBusy) {
                        pinnedTop = false
                        positionViewAtIndex(0, ListView.Contain)
                    } else if (pinnedTop) {
                        positionViewAtBeginning()
                    }
                }
                Component.onCompleted: Qt.callLater(showResults)
                onCountChanged: Qt.callLater(showResults)
                onMovementStarted: revealPending = false
                onMovementEnded: pinnedTop = atYBeginning
                Connections {
                    target: rowList.headerItem
                    function onHeightChanged() {
                        Qt.callLater(rowList.showResults)
                    }
                }
                Connections {
                    target: view.vm
                    function onIsBusyChanged() {
                        if (!view.vm.isBusy)
                            rowList.revealPending = true
                        Qt.callLater(rowList.showResults)
                    }
                }
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                }
            }
        }

        // Still: everything laid out at its full height; renders show small lists only.
        Loader {
            id: stackHolder
            visible: view.renderMode
            active: view.renderMode
            Layout.fillWidth: true
            Layout.preferredHeight: item ? item.implicitHeight : 0
            sourceComponent: Column {
                Loader {
                    width: view.width
                    sourceComponent: aboveCards
                }
                Repeater {
                    model: view.shownRows
                    delegate: groupRow
                }
                Item {
                    width: 1
                    height: 12
                }
            }
        }
        // Keeps the drawn content at the top when the image is taller than it.
        Item {
            visible: view.renderMode
            Layout.fillHeight: true
        }

        Item {
            id: bottomBar
            Layout.fillWidth: true
            implicitHeight: barGrid.implicitHeight + 20

            // Large text in a small window: instead of pushing the buttons out of the window
            // or cutting the status to a letter, the totals and buttons move under the status,
            // then the totals over the buttons.
            readonly property real room: width - 40
            readonly property real actionsWidth: (totals.visible ? totals.implicitWidth + 12 : 0)
                                                 + (askAdvisor.visible ? askAdvisor.implicitWidth + 12 : 0)
                                                 + (cleanButton.visible ? cleanButton.implicitWidth : 0)
            readonly property bool actionsBesideStatus: actionsWidth + 12 + 180 <= room
            readonly property bool totalsBesideButtons: actionsWidth <= room

            CardGlass {
                anchors.fill: parent
                cornerRadius: 0
            }
            GridLayout {
                id: barGrid
                x: 20
                y: 10
                width: bottomBar.room
                columns: bottomBar.actionsBesideStatus ? 2 : 1
                columnSpacing: 12
                rowSpacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    Spinner {
                        visible: view.vm.isBusy
                        running: visible && !Theme.renderMode
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    // The status and the log give way first on a narrow window.
                    Text {
                        textFormat: Text.PlainText
                        objectName: "statusText"
                        text: Appearance.shownText(view.vm.status)
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Callout)
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Layout.minimumWidth: 40
                        // Whole pixels: the layout rounds a fractional width down, which
                        // would elide a status that fits.
                        Layout.maximumWidth: Math.min(Math.ceil(implicitWidth), 360)
                    }
                    LogDisclosure {
                        lines: view.vm.log
                        Layout.fillWidth: true
                        Layout.minimumWidth: Math.min(implicitWidth, 110)
                        Layout.preferredWidth: 320
                        Layout.maximumWidth: 320
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                    }
                }
                GridLayout {
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    columns: bottomBar.totalsBesideButtons ? 3 : 2
                    columnSpacing: 12
                    rowSpacing: 8

                    Text {
                        id: totals
                        textFormat: Text.PlainText
                        objectName: "tickedTotals"
                        visible: view.scanRan
                        Layout.columnSpan: bottomBar.totalsBesideButtons ? 1 : 2
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        text: view.vm.selectedCount + " ticked · " + Appearance.formatBytes(view.vm.selectedBytes)
                        color: Theme.textSecondary
                        font: Theme.sizedFont(13)
                    }
                    // A second opinion on the findings from a model on this Mac.
                    GlassButton {
                        id: askAdvisor
                        objectName: "askAdvisorButton"
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        visible: view.vm.hasScanned && view.model !== null
                        text: "Ask local AI"
                        symbol: "brain"
                        onClicked: view.showAdvisor = true
                    }
                    BigButton {
                        id: cleanButton
                        objectName: "cleanButton"
                        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                        visible: view.vm.hasScanned
                        title: Appearance.shownText(view.vm.actionVerb) + " ticked"
                        symbol: view.isRun ? "play.fill" : "trash"
                        role: view.isRun ? "" : "destructive"
                        enabled: !view.vm.isBusy && view.vm.selectedCount > 0
                        onClicked: view.confirm = true
                    }
                }
            }
        }
    }

    // What sits above the group cards: the header card, then the select bar, the empty
    // state or the first scan's progress. The cards' rows follow it, and a gap of 12 below.
    Component {
        id: aboveCards

        ColumnLayout {
            width: view.width
            spacing: 12

            Item {
                Layout.preferredHeight: 0
            }

            HeaderCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: Appearance.shownBody(view.vm.title)
                symbol: view.vm.symbol
                blurb: Appearance.shownBody(view.vm.blurb)
                tint: view.tint

                ColumnLayout {
                    width: parent.width
                    spacing: 12

                    RowLayout {
                        spacing: 24
                        StatTile {
                            label: "found"
                            value: view.scanRan ? String(view.vm.itemCount) : "-"
                        }
                        StatTile {
                            label: "could go"
                            value: view.scanRan ? Appearance.formatBytes(view.vm.totalBytes) : "-"
                        }
                        StatTile {
                            label: "ticked"
                            value: view.scanRan ? Appearance.formatBytes(view.vm.selectedBytes) : "-"
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 14

                        // The switches take what the filter and the button leave, wrapping
                        // onto more lines in a narrow window; never so narrow that a label's
                        // word ("node_modules") has to break.
                        Flow {
                            id: optionFlow
                            readonly property real widestWord: {
                                const font = Theme.font(Appearance.Callout)
                                let widest = 0
                                for (const option of view.vm.options)
                                    widest = Math.max(widest, Appearance.widestWord(Appearance.shownBody(option.label), font))
                                return widest
                            }
                            Layout.fillWidth: true
                            // The track, its gap and the widest word (a pixel to spare in it).
                            Layout.minimumWidth: Math.max(120, widestWord + 30 + 6 + 1)
                            Layout.preferredWidth: 0
                            visible: view.vm.options.length > 0
                            spacing: 14

                            Repeater {
                                model: view.vm.options
                                KitSwitch {
                                    required property var modelData
                                    width: Math.min(implicitWidth, optionFlow.width)
                                    text: Appearance.shownBody(modelData.label)
                                    checked: modelData.isOn
                                    onToggled: view.vm.setOptionOn(modelData.id, checked)
                                    trackWidth: 30
                                    trackHeight: 18
                                    spacing: 6
                                    // On the tinted banner the track goes white when on.
                                    tint: Qt.rgba(1, 1, 1, 0.85)
                                    knobColor: view.tint
                                    offColor: Qt.rgba(0, 0, 0, 0.3)
                                    trackBorder: Qt.rgba(1, 1, 1, 0.5)
                                    disabledOpacity: 1
                                    labelColor: "white"
                                    labelFont: Theme.font(Appearance.Callout)
                                }
                            }
                        }
                        Item {
                            visible: view.vm.options.length === 0
                            Layout.fillWidth: true
                        }
                        TextField {
                            id: filterField
                            objectName: "filterField"
                            // Gives way to the switches down to its least width.
                            Layout.fillWidth: true
                            Layout.preferredWidth: 200
                            Layout.maximumWidth: 200
                            Layout.minimumWidth: 90
                            placeholderText: "Filter"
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
                                border.color: filterField.activeFocus ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(1, 1, 1, 0.25)
                            }
                        }
                        GlassButton {
                            text: "Scan Now"
                            symbol: "arrow.clockwise"
                            prominent: true
                            tint: "white"
                            enabled: !view.vm.isBusy
                            onClicked: view.vm.startScan()
                        }
                    }
                }
            }

            // Scanned, nothing found; or the scan could not look at all on this machine.
            Column {
                id: emptyState
                readonly property bool unavailable: view.vm.unavailable !== ""
                visible: view.vm.hasScanned && view.vm.itemCount === 0
                // The outcome of a scan the user asked for: under the tall header of a short
                // window it would start below the fold, so it scrolls itself into view as it
                // appears.
                function showWhole() {
                    if (visible && !view.renderMode && view.userActed)
                        Theme.reveal(emptyState)
                }
                onVisibleChanged: Qt.callLater(showWhole)
                onHeightChanged: Qt.callLater(showWhole)
                // What stands above it may still grow after it appeared, pushing it down.
                onYChanged: Qt.callLater(showWhole)
                // A scan asked for again ends on the same reason: shown once more.
                Connections {
                    target: view.vm
                    function onIsBusyChanged() {
                        if (!view.vm.isBusy)
                            Qt.callLater(emptyState.showWhole)
                    }
                }
                Layout.fillWidth: true
                Layout.topMargin: 40
                Layout.bottomMargin: 40
                spacing: 8
                Symbol {
                    name: emptyState.unavailable ? "exclamationmark.triangle" : "checkmark.seal"
                    size: 44
                    color: Theme.textSecondary
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: emptyState.unavailable ? "Not available" : "Nothing here"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Title2, Font.Bold)
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "emptyDescription"
                    width: emptyState.width - 80
                    text: emptyState.unavailable ? Appearance.shownBody(view.vm.unavailable) : "This area is already clean."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    anchors.horizontalCenter: parent.horizontalCenter
                }
            }

            // Scanned, with rows.
            SelectAllBar {
                visible: view.vm.hasScanned && view.vm.itemCount > 0
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.topMargin: 2
                Layout.bottomMargin: 2
                total: view.vm.tickableCount
                selected: view.vm.selectedCount
                onSafe: view.vm.selectSafe()
                onAll: view.vm.selectAll()
                onNone: view.vm.selectNone()
            }
            // The first scan is running.
            RowLayout {
                visible: !view.vm.hasScanned && view.vm.isBusy
                Layout.fillWidth: true
                Layout.margins: 20
                spacing: 10
                Item {
                    Layout.fillWidth: true
                }
                Spinner {
                    running: parent.visible && !Theme.renderMode
                    implicitWidth: 24
                    implicitHeight: 24
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Scanning…"
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                }
                Item {
                    Layout.fillWidth: true
                }
            }
        }
    }

    // One row of a group card; the list's first row of a group also draws the card's header.
    Component {
        id: groupRow

        GroupCardSlice {
            required property var model
            x: 20
            width: view.width - 40
            title: model.group
            bytes: model.groupBytes
            rowIndex: model.groupRow
            rowCount: model.groupSize
            item: model.item
            isOn: model.ticked
            tint: view.tint
            onAll: view.vm.selectGroup(model.group, true)
            onNone: view.vm.selectGroup(model.group, false)
            onToggled: on => view.vm.toggle(model.item, on)
            onWipeRequested: path => {
                if (view.model)
                    view.model.wipeForGood(path)
            }
        }
    }

    AdvisorSheetPopup {
        objectName: "advisorPopup"
        visible: view.showAdvisor && view.model !== null
        onClosed: view.showAdvisor = false
        sheet: AdvisorSheet {
            vm: view.model.advisor
            items: view.vm.items
            context: "The user is on the \u201c" + view.vm.title + "\u201d screen of a Mac cleaning tool."
            onDismissed: view.showAdvisor = false
        }
    }

    // What a clean will handle, named before it starts: every ticked row, also those the
    // filter hides right now.
    KitDialog {
        id: confirmDialog
        property var ticked: []
        property int hidden: 0
        property var permanent: []
        property string shown

        function snapshot(rows) {
            return rows.map(item => item.id + "\u0000" + item.bytes).join("\n")
        }
        function refresh() {
            ticked = view.vm.tickedItemsVariant()
            hidden = view.vm.hiddenTickedCount()
            permanent = view.vm.selectedPermanent
            shown = snapshot(ticked)
        }

        anchors.centerIn: parent
        modal: true
        width: Math.min(480, view.width - 40)
        title: Appearance.shownText(view.vm.actionVerb) + " " + Appearance.counted(view.vm.selectedCount, "ticked item") + "?"
        onClosed: view.confirm = false

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        contentItem: ColumnLayout {
            spacing: 10
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: view.isRun
                      ? "Each ticked row runs its command (shown in the row). Upgrades and updates don't delete your data."
                      : "Files and folders go to the Trash and can be put back. Some rows run a command instead, you'll see it listed in the row. Rows marked “admin” ask for your password in "
                        + (Qt.platform.os === "osx" ? "the macOS dialog." : "the system’s password dialog.")
                color: Theme.textPrimary
                wrapMode: Text.Wrap
                font: Theme.sizedFont(13)
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                visible: confirmDialog.hidden > 0
                text: confirmDialog.hidden === 1
                      ? "1 of them is hidden by the filter and is included."
                      : confirmDialog.hidden + " of them are hidden by the filter and are included."
                color: Theme.systemOrange
                wrapMode: Text.Wrap
                font: Theme.sizedFont(13, Font.DemiBold)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "permanentNote"
                Layout.fillWidth: true
                visible: confirmDialog.permanent.length > 0
                text: "Deleted for good, not moved to the Trash: " + Appearance.shownBody(confirmDialog.permanent.join(", ")) + "."
                color: Theme.systemRed
                wrapMode: Text.Wrap
                font: Theme.sizedFont(13, Font.DemiBold)
            }
            ListView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(contentHeight, 180)
                clip: true
                model: confirmDialog.ticked
                delegate: RowLayout {
                    required property var modelData
                    width: ListView.view ? ListView.view.width : 0
                    spacing: 8
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: Appearance.shownText(modelData.title)
                        color: Theme.textPrimary
                        elide: Text.ElideMiddle
                        font: Theme.sizedFont(12)
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: Appearance.formatBytes(modelData.bytes)
                        color: Theme.textSecondary
                        font: Theme.sizedFont(12)
                    }
                }
            }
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
                text: Appearance.shownText(view.vm.actionVerb)
                prominent: true
                destructive: !view.isRun
                enabled: !view.vm.isBusy
                onClicked: {
                    // The ticks changed while the dialog was open (a scan elsewhere, say):
                    // show the new list instead of cleaning rows that were not named.
                    if (confirmDialog.snapshot(view.vm.tickedItemsVariant()) !== confirmDialog.shown) {
                        confirmDialog.refresh()
                        return
                    }
                    confirmDialog.close()
                    view.vm.startClean()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }
}
