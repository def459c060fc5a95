import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The pictures tool: every picture and video the finder found, grouped by where it was
// found and largest first, as lazy grids of thumbnail tiles; ticks, a move to the Trash after
// a confirmation, and the metadata sheet of one picture.
Item {
    id: view
    required property PicturesModel vm

    property bool confirm: false
    // The picture whose metadata sheet is open; empty when none.
    property string infoPath: ""
    // The bare names of the mounted drives a scan of external drives would add.
    property var externalDrives: []
    property int tickRevision: 0

    // Wider with larger text, so a tile's name under its picture keeps room for itself.
    readonly property real columnMinimum: Math.max(130, Math.ceil(130 * Theme.fontScale))
    readonly property real columnSpacing: 10
    readonly property real gridWidth: content.width - 40 - 24
    readonly property int columns: AdaptiveColumns.count(gridWidth, columnMinimum, columnSpacing)
    readonly property real cellWidth: AdaptiveColumns.width(gridWidth, columnMinimum, 100000, columnSpacing)
    // One entry per row of the group cards: a title row, the rows of tiles, the note.
    readonly property var rows: {
        const list = []
        if (view.vm.isBusy && !view.vm.hasScanned)
            return list
        for (const group of view.vm.groups) {
            const tileRows = Math.ceil(group.items.length / columns)
            const more = group.count > group.items.length
            const count = 1 + tileRows + (more ? 1 : 0)
            let index = 0
            const push = (kind, start) => {
                list.push({ "kind": kind, "group": group, "start": start, "first": index === 0, "last": index === count - 1 })
                index += 1
            }
            push("header", 0)
            for (let r = 0; r < tileRows; ++r)
                push("tiles", r * columns)
            if (more)
                push("more", 0)
        }
        return list
    }

    implicitWidth: 900
    implicitHeight: 700

    function refreshDrives() {
        externalDrives = vm.externalDriveNames()
    }
    function externalTitle() {
        const n = externalDrives.length
        return n === 0 ? "Scan external drives" : n === 1 ? "Scan external drive (1)" : "Scan external drives (" + n + ")"
    }

    // A new list (a picture moved to the Trash, a finished scan) keeps the reader where they
    // were instead of jumping back to the top.
    function showRows() {
        const offset = content.contentY - content.originY
        content.model = rows
        if (rows.length === 0)
            return
        content.forceLayout()
        content.contentY = content.originY + Math.max(0, Math.min(offset, content.contentHeight - content.height))
    }
    onRowsChanged: showRows()

    Component.onCompleted: {
        showRows()
        refreshDrives()
        if (!vm.hasScanned && !vm.isBusy)
            vm.scan()
    }
    Connections {
        target: view.vm
        function onIsBusyChanged() { view.refreshDrives() }
        function onSelectedChanged() { view.tickRevision += 1 }
    }

    component OptionSwitch: KitSwitch {
        labelFirst: true
        trackWidth: 30
        trackHeight: 18
        spacing: 6
        offColor: Qt.rgba(1, 1, 1, 0.15)
        labelColor: enabled ? "white" : Qt.rgba(1, 1, 1, 0.5)
        labelFont: Theme.font(Appearance.Caption)
        labelAlignment: Text.AlignRight
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: content
            objectName: "picturesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            interactive: !Theme.renderMode
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: 400
            // Set by showRows, which keeps the scroll position when the list changes
            model: []
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
            }

            header: Column {
                x: 20
                width: content.width - 40
                topPadding: 12
                spacing: 12

                HeaderCard {
                    objectName: "picturesHeader"
                    width: parent.width
                    title: Navigation.moduleTitle(Module.Pictures)
                    symbol: "photo.on.rectangle.angled"
                    tint: Qt.rgba(1.0, 0.5, 0.62, 1.0)
                    blurb: Qt.platform.os === "osx" ? "Every picture on this Mac: in your folders, the Photos library, hidden locations, and app caches. See duplicates and forgotten copies, and remove them safely." : "Every picture on this computer: in your folders, hidden locations, and app caches. See duplicates and forgotten copies, and remove them safely."

                    FlowLayout {
                        width: parent.width
                        spacing: 16
                        Row {
                            spacing: 16
                            StatTile {
                                objectName: "picturesTile"
                                label: view.vm.hasScanned && view.vm.pictureCount === 1 ? "picture" : "pictures"
                                value: view.vm.hasScanned ? String(view.vm.pictureCount) : "-"
                            }
                            StatTile {
                                objectName: "totalTile"
                                label: "total"
                                value: view.vm.hasScanned ? Appearance.formatBytes(view.vm.totalBytes) : "-"
                            }
                            StatTile {
                                objectName: "tickedTile"
                                label: "ticked"
                                value: Appearance.formatBytes(view.vm.selectedBytes)
                            }
                        }
                        Row {
                            spacing: 16
                            Column {
                                spacing: 4
                                anchors.verticalCenter: parent.verticalCenter
                                OptionSwitch {
                                    objectName: "includeCachesSwitch"
                                    anchors.right: parent.right
                                    text: "Include caches & hidden"
                                    checked: view.vm.includeCaches
                                    onToggled: view.vm.includeCaches = checked
                                }
                                OptionSwitch {
                                    id: externalSwitch
                                    objectName: "includeExternalSwitch"
                                    anchors.right: parent.right
                                    text: view.externalTitle()
                                    enabled: view.externalDrives.length > 0
                                    checked: view.vm.includeExternal
                                    onToggled: view.vm.includeExternal = checked
                                    readonly property string help: view.externalDrives.length === 0
                                        ? "No external or secondary drives are mounted."
                                        : "Also scan: " + view.externalDrives.join(", ")
                                    HoverHandler {
                                        id: externalHover
                                    }
                                    ToolTip.visible: externalHover.hovered
                                    ToolTip.text: Appearance.shownBody(help)
                                }
                            }
                            GlassButton {
                                objectName: "scanNowButton"
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Scan Now"
                                symbol: "magnifyingglass"
                                prominent: true
                                tint: "white"
                                enabled: !view.vm.isBusy
                                onClicked: view.vm.scan()
                            }
                        }
                    }
                }

                Card {
                    objectName: "trashFailures"
                    visible: view.vm.trashFailures.length > 0
                    width: parent.width
                    padding: 12
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        text: "Couldn't move to the Trash:"
                        color: Theme.systemRed
                        font: Theme.font(Appearance.Callout, Font.DemiBold)
                    }
                    Repeater {
                        model: view.vm.trashFailures.slice(0, 20)
                        delegate: Text {
                            required property string modelData
                            width: parent ? parent.width : 0
                            text: Appearance.shownText(modelData)
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Caption)
                            elide: Text.ElideMiddle
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        visible: view.vm.trashFailures.length > 20
                        text: "and " + (view.vm.trashFailures.length - 20) + " more"
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption)
                    }
                }

                Row {
                    objectName: "firstScanProgress"
                    visible: view.vm.isBusy && !view.vm.hasScanned
                    width: parent.width
                    spacing: 10
                    topPadding: 16
                    bottomPadding: 16
                    Spinner {
                        running: parent.visible
                        width: 20
                        height: 20
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Scanning for pictures…"
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Body)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                EmptyState {
                    objectName: "noPictures"
                    visible: !(view.vm.isBusy && !view.vm.hasScanned) && view.vm.hasScanned && view.vm.pictureCount === 0
                    width: parent.width
                    symbol: "photo"
                    title: view.vm.searchProblem !== "" ? "Pictures not searched" : "No pictures found"
                    description: view.vm.searchProblem !== ""
                                 ? "The search did not run: " + Appearance.shownText(view.vm.searchProblem) + "."
                                 : "Nothing matched in the scanned locations."
                }
            }

            delegate: PictureGroupSlice {
                required property var modelData
                x: 20
                width: content.width - 40
                entry: modelData
                vm: view.vm
                columns: view.columns
                cellWidth: view.cellWidth
                tickRevision: view.tickRevision
                onInfoRequested: path => view.infoPath = path
            }

            footer: Item {
                width: 1
                height: 12
            }
        }

        Item {
            id: bottomBar
            objectName: "picturesBottomBar"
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
                // Read from the items' own widths: a layout's own is settled only while it lays
                // out, and reading it here would lay the bar out again and again.
                readonly property bool stacked: picturesStatus.implicitWidth + 30 + tickedSummary.implicitWidth
                                                + deleteTicked.implicitWidth + 12 + columnSpacing > width
                x: 20
                y: 10
                width: parent.width - 40
                columns: stacked ? 1 : 2
                columnSpacing: 12
                rowSpacing: 8

                RowLayout {
                    id: statusRow
                    Layout.fillWidth: true
                    spacing: 12
                    Spinner {
                        objectName: "bottomSpinner"
                        visible: view.vm.isBusy
                        running: visible
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                    }
                    Text {
                        id: picturesStatus
                        objectName: "picturesStatus"
                        text: Appearance.shownBody(view.vm.status)
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Callout)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                        Layout.minimumWidth: 40
                    }
                }
                RowLayout {
                    id: actionsRow
                    Layout.alignment: Qt.AlignRight
                    spacing: 12
                    Text {
                        id: tickedSummary
                        textFormat: Text.PlainText
                        objectName: "tickedSummary"
                        text: view.vm.selectedCount + " ticked · " + Appearance.formatBytes(view.vm.selectedBytes)
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Callout, Font.Normal, Appearance.Monospaced)
                        Layout.minimumWidth: implicitWidth
                    }
                    BigButton {
                        id: deleteTicked
                        objectName: "deleteTickedButton"
                        title: "Delete ticked"
                        symbol: "trash"
                        role: "destructive"
                        enabled: view.vm.selectedCount > 0 && !view.vm.isBusy
                        Layout.minimumWidth: implicitWidth
                        onClicked: view.confirm = true
                    }
                }
            }
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "trashConfirmation"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: view.confirm
        width: Math.min(460, view.width - 40)
        title: "Move " + view.vm.selectedCount + (view.vm.selectedCount === 1 ? " picture (" : " pictures (") + Appearance.formatBytes(view.vm.selectedBytes) + ") to the Trash?"
        onClosed: view.confirm = false

        palette.window: "#262733"
        palette.windowText: Theme.textPrimary
        palette.text: Theme.textPrimary
        palette.base: "#262733"

        // The question stays whole at every text size: it wraps instead of eliding.
        header: Text {
            objectName: "trashQuestion"
            padding: 12
            bottomPadding: 0
            text: confirmDialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
            font: Theme.font(Appearance.Headline)
        }
        contentItem: Text {
            textFormat: Text.PlainText
            objectName: "trashCautionNote"
            text: view.vm.selectedCautionCount > 0
                  ? view.vm.selectedCautionCount + " of them belong to another app's data or a photo library; that app may miss them."
                  : "They can be put back from the Trash."
            color: view.vm.selectedCautionCount > 0 ? Theme.systemOrange : Theme.textSecondary
            wrapMode: Text.Wrap
            font: Theme.font(Appearance.Callout)
        }
        footer: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "cancelTrashButton"
                text: "Cancel"
                onClicked: confirmDialog.close()
            }
            GlassButton {
                objectName: "moveToTrashButton"
                text: "Move to Trash"
                prominent: true
                destructive: true
                onClicked: {
                    confirmDialog.close()
                    view.vm.trashSelected()
                }
            }
            Item {
                implicitWidth: 4
            }
        }
    }

    Popup {
        id: metadataPopup
        objectName: "metadataPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        visible: view.infoPath.length > 0
        width: Math.min(620, view.width - 32)
        height: Math.min(640, view.height - 32)
        closePolicy: Popup.CloseOnEscape
        onClosed: view.infoPath = ""
        background: Rectangle {
            radius: Theme.cardRadius
            color: Qt.rgba(0.1, 0.1, 0.14, 0.98)
            border.width: Theme.hairline
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        contentItem: Loader {
            active: metadataPopup.visible
            sourceComponent: MetadataSheet {
                path: view.infoPath
                onDone: view.infoPath = ""
            }
        }
    }
}
