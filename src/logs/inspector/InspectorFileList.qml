import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The listed folder: its path with the up button, then one row per item. A folder row opens
// the folder; a file row selects the file. Each row's menu shows it in the file manager and,
// for files, asks to move it to the Trash.
Item {
    id: pane

    required property InspectorModel vm

    signal trashRequested(var entry)

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 8
            GlassButton {
                objectName: "upButton"
                symbol: "chevron.up"
                enabled: pane.vm.canGoUp
                onClicked: pane.vm.up()
            }
            Text {
                objectName: "currentPath"
                Layout.fillWidth: true
                text: pane.vm.shownCurrentPath
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                // A long path keeps its end in sight; the tooltip gives it whole.
                elide: Text.ElideLeft
                HoverHandler {
                    id: pathHover
                }
                ToolTip.visible: pathHover.hovered && truncated
                ToolTip.text: text
            }
            Spinner {
                objectName: "listing"
                visible: pane.vm.isBusy
                running: visible && !Theme.renderMode
                implicitWidth: 18
                implicitHeight: 18
            }
        }

        ListView {
            id: list
            objectName: "fileList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // No reuse: the rows take their data through required properties, which a pooled
            // row would keep from its first use.
            model: pane.vm.entries
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }
            // Keyboard choice works like a click: Tab reaches the list, the arrows move the
            // marked row, Return, Enter or Space choose it, the Menu key or Shift+F10 opens
            // its menu. An empty list has no row to show the focus by, so it is no stop then.
            keyNavigationEnabled: true
            activeFocusOnTab: count > 0
            focus: true
            // A fresh listing marks no row; the keyboard starts on the first.
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
            Keys.onPressed: event => {
                if (!list.currentItem)
                    return
                Theme.openMenuOnContextKey(event, () => list.currentItem.openMenuUnder())
                Theme.pressOnActivationKey(event, () => list.currentItem.choose())
            }

            delegate: ItemDelegate {
                id: row
                required property var entry
                required property string key
                required property string shownName
                required property bool isDir
                required property string shownDetail
                required property string symbol
                required property int index
                readonly property bool chosen: !isDir && pane.vm.hasSelected && pane.vm.selected.key === key

                objectName: "row:" + shownName
                // The list is the one Tab stop; its rows never take the keyboard themselves.
                focusPolicy: Qt.NoFocus
                width: ListView.view.width
                leftPadding: 10
                rightPadding: 10
                topPadding: 5
                bottomPadding: 5
                highlighted: chosen

                function choose() {
                    pane.vm.selectPath(key)
                }
                function openMenuUnder() {
                    rowMenu.popupUnder(row)
                }

                onClicked: choose()
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: rowMenu.popup()
                }

                background: Rectangle {
                    radius: Theme.rowRadius
                    color: row.chosen ? Theme.alpha(Theme.accent, 0.3)
                                      : row.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                    FocusRing {
                        shown: row.ListView.isCurrentItem && list.activeFocus
                        cornerRadius: Theme.rowRadius
                        anchors.margins: 0
                    }
                }
                contentItem: RowLayout {
                    spacing: 8
                    Symbol {
                        name: row.symbol
                        size: 16
                        color: row.isDir ? Theme.accent : Theme.textSecondary
                        Layout.preferredWidth: 20
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 1
                        Text {
                            width: parent.width
                            text: row.shownName
                            textFormat: Text.PlainText
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Body)
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        }
                        Text {
                            textFormat: Text.PlainText
                            visible: !row.isDir
                            width: parent.width
                            text: row.shownDetail
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Caption2)
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        }
                    }
                }

                KitMenu {
                    id: rowMenu
                    objectName: "fileMenu"
                    MenuItem {
                        text: DesktopActions.showInFileManagerLabel
                        onTriggered: DesktopActions.revealFile(row.entry.url)
                    }
                    MenuItem {
                        visible: !row.isDir
                        height: visible ? implicitHeight : 0
                        text: "Move to Trash"
                        onTriggered: pane.trashRequested(row.entry)
                    }
                }
            }
        }
    }
}
