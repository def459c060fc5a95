import QtQuick
import QtQuick.Controls.Basic
import Korvane

// One app of the uninstaller's grid: its icon and name, highlighted while it is the picked
// one. The icon is decoded off the GUI thread and kept in the image cache.
Item {
    id: tile
    property var app
    property string iconSource
    property bool isSelected: false
    // The grid's keyboard mark is on this tile.
    property bool keyboardMarked: false
    signal tapped

    // The menu from the keyboard, under the tile.
    function openMenuUnder() {
        menu.popupUnder(tile)
    }

    implicitHeight: column.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: tile.isSelected ? Theme.alpha(Theme.accent, 0.22) : "transparent"
        border.width: tile.isSelected ? 1.5 : 0
        border.color: Theme.accent
        FocusRing {
            shown: tile.keyboardMarked
            cornerRadius: parent.radius
            anchors.margins: 0
        }
    }

    Column {
        id: column
        y: 10
        width: parent.width
        spacing: 6

        AppIcon {
            size: 52
            source: tile.iconSource
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width - 8
            height: 28 * Theme.fontScale + 6
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.app ? Appearance.shownBody(tile.app.displayName) : ""
            color: Theme.textPrimary
            font: Theme.font(Appearance.Caption)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            // Two lines under a tile of the grid, so its rows stay even; the pointer on it
            // gives a longer name whole.
            objectName: "appTileName"
            maximumLineCount: 2
            elide: Text.ElideRight
            HoverHandler {
                id: nameHover
            }
            ToolTip.visible: nameHover.hovered && truncated
            ToolTip.text: text
            ToolTip.delay: 500
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                menu.popup()
            else
                tile.tapped()
        }
    }

    KitMenu {
        id: menu
        objectName: "appMenu"
        MenuItem {
            text: DesktopActions.showInFileManagerLabel
            // By the bundle's bytes: a path that is not text would reveal a look-alike.
            onTriggered: DesktopActions.revealFile(tile.app.url)
        }
    }
}
