import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The mounted volumes grouped by kind, each with its capacity, Open and, for removable ones,
// Eject.
Item {
    id: view

    required property DrivesModel vm
    property AppModel model: null
    property bool renderMode: false
    // The volume whose erase was asked for; erasing itself belongs to the erase tool.
    property var confirmErase: null

    readonly property var kinds: ["Internal", "External", "Disk images", "Network"]

    implicitWidth: 900
    implicitHeight: renderMode ? page.implicitHeight + 40 : 700

    function symbolFor(kind) {
        switch (kind) {
        case "External": return "externaldrive.fill"
        case "Disk images": return "square.stack.3d.up"
        case "Network": return "globe"
        }
        return "internaldrive"
    }

    Component.onCompleted: {
        if (!renderMode && vm.volumes.length === 0 && !vm.isBusy)
            vm.refresh()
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
                title: Navigation.moduleTitle(Module.Drives)
                symbol: "externaldrive.fill"
                blurb: Appearance.counted(view.vm.volumes.length, "volume") + " mounted."
                tint: Qt.rgba(0.3, 0.6, 0.75, 1)

                Row {
                    spacing: 10
                    GlassButton {
                        objectName: "refreshButton"
                        text: "Refresh"
                        symbol: "arrow.clockwise"
                        small: true
                        enabled: !view.vm.isBusy
                        onClicked: view.vm.refresh()
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: Appearance.shownText(view.vm.status)
                        visible: text.length > 0
                        color: "white"
                        font: Theme.font(Appearance.Callout)
                        width: Math.min(implicitWidth, page.width - 160)
                        elide: Text.ElideRight
                    }
                }
            }

            Repeater {
                model: view.kinds
                delegate: Card {
                    id: group
                    required property string modelData
                    readonly property var members: view.vm.volumes.filter(v => v.kindTitle === modelData)
                    width: page.width
                    visible: members.length > 0
                    spacing: 8

                    Text {
                        textFormat: Text.PlainText
                        text: group.modelData
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Headline)
                    }
                    Repeater {
                        model: group.members
                        delegate: Item {
                            id: row
                            required property var modelData
                            objectName: "volumeRow"
                            width: group.width - 2 * group.padding
                            height: Math.max(rowText.implicitHeight, buttons.implicitHeight) + 10

                            Symbol {
                                id: icon
                                anchors.verticalCenter: parent.verticalCenter
                                name: view.symbolFor(row.modelData.kindTitle)
                                size: 22
                                color: Theme.accent
                            }
                            Column {
                                id: rowText
                                anchors.verticalCenter: parent.verticalCenter
                                x: icon.width + 12
                                width: row.width - x - buttons.width - 12
                                spacing: 3
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    text: Appearance.shownText(row.modelData.name)
                                    color: Theme.textPrimary
                                    font: Theme.font(Appearance.Body, Font.DemiBold)
                                    elide: Text.ElideRight
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    text: Appearance.shownText(row.modelData.mountPoint) + " · " + Appearance.shownText(row.modelData.fsType)
                                    color: Theme.textSecondary
                                    font: Theme.font(Appearance.Caption)
                                    elide: Text.ElideMiddle
                                }
                                Rectangle {
                                    width: parent.width
                                    height: 5
                                    radius: 2.5
                                    color: Theme.quaternaryFill
                                    Rectangle {
                                        readonly property real used: row.modelData.totalBytes > 0
                                            ? 1 - row.modelData.freeBytes / row.modelData.totalBytes : 0
                                        width: parent.width * Math.max(0, Math.min(1, used))
                                        height: parent.height
                                        radius: 2.5
                                        color: used > 0.9 ? Theme.systemOrange : Theme.accent
                                    }
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    text: row.modelData.totalBytes > 0
                                          ? Appearance.formatBytes(row.modelData.freeBytes) + " free of "
                                            + Appearance.formatBytes(row.modelData.totalBytes)
                                          : "Capacity unknown"
                                    color: Theme.textSecondary
                                    font: Theme.font(Appearance.Caption)
                                    elide: Text.ElideRight
                                }
                            }
                            Row {
                                id: buttons
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                GlassButton {
                                    objectName: "openButton"
                                    text: "Open"
                                    symbol: "folder"
                                    small: true
                                    onClicked: view.vm.open(row.modelData.mountPoint)
                                }
                                GlassButton {
                                    objectName: "ejectButton"
                                    text: "Eject"
                                    symbol: "eject"
                                    small: true
                                    visible: row.modelData.canEject
                                    enabled: !view.vm.isBusy
                                    onClicked: view.vm.eject(row.modelData.mountPoint)
                                }
                            }
                        }
                    }
                }
            }

            Card {
                width: page.width
                visible: view.vm.volumes.length === 0 && !view.vm.isBusy
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: "No mounted volumes could be read."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
