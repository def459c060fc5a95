import QtQuick
import QtQuick.Controls.Basic
import Korvane

// One tickable finding: tick, size, title with its risk mark, subtitle. The tick state
// lives in the caller's model: the row shows isOn and asks for changes with toggled().
// item is a ScanItem (or any object with its fields).
Item {
    id: row
    property var item
    property bool isOn: false
    property color tint: Theme.accent

    // The wanted new tick state, once per click.
    signal toggled(bool on)
    // "Wipe for good…": the screen hands the path to the wipe model and opens its tool.
    signal wipeRequested(string path)

    readonly property bool tickable: item ? item.tickable : false
    readonly property bool hasPath: item ? item.hasPath === true : false
    readonly property string path: hasPath ? item.path : ""
    // The file by its bytes: path only shows a name that is not text, and names another file.
    readonly property url fileUrl: hasPath && item.url ? item.url : ""
    // The wipe takes a path as text: a name that is not text would name a look-alike there.
    readonly property bool canWipe: hasPath && item.actionRaw === "trash" && item.pathIsText !== false

    // As wide as its texts on one line each (measured apart from the texts, whose own widths
    // follow the room they are given).
    implicitWidth: 4 + texts.x + Math.ceil(Math.max(titleMetrics.advanceWidth(title.text) + (risk.caution ? risk.implicitWidth + 6 : 0),
                                                    subtitleMetrics.advanceWidth(subtitle.text))) + 4
    implicitHeight: layout.height + 12

    // From the keyboard: Tab reaches the row, Space or Return ticks it, the Menu key or
    // Shift+F10 opens its menu; a row the list holds off screen scrolls into view.
    activeFocusOnTab: true
    onActiveFocusChanged: if (activeFocus) Theme.reveal(row)
    Keys.onPressed: event => {
        Theme.openMenuOnContextKey(event, () => row.openMenu(true))
        if (!event.accepted && row.tickable)
            Theme.pressOnActivationKey(event, () => row.toggled(!row.isOn))
    }

    // The menu, made on first use; from the keyboard it opens under the row.
    function openMenu(fromKeyboard) {
        menu.active = true
        if (!row.hasPath)
            return
        if (fromKeyboard)
            menu.item.popupUnder(row)
        else
            menu.item.popup()
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.rowRadius
        color: row.isOn ? Theme.alpha(row.tint, 0.08) : "transparent"
        FocusRing {
            shown: row.activeFocus
            cornerRadius: Theme.rowRadius
            anchors.margins: 0
        }
    }

    // Placed by hand rather than by a layout: a layout keeps the one-line height of a text
    // that wraps once the layout has given it its width.
    Item {
        id: layout
        x: 4
        y: 6
        width: row.width - 8
        height: Math.max(tick.implicitHeight, pill.implicitHeight, texts.implicitHeight)

        Symbol {
            id: tick
            anchors.verticalCenter: parent.verticalCenter
            name: row.isOn ? "checkmark.circle.fill" : "circle"
            size: 20
            color: row.isOn ? row.tint : Theme.alpha(Theme.textSecondary, row.tickable ? 0.6 * 0.6 : 0.2 * 0.6)
        }
        SizePill {
            id: pill
            x: tick.implicitWidth + 12
            anchors.verticalCenter: parent.verticalCenter
            bytes: row.item ? row.item.bytes : 0
            tint: row.tint
        }
        Column {
            id: texts
            x: pill.x + pill.implicitWidth + 12
            width: layout.width - x
            anchors.verticalCenter: parent.verticalCenter
            spacing: 1

            // The title, the risk mark right after its first line (a safe row ends with its
            // title). Names and paths are the home's own and can be long: they wrap, breaking
            // inside a word only where a line has no other place.
            Item {
                id: titleLine
                width: texts.width
                implicitHeight: Math.max(title.y + title.implicitHeight, risk.y + risk.implicitHeight)
                Text {
                    id: title
                    textFormat: Text.PlainText
                    width: Math.min(Math.ceil(titleMetrics.advanceWidth(text)) + 1,
                                    titleLine.width - (risk.caution ? risk.implicitWidth + 6 : 0))
                    y: risk.caution ? Math.max(0, (risk.implicitHeight - titleMetrics.height) / 2) : 0
                    // A name from the home, cut and marked: the row acts on the item's path,
                    // never on what it shows.
                    text: row.item ? Appearance.shownText(row.item.title) : ""
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Body, Font.Medium)
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    FontMetrics {
                        id: titleMetrics
                        font: title.font
                    }
                }
                RiskBadge {
                    id: risk
                    x: title.width + 6
                    y: Math.max(0, (titleMetrics.height - implicitHeight) / 2)
                    risk: row.item ? row.item.riskRaw : "safe"
                }
            }
            Text {
                id: subtitle
                textFormat: Text.PlainText
                width: texts.width
                text: row.item ? Appearance.shownText(row.item.subtitle) : ""
                visible: text.length > 0
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                FontMetrics {
                    id: subtitleMetrics
                    font: subtitle.font
                }
            }
        }
    }

    // The whole row takes clicks, its empty parts included.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) {
                row.openMenu(false);
                return;
            }
            if (row.tickable)
                row.toggled(!row.isOn);
        }
    }

    // Made on the first right click: long lists create rows as they scroll into view, and a
    // menu in every row adds about a quarter to the cost of each.
    Loader {
        id: menu
        active: false
        sourceComponent: rowMenu
    }
    Component {
        id: rowMenu
        KitMenu {
            MenuItem {
                text: DesktopActions.showInFileManagerLabel
                onTriggered: DesktopActions.revealFile(row.fileUrl)
            }
            MenuItem {
                text: qsTr("Copy path")
                onTriggered: DesktopActions.copyPath(row.fileUrl)
            }
            MenuSeparator {
                visible: row.canWipe
                height: visible ? implicitHeight : 0
            }
            MenuItem {
                text: qsTr("Wipe for good…")
                visible: row.canWipe
                height: visible ? implicitHeight : 0
                onTriggered: row.wipeRequested(row.path)
            }
        }
    }
}
