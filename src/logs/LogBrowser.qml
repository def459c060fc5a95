import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The seven sources on the left, the chosen one's text on the right with reload and, where
// the source has a folder, Clear.
Item {
    id: browser

    required property LogsModel vm

    signal clearRequested()

    // The circle of a source from the last analysis: none without hits.
    function dotColor(id) {
        const stats = vm.stats
        for (let i = 0; i < stats.length; ++i) {
            if (stats[i].id !== id)
                continue
            const s = stats[i]
            if (s.errors + s.warnings < 1)
                return "transparent"
            return s.errors >= 8 ? Theme.systemRed : s.errors >= 1 ? Theme.systemOrange : "#ffd60a"
        }
        return "transparent"
    }

    CardGlass {
        anchors.fill: parent
        cornerRadius: 14
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ListView {
            id: sourceList
            objectName: "sourceList"
            Layout.preferredWidth: 250
            Layout.fillHeight: true
            clip: true
            model: browser.vm.sources
            boundsBehavior: Flickable.StopAtBounds
            topMargin: 6
            bottomMargin: 6
            // One Tab stop, at the chosen source: the arrows walk the sources and choose as
            // they go, Return and Space choose the marked one.
            activeFocusOnTab: true
            keyNavigationEnabled: true
            currentIndex: {
                for (let i = 0; i < browser.vm.sources.length; ++i)
                    if (browser.vm.sources[i].id === browser.vm.selectedId)
                        return i
                return 0
            }
            onCurrentIndexChanged: {
                if (activeFocus && currentItem)
                    currentItem.choose()
            }
            Keys.onPressed: event => Theme.pressOnActivationKey(event, () => {
                if (sourceList.currentItem)
                    sourceList.currentItem.choose()
            })
            delegate: ItemDelegate {
                id: row
                required property var modelData
                readonly property bool chosen: browser.vm.selectedId === modelData.id
                objectName: "source:" + modelData.id
                width: ListView.view.width
                leftPadding: 12
                rightPadding: 10
                topPadding: 4
                bottomPadding: 4
                // Only the list takes the keyboard; a row never does.
                focusPolicy: Qt.NoFocus
                function choose() {
                    browser.vm.selectId(modelData.id)
                }
                onClicked: choose()
                background: Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    radius: Theme.rowRadius
                    color: row.chosen ? Theme.alpha(Theme.accent, 0.3)
                                      : row.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                    FocusRing {
                        shown: row.ListView.isCurrentItem && sourceList.activeFocus
                        cornerRadius: Theme.rowRadius
                        anchors.margins: 0
                    }
                }
                contentItem: RowLayout {
                    spacing: 8
                    Rectangle {
                        objectName: "dot"
                        readonly property color fill: browser.dotColor(row.modelData.id)
                        // Kept in the row when clear, so every row lays out alike.
                        opacity: fill.a > 0 ? 1 : 0
                        implicitWidth: 8
                        implicitHeight: 8
                        radius: 4
                        color: fill
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: Appearance.shownText(row.modelData.name)
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Body, Font.Medium)
                            wrapMode: Text.Wrap
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: Appearance.shownText(row.modelData.detail)
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Caption)
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
        Rectangle {
            Layout.fillHeight: true
            implicitWidth: Theme.hairline
            color: Qt.rgba(1, 1, 1, 0.12)
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 300
            spacing: 0

            // The source's name and, at the trailing end, the busy spinner and the buttons. A
            // Row lays the controls out again whenever one shows or hides; the name takes the
            // room they leave and wraps, so nothing is drawn over it.
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(sourceName.implicitHeight, controls.implicitHeight) + 20

                Text {
                    id: sourceName
                    textFormat: Text.PlainText
                    objectName: "sourceName"
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.right: controls.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: Appearance.shownBody(browser.vm.selected.name)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    wrapMode: Text.Wrap
                }
                Row {
                    id: controls
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5
                    Spinner {
                        objectName: "loading"
                        visible: browser.vm.isLoading
                        running: visible && !Theme.renderMode
                        width: 18
                        height: 18
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    GlassButton {
                        objectName: "reloadButton"
                        symbol: "arrow.clockwise"
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: browser.vm.startLoad()
                    }
                    GlassButton {
                        objectName: "clearButton"
                        visible: browser.vm.selected.canClear
                        text: "Clear"
                        symbol: "trash"
                        destructive: true
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: browser.clearRequested()
                    }
                }
            }
            // What the last clear did, or why it refused the folder.
            Text {
                textFormat: Text.PlainText
                objectName: "clearStatus"
                visible: browser.vm.selected.canClear && browser.vm.clearStatus !== ""
                Layout.fillWidth: true
                leftPadding: 10
                rightPadding: 10
                bottomPadding: 8
                text: Appearance.shownBody(browser.vm.clearStatus)
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.Wrap
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: Theme.hairline
                color: Qt.rgba(1, 1, 1, 0.12)
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                contentWidth: availableWidth
                TextEdit {
                    objectName: "logText"
                    width: parent.width
                    padding: 10
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    // At word boundaries; only a word longer than the line (a path) breaks.
                    wrapMode: TextEdit.Wrap
                    text: Appearance.shownBody(browser.vm.text)
                    color: Theme.textPrimary
                    selectionColor: Theme.alpha(Theme.accent, 0.45)
                    selectedTextColor: Theme.textPrimary
                    font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
                }
            }
        }
    }
}
