import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The Messages tool: the searchable list of chats, the thread of the chosen one (lazy, so a
// long chat scrolls smoothly), or the access card when the database could not be read.
Item {
    id: view
    required property MessagesModel vm
    readonly property string pane: vm.loadError !== undefined ? "access" : vm.hasSelection ? "thread" : "list"
    readonly property real pageWidth: width - 40

    implicitWidth: 900
    implicitHeight: 700

    Component.onCompleted: view.vm.loadIfNeeded()

    ListView {
        id: conversationList
        objectName: "conversationList"
        anchors.fill: parent
        visible: view.pane === "list"
        model: visible ? view.vm.filtered : null
        // No current row: the view gives its current row the focus whenever the rows are
        // made anew, and every keystroke in the search field (which sits in the header)
        // makes them anew, so the rest of what was typed went to the first row. Rows are
        // reached with Tab instead.
        currentIndex: -1
        keyNavigationEnabled: false
        spacing: 10
        clip: true
        interactive: !Theme.renderMode
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
        }
        header: Column {
            x: 20
            width: view.pageWidth
            spacing: 14
            topPadding: 12
            bottomPadding: 10

            MessagesHeaderCard {
                width: parent.width
                vm: view.vm
            }
            Text {
                textFormat: Text.PlainText
                objectName: "newestMissing"
                width: parent.width
                visible: view.vm.newestMissing
                text: Appearance.shownBody(view.vm.newestMissingText)
                color: Theme.systemOrange
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.Wrap
            }
            Rectangle {
                width: parent.width
                implicitHeight: searchRow.implicitHeight + 20
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.06)
                RowLayout {
                    id: searchRow
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 8
                    Symbol {
                        name: "magnifyingglass"
                        size: 15
                        color: Theme.textSecondary
                    }
                    TextField {
                        objectName: "messagesSearch"
                        Layout.fillWidth: true
                        padding: 0
                        background: null
                        placeholderText: "Search conversations"
                        placeholderTextColor: Theme.textTertiary
                        color: Theme.textPrimary
                        selectByMouse: true
                        font: Theme.font(Appearance.Body)
                        text: view.vm.search
                        onTextEdited: view.vm.search = text
                    }
                }
            }
            MessagesStateCard {
                width: parent.width
                visible: view.vm.isLoading && view.vm.conversationCount === 0
                busy: true
                text: "Reading your messages…"
            }
            MessagesStateCard {
                objectName: "emptyList"
                width: parent.width
                visible: !(view.vm.isLoading && view.vm.conversationCount === 0) && conversationList.count === 0
                text: view.vm.conversationCount === 0 ? "No conversations found." : "No matches."
            }
            Text {
                textFormat: Text.PlainText
                objectName: "listCaption"
                visible: conversationList.count > 0
                text: conversationList.count + (conversationList.count === 1 ? " conversation" : " conversations")
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
            }
        }
        footer: Item {
            height: 20
        }
        delegate: ConversationRow {
            required property var conversationId
            x: 20
            width: view.pageWidth
            onChosen: view.vm.open(conversationId)
        }
    }

    ListView {
        id: thread
        objectName: "thread"
        anchors.fill: parent
        visible: view.pane === "thread"
        model: visible ? view.vm.messages : null
        spacing: 6
        clip: true
        interactive: !Theme.renderMode
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
        }
        header: Column {
            x: 20
            width: view.pageWidth
            spacing: 12
            topPadding: 12
            bottomPadding: 10

            MessagesHeaderCard {
                width: parent.width
                vm: view.vm
            }
            RowLayout {
                width: parent.width
                spacing: 10
                GlassButton {
                    objectName: "backToConversations"
                    text: "All conversations"
                    symbol: "chevron.left"
                    small: true
                    onClicked: view.vm.closeThread()
                }
                Item {
                    Layout.fillWidth: true
                }
                Rectangle {
                    objectName: "deletedBadge"
                    visible: view.vm.deletedCount > 0
                    implicitWidth: deletedLabel.implicitWidth + 16
                    implicitHeight: deletedLabel.implicitHeight + 6
                    radius: height / 2
                    color: Theme.alpha(Theme.systemRed, 0.15)
                    Row {
                        id: deletedLabel
                        x: 8
                        y: 3
                        spacing: 4
                        Symbol {
                            name: "trash.fill"
                            size: Theme.font(Appearance.Caption).pixelSize
                            color: Theme.systemRed
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "deletedText"
                            text: view.vm.deletedCount + " deleted"
                            color: Theme.systemRed
                            font: Theme.font(Appearance.Caption, Font.DemiBold)
                        }
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "threadName"
                width: parent.width
                text: Appearance.shownText(view.vm.selectedName)
                color: Theme.textPrimary
                font: Theme.font(Appearance.Title2, Font.Bold)
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "newestMissing"
                width: parent.width
                visible: view.vm.newestMissing
                text: Appearance.shownBody(view.vm.newestMissingText)
                color: Theme.systemOrange
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                objectName: "threadCut"
                width: parent.width
                visible: view.vm.threadTruncated && !view.vm.isLoadingThread
                text: "This chat is longer than can be shown: only its oldest 2,000 messages are listed, newer ones are not shown."
                color: Theme.systemOrange
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.Wrap
            }
            MessagesStateCard {
                width: parent.width
                visible: view.vm.isLoadingThread
                busy: true
                text: "Loading messages…"
            }
            MessagesStateCard {
                objectName: "emptyThread"
                width: parent.width
                visible: !view.vm.isLoadingThread && thread.count === 0
                text: "No messages in this conversation."
            }
        }
        footer: Item {
            height: 20
        }
        delegate: MessageRow {
            x: 20
            width: view.pageWidth
            onCopyWhole: DesktopActions.copyText(view.vm.messages.wholeText(index))
        }
    }

    ScrollView {
        id: accessPane
        anchors.fill: parent
        visible: view.pane === "access"
        contentWidth: availableWidth
        Column {
            x: 20
            width: view.pageWidth
            spacing: 14
            topPadding: 12
            bottomPadding: 20
            MessagesHeaderCard {
                width: parent.width
                vm: view.vm
            }
            Card {
                width: parent.width
                padding: 16
                spacing: 10
                Row {
                    spacing: 6
                    Symbol {
                        name: view.vm.loadErrorNeedsAccess ? "lock.fill" : "exclamationmark.triangle.fill"
                        size: Theme.font(Appearance.Headline).pixelSize
                        color: Theme.systemOrange
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    // Access is asked for only when it is what keeps Messages out.
                    Text {
                        textFormat: Text.PlainText
                        objectName: "accessTitle"
                        text: view.vm.loadErrorNeedsAccess ? "Full Disk Access needed" : "Messages can't be read"
                        color: Theme.systemOrange
                        font: Theme.font(Appearance.Headline)
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "accessError"
                    width: parent.width
                    text: view.vm.loadError === undefined ? "" : Appearance.shownBody(view.vm.loadError)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Body)
                    wrapMode: Text.Wrap
                }
                GlassButton {
                    objectName: "openFullDiskAccess"
                    visible: view.vm.loadErrorNeedsAccess
                    text: "Open Full Disk Access"
                    prominent: true
                    onClicked: Qt.openUrlExternally("x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles")
                }
            }
        }
    }
}
