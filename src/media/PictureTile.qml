import QtQuick
import QtQuick.Controls.Basic
import Korvane

// One picture of the pictures grid: its thumbnail with the tick mark, the info button and,
// for a file of another app's data or a photo library, a caution mark; its name and size
// under it. A click ticks or unticks it; the context menu opens the info sheet, shows the
// file in the file manager or opens it.
Item {
    id: tile
    // A picture (path, name, bytes, caution, url)
    required property var picture
    property bool ticked: false

    signal toggled(bool on)
    signal infoRequested

    implicitWidth: 120
    implicitHeight: column.implicitHeight

    Accessible.role: Accessible.CheckBox
    Accessible.name: Appearance.shownText(picture.name)
    Accessible.checked: ticked

    // From the keyboard: Tab reaches the tile, Space or Return ticks it, the Menu key or
    // Shift+F10 opens its menu under it.
    activeFocusOnTab: true
    onActiveFocusChanged: if (activeFocus) Theme.reveal(tile)
    Keys.onPressed: event => {
        // A key the info button let through is not the tile's to act on.
        if (!tile.activeFocus)
            return
        Theme.openMenuOnContextKey(event, () => {
            menu.active = true
            menu.item.popupUnder(tile)
        })
        Theme.pressOnActivationKey(event, () => tile.toggled(!tile.ticked))
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) {
                menu.active = true
                menu.item.popup()
            } else {
                tile.toggled(!tile.ticked)
            }
        }
    }

    Column {
        id: column
        width: parent.width
        spacing: 3

        Item {
            width: 120
            height: 120
            anchors.horizontalCenter: parent.horizontalCenter

            ThumbView {
                anchors.fill: parent
                // A name that is not text has no path to read it by: its placeholder shows.
                path: tile.picture.pathIsText ? tile.picture.path : ""
                isMovie: tile.picture.isMovie
                radius: 8
            }
            Rectangle {
                objectName: "tickOutline"
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.width: 2
                border.color: tile.ticked ? Theme.accent : "transparent"
                FocusRing {
                    shown: tile.activeFocus
                    cornerRadius: parent.radius
                }
            }
            // The tick mark, top right, on a faint shadow.
            Item {
                objectName: "tickMark"
                readonly property string symbol: tile.ticked ? "checkmark.circle.fill" : "circle"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 4
                width: 20
                height: 20
                Rectangle {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.33)
                }
                Symbol {
                    anchors.centerIn: parent
                    name: parent.symbol
                    size: 18
                    color: tile.ticked ? Theme.accent : Qt.rgba(1, 1, 1, 0.8)
                }
            }
            Item {
                objectName: "cautionMark"
                visible: tile.picture.caution
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 4
                width: 20
                height: 20
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Qt.rgba(0, 0, 0, 0.45)
                }
                Symbol {
                    anchors.centerIn: parent
                    name: "exclamationmark.triangle.fill"
                    size: 12
                    color: Theme.systemOrange
                }
                HoverHandler {
                    id: cautionHover
                }
                ToolTip.visible: cautionHover.hovered
                ToolTip.text: "Part of another app's data or a photo library. Trashing it can break that app's library."
            }
            AbstractButton {
                objectName: "infoButton"
                // The metadata reader takes a path, which a name that is not text doesn't have.
                visible: tile.picture.pathIsText
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                padding: 4
                focusPolicy: Qt.TabFocus
                Accessible.name: "Info & metadata"
                onClicked: tile.infoRequested()
                contentItem: Item {
                    implicitWidth: 18
                    implicitHeight: 18
                    Rectangle {
                        anchors.fill: parent
                        radius: 9
                        color: Qt.rgba(0, 0, 0, 0.33)
                    }
                    Symbol {
                        anchors.centerIn: parent
                        name: "info.circle.fill"
                        size: 16
                        color: "white"
                    }
                }
                background: FocusRing {
                    shown: parent.visualFocus
                    cornerRadius: 10
                }
            }
        }
        Text {
            objectName: "tileName"
            // The whole cell: its column grows with the text size, so a short name stays whole.
            width: Math.max(120, tile.width)
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: Appearance.shownText(tile.picture.name)
            textFormat: Text.PlainText
            // One line under a tile as wide as its picture, so the grid keeps its rows even;
            // the middle goes (its extension stays) and the pointer on it gives it whole.
            elide: Text.ElideMiddle
            maximumLineCount: 1
            color: Theme.textPrimary
            font: Theme.font(Appearance.Caption2)
            HoverHandler {
                id: nameHover
            }
            ToolTip.visible: nameHover.hovered && truncated
            ToolTip.text: text
            ToolTip.delay: 500
        }
        Text {
            textFormat: Text.PlainText
            width: Math.max(120, tile.width)
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: Appearance.formatBytes(tile.picture.bytes)
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption2)
        }
    }

    // Made on the first right click: a grid has hundreds of tiles.
    Loader {
        id: menu
        active: false
        sourceComponent: KitMenu {
            objectName: "pictureMenu"
            MenuItem {
                // A single ampersand would mark a shortcut letter
                text: "Info && metadata"
                // The metadata reader takes a path, which a name that is not text doesn't have.
                enabled: tile.picture.pathIsText
                onTriggered: tile.infoRequested()
            }
            // Both by the file's address, which keeps every byte of its name.
            MenuItem {
                text: DesktopActions.showInFileManagerLabel
                onTriggered: DesktopActions.revealFile(tile.picture.url)
            }
            MenuItem {
                objectName: "quickLookItem"
                text: "Quick Look"
                onTriggered: DesktopActions.openFile(tile.picture.url)
            }
        }
    }
}
