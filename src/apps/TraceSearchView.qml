import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The trace search: a query field with Search and Save report, the rows of the last search
// in group cards, and a bottom bar with the status, the log, the ticked total and Remove.
// Nothing runs until the user searches.
Item {
    id: view

    required property TraceSearchModel vm
    property AppModel model: null
    property bool confirm: false
    // Whether the query field has the focus, kept while the list hands it to a row.
    property bool queryFocused: false

    readonly property ScanListModel results: vm.results
    readonly property color tint: Qt.rgba(0.7, 0.45, 1.0, 1)
    // Every shown row, group after group; a new list model with every new result list.
    readonly property ScanItemListModel shownRows: results.hasScanned && results.itemCount > 0 ? results.groupedRows() : null

    implicitWidth: 900
    implicitHeight: 700

    function noteQueryFocus() {
        // Called later: the screen may have gone meanwhile.
        if (!rowList)
            return
        view.queryFocused = rowList.headerItem !== null && rowList.headerItem.query.activeFocus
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

        // One list over every row, so only rows near the viewport exist however many the
        // search found; the header card scrolls with it.
        ListView {
            id: rowList
            objectName: "traceRows"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            pixelAligned: true
            reuseItems: true
            model: view.shownRows
            header: aboveCards
            // Each search gives the list a new model, and the view then hands its first row
            // the focus, away from the query field in its header: the field takes it back,
            // so the keys typed next still land in it.
            onModelChanged: {
                if (view.queryFocused && headerItem)
                    headerItem.query.forceActiveFocus()
            }
            delegate: groupRow
            footer: Item {
                width: rowList.width
                height: 12
            }
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: barRow.implicitHeight + 20

            CardGlass {
                anchors.fill: parent
                cornerRadius: 0
            }
            // Large text in a small window: the total and the button go under the status
            // rather than squeezing it to a word a line.
            GridLayout {
                id: barRow
                // Read from the items' own widths (the log's least): a layout's own is settled
                // only while it lays out, and reading it here would lay the bar out again and again.
                readonly property bool stacked: traceStatus.implicitWidth + 30 + 120 + tickedTotal.implicitWidth
                                                + removeButton.implicitWidth + 12 + columnSpacing > width
                x: 20
                y: 10
                width: parent.width - 40
                columns: stacked ? 1 : 2
                columnSpacing: 12
                rowSpacing: 8

                RowLayout {
                    id: statusGroup
                    Layout.fillWidth: true
                    spacing: 12
                    Spinner {
                        visible: view.vm.isBusy
                        running: visible && !Theme.renderMode
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    // The status and the log give way first on a narrow window; the total
                    // and the button always stay whole.
                    Text {
                        id: traceStatus
                        textFormat: Text.PlainText
                        objectName: "statusText"
                        text: Appearance.shownBody(view.vm.status)
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Callout)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        Layout.minimumWidth: 40
                        // Rounded up: the layout rounds a fractional maximum down, wrapping the last word.
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                    }
                    LogDisclosure {
                        lines: view.results.log
                        Layout.fillWidth: true
                        Layout.minimumWidth: Math.min(implicitWidth, 110)
                        Layout.preferredWidth: 300
                        Layout.maximumWidth: 300
                    }
                    Item {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                    }
                }
                RowLayout {
                    id: actionsGroup
                    Layout.alignment: Qt.AlignRight
                    spacing: 12
                    Text {
                        id: tickedTotal
                        textFormat: Text.PlainText
                        objectName: "tickedTotal"
                        Layout.minimumWidth: implicitWidth
                        text: view.results.selectedCount + " ticked · " + Appearance.formatBytes(view.results.selectedBytes)
                        color: Theme.textSecondary
                        font: Theme.sizedFont(13)
                    }
                    BigButton {
                        id: removeButton
                        objectName: "removeButton"
                        Layout.minimumWidth: implicitWidth
                        title: "Remove ticked"
                        symbol: "trash"
                        role: "destructive"
                        enabled: view.results.selectedCount > 0 && !view.vm.isBusy
                        onClicked: view.confirm = true
                    }
                }
            }
        }
    }

    // The header card with the query, then the empty state of a search that found nothing.
    Component {
        id: aboveCards

        ColumnLayout {
            readonly property Item query: queryField
            width: rowList.width
            spacing: 12

            Item {
                Layout.preferredHeight: 0
            }
            HeaderCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: Navigation.moduleTitle(Module.Traces)
                symbol: "scope"
                // The places this system has: Spotlight, receipts, launch jobs, login items,
                // preference domains and the keychain are a Mac's.
                blurb: Qt.platform.os === "osx"
                       ? "Type in a company, app, or bundle name, and Korvane checks every spot a program could leave a mark: Library folders, Spotlight, installer receipts, background services, login items, preference domains, shell profiles, hosts, cron, and keychain labels. Nothing gets ticked for you, you choose what to remove."
                       : "Type in a company, app, or bundle name, and Korvane checks every spot a program could leave a mark: app, settings and data folders, shell profiles, hosts, and cron. Nothing gets ticked for you, you choose what to remove."
                tint: view.tint

                // The field keeps room for its hint whole: when the buttons beside it would
                // leave it less, they go under it.
                GridLayout {
                    id: queryRow
                    readonly property bool stacked: queryField.implicitWidth + searchButton.implicitWidth
                                                    + saveReport.implicitWidth + 2 * columnSpacing > width
                    width: parent.width
                    columns: stacked ? 2 : 3
                    columnSpacing: 10
                    rowSpacing: 10
                    TextField {
                        id: queryField
                        objectName: "queryField"
                        Layout.columnSpan: queryRow.stacked ? 2 : 1
                        Layout.fillWidth: true
                        Layout.minimumWidth: Math.min(implicitWidth, queryRow.width)
                        placeholderText: "acme, com.acme, Acme Studio"
                        text: view.vm.query
                        onTextEdited: view.vm.query = text
                        onAccepted: view.vm.startSearch()
                        // Lost by the field's own move only once the list has had its turn.
                        onActiveFocusChanged: {
                            if (activeFocus)
                                view.queryFocused = true
                            else
                                Qt.callLater(view.noteQueryFocus)
                        }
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
                            border.color: queryField.activeFocus ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(1, 1, 1, 0.25)
                        }
                    }
                    BigButton {
                        id: searchButton
                        objectName: "searchButton"
                        Layout.minimumWidth: implicitWidth
                        title: "Search"
                        symbol: "scope"
                        enabled: !view.vm.isBusy
                        onClicked: view.vm.startSearch()
                    }
                    GlassButton {
                        id: saveReport
                        objectName: "saveReport"
                        Layout.minimumWidth: implicitWidth
                        text: "Save report"
                        symbol: "doc.text"
                        enabled: view.results.itemCount > 0
                        onClicked: {
                            // Named after the field's text of this moment.
                            reportDialog.currentFolder = view.vm.documentsFolder()
                            reportDialog.fileName = view.vm.reportFileName()
                            reportDialog.open()
                        }
                    }
                }
            }

            EmptyState {
                objectName: "noTraces"
                visible: view.results.hasScanned && view.results.itemCount === 0
                Layout.fillWidth: true
                Layout.topMargin: 20
                symbol: "checkmark.seal"
                title: "No traces"
                description: (Qt.platform.os === "osx" ? "Nothing on this Mac mentions “" : "Nothing on this computer mentions “") + Appearance.shownBody(view.vm.query) + "”."
            }
        }
    }

    // One row of a group card; a group's first row also draws the card's header.
    Component {
        id: groupRow

        GroupCardSlice {
            required property var model
            x: 20
            width: rowList.width - 40
            title: model.group
            bytes: model.groupBytes
            rowIndex: model.groupRow
            rowCount: model.groupSize
            item: model.item
            isOn: model.ticked
            tint: view.tint
            // Rows removed only by the administrator, for good, are never ticked in bulk.
            onAll: view.results.selectGroup(model.group, true)
            onNone: view.results.selectGroup(model.group, false)
            onToggled: on => view.results.toggle(model.item, on)
        }
    }

    FileChooser {
        id: reportDialog
        objectName: "reportDialog"
        title: "Save the trace search report"
        mode: FileChooser.Save
        acceptLabel: "Save"
        // A name typed without an ending is saved as Markdown.
        defaultSuffix: "md"
        nameFilters: ["Markdown (*.md)", "Text files (*.txt)"]
        onAccepted: view.vm.startExportReport(chosenUrl)
    }

    // Names the count before the clean starts; a new search or other ticks while it is open
    // show the new numbers instead of removing rows that were not named.
    Dialog {
        id: confirmDialog
        objectName: "confirmDialog"
        property var list: null
        property var ticked: []
        property var permanent: []

        function refresh() {
            list = view.results
            ticked = view.results.selected
            permanent = view.results.selectedPermanent
        }
        function unchanged() {
            const now = view.results.selected
            return list === view.results && now.length === ticked.length && now.every(id => ticked.indexOf(id) >= 0)
        }

        anchors.centerIn: parent
        modal: true
        width: Math.min(480, view.width - 40)
        title: "Remove " + Appearance.counted(confirmDialog.ticked.length, "trace") + "?"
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
                text: "Files go to the Trash. Receipts, services, and preference domains are removed with the commands shown."
                color: Theme.textPrimary
                wrapMode: Text.Wrap
                font: Theme.sizedFont(13)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "permanentNote"
                Layout.fillWidth: true
                visible: confirmDialog.permanent.length > 0
                text: "Deleted for good with your password, not moved to the Trash: " + Appearance.shownBody(confirmDialog.permanent.join(", ")) + "."
                color: Theme.systemRed
                wrapMode: Text.Wrap
                font: Theme.sizedFont(13, Font.DemiBold)
            }
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "cancelRemove"
                text: "Cancel"
                onClicked: confirmDialog.close()
            }
            GlassButton {
                objectName: "confirmRemove"
                text: "Remove"
                prominent: true
                destructive: true
                onClicked: {
                    if (!confirmDialog.unchanged()) {
                        confirmDialog.refresh()
                        return
                    }
                    confirmDialog.close()
                    view.results.startClean()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }
}
