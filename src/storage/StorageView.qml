import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The storage map: the drilled folder (or the home overview) as a treemap and a ranked list;
// a folder tile or row drills into it, the trail above leads back.
Item {
    id: view

    required property StorageModel vm
    // Drawn to an image: full height, no scroll view, no measuring of its own.
    property bool renderMode: false

    implicitWidth: 900
    implicitHeight: renderMode ? page.implicitHeight + 40 : 700

    function colorFor(name) {
        switch (name) {
        case "blue": return "#0a84ff"
        case "purple": return "#bf5af2"
        case "pink": return "#ff375f"
        case "orange": return "#ff9f0a"
        case "green": return "#30d158"
        case "teal": return "#40c8e0"
        case "indigo": return "#5e5ce6"
        case "yellow": return "#ffd60a"
        case "red": return "#ff453a"
        case "mint": return "#63e6e2"
        }
        return "#8e8e93"
    }

    Component.onCompleted: {
        if (!renderMode && vm.drillEntries.length === 0 && !vm.isBusy)
            vm.scan()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        interactive: !view.renderMode
        clip: true
        contentWidth: width
        contentHeight: page.implicitHeight + 40
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        Column {
            id: page
            x: 20
            y: 20
            width: scroller.width - 40
            spacing: 14

            HeaderCard {
                width: parent.width
                title: Navigation.moduleTitle(Module.Storage)
                symbol: "chart.pie.fill"
                blurb: Appearance.shownBody(view.vm.status)
                tint: Qt.rgba(0.35, 0.55, 0.95, 1)

                Flow {
                    width: parent.width
                    spacing: 8

                    GlassButton {
                        objectName: "overviewButton"
                        text: "Overview"
                        symbol: "chart.pie.fill"
                        small: true
                        enabled: !view.vm.isBusy || view.vm.drillPath.length > 0
                        onClicked: view.vm.showOverview()
                    }
                    Repeater {
                        model: view.vm.breadcrumb
                        delegate: GlassButton {
                            required property var modelData
                            required property int index
                            objectName: "crumb"
                            text: Appearance.shownText(modelData.name)
                            symbol: index === 0 ? "folder" : "chevron.right"
                            small: true
                            // The folder shown is where the user is, not a faded button:
                            // a filled crumb that reads on the header in either scheme.
                            readonly property bool current: modelData.path === view.vm.drillPath
                            enabled: !current
                            opacity: 1
                            prominent: current
                            tint: "white"
                            onClicked: view.vm.drill(modelData.path)
                        }
                    }
                }
            }

            Card {
                width: parent.width
                padding: 12

                Item {
                    id: mapArea
                    objectName: "treemap"
                    width: parent.width
                    height: Math.max(220, Math.min(420, view.height * 0.45))

                    readonly property var tiles: view.vm.drillEntries.length > 0
                                                 ? view.vm.tiles(width, height) : []

                    Repeater {
                        model: mapArea.tiles.length
                        delegate: Rectangle {
                            id: tile
                            required property int index
                            readonly property var slice: view.vm.drillEntries[index]
                            readonly property var box: mapArea.tiles[index]
                            x: box.x + 1
                            y: box.y + 1
                            width: Math.max(0, box.width - 2)
                            height: Math.max(0, box.height - 2)
                            radius: 6
                            color: Theme.alpha(Qt.color(view.colorFor(slice.colorName)), tileMouse.containsMouse ? 0.9 : 0.7)
                            clip: true
                            // A tile is as big as its share, so its name and size stay on one
                            // line inside it; the pointer on it gives them whole.
                            ToolTip.visible: tileMouse.containsMouse
                            ToolTip.delay: 500
                            ToolTip.text: Appearance.shownText(tile.slice.name) + " · " + Appearance.formatBytes(tile.slice.bytes)

                            Column {
                                visible: tile.width > 60 && tile.height > 34
                                x: 6
                                y: 4
                                width: tile.width - 12
                                Text {
                                    textFormat: Text.PlainText
                                    objectName: "treemapName"
                                    width: parent.width
                                    text: Appearance.shownText(tile.slice.name)
                                    color: "white"
                                    font: Theme.font(Appearance.Caption, Font.DemiBold)
                                    elide: Text.ElideRight
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    objectName: "treemapSize"
                                    width: parent.width
                                    text: Appearance.formatBytes(tile.slice.bytes)
                                    color: Qt.rgba(1, 1, 1, 0.85)
                                    font: Theme.font(Appearance.Caption2)
                                    elide: Text.ElideRight
                                }
                            }
                            MouseArea {
                                id: tileMouse
                                anchors.fill: parent
                                hoverEnabled: !view.renderMode
                                enabled: tile.slice.isDir && !view.renderMode
                                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: view.vm.drill(tile.slice.path)
                            }
                        }
                    }

                    Column {
                        anchors.centerIn: parent
                        visible: view.vm.drillEntries.length === 0
                        spacing: 8
                        Spinner {
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: view.vm.isBusy
                            running: visible && !view.renderMode
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.horizontalCenter: parent.horizontalCenter
                            // A drilled folder has been measured once the walk ends: it is empty.
                            text: view.vm.isBusy ? Appearance.shownText(view.vm.status)
                                : view.vm.drillPath.length > 0 ? "This folder is empty."
                                : "Nothing measured yet."
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Callout)
                        }
                    }
                }
            }

            Card {
                width: parent.width
                visible: view.vm.drillEntries.length > 0
                spacing: 6

                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: (view.vm.drillPath.length > 0 ? "Largest items · " : "Largest places · ")
                          + Appearance.formatBytes(view.vm.drillContainerBytes) + " in all"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    elide: Text.ElideRight
                }
                Repeater {
                    model: view.vm.drillEntries
                    delegate: Item {
                        id: row
                        required property var modelData
                        objectName: "sliceRow"
                        width: parent ? parent.width : 0
                        height: rowContent.implicitHeight + 8

                        // A folder's row drills in from the keyboard too: Tab reaches it,
                        // Return, Enter or Space opens it, and a focused row scrolls into view.
                        activeFocusOnTab: row.modelData.isDir && !view.renderMode
                        Keys.onPressed: event => Theme.pressOnActivationKey(event, () => view.vm.drill(row.modelData.path))
                        onActiveFocusChanged: {
                            if (!activeFocus)
                                return
                            const top = row.mapToItem(page, 0, 0).y + page.y
                            const most = Math.max(0, scroller.contentHeight - scroller.height)
                            if (top < scroller.contentY)
                                scroller.contentY = Math.max(0, top - 20)
                            else if (top + row.height > scroller.contentY + scroller.height)
                                scroller.contentY = Math.min(most, top + row.height - scroller.height + 20)
                        }
                        FocusRing {
                            shown: row.activeFocus
                            cornerRadius: Theme.rowRadius
                        }

                        Rectangle {
                            anchors.fill: parent
                            radius: Theme.rowRadius
                            color: rowMouse.containsMouse ? Theme.quaternaryFill : "transparent"
                        }
                        Row {
                            id: rowContent
                            anchors.verticalCenter: parent.verticalCenter
                            x: 6
                            width: parent.width - 12
                            spacing: 10

                            Rectangle {
                                width: 10
                                height: 10
                                radius: 5
                                anchors.verticalCenter: parent.verticalCenter
                                color: view.colorFor(row.modelData.colorName)
                            }
                            Symbol {
                                id: symbolOf
                                anchors.verticalCenter: parent.verticalCenter
                                name: row.modelData.isDir ? "folder.fill" : "doc"
                                size: Theme.font(Appearance.Body).pixelSize
                                color: Theme.textSecondary
                            }
                            // A name wraps onto as many lines as it needs: a file's long name
                            // is read whole in the row itself.
                            Text {
                                textFormat: Text.PlainText
                                objectName: "sliceName"
                                anchors.verticalCenter: parent.verticalCenter
                                width: rowContent.width - 10 - symbolOf.width - sizeText.implicitWidth - chevron.width - 4 * rowContent.spacing
                                text: Appearance.shownText(row.modelData.name)
                                color: Theme.textPrimary
                                font: Theme.font(Appearance.Body)
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                            }
                            Text {
                                id: sizeText
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: Appearance.formatBytes(row.modelData.bytes)
                                color: Theme.textSecondary
                                font: Theme.font(Appearance.Callout)
                            }
                            Symbol {
                                id: chevron
                                anchors.verticalCenter: parent.verticalCenter
                                name: "chevron.right"
                                size: 12
                                opacity: row.modelData.isDir ? 1 : 0
                                color: Theme.textTertiary
                            }
                        }
                        MouseArea {
                            id: rowMouse
                            anchors.fill: parent
                            hoverEnabled: !view.renderMode
                            enabled: row.modelData.isDir && !view.renderMode
                            onClicked: view.vm.drill(row.modelData.path)
                        }
                    }
                }
            }
        }
    }
}
