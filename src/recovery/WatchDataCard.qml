import QtQuick
import QtQuick.Layouts
import Korvane

// The kinds of Watch data in the selected backup: a note while it is encrypted and not yet
// unlocked in the device tool, a word when it holds none, and one row per kind.
Card {
    id: card

    required property WatchRecoveryModel vm
    required property var items
    required property bool unlocked
    required property bool locked
    // The device tool has the selected backup open.
    required property bool selectedOpened

    signal handOver(var backup)
    signal openItem(var item)

    padding: 16
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 8

        Symbol {
            name: "applewatch.side.right"
            size: Theme.font(Appearance.Title3).pixelSize
            color: Theme.textPrimary
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "On your Apple Watch"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            elide: Text.ElideRight
        }
        Row {
            objectName: "unlockedLabel"
            visible: card.unlocked
            spacing: 4
            Symbol {
                name: "lock.open.fill"
                size: Theme.font(Appearance.Caption).pixelSize
                color: Theme.systemGreen
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: "Unlocked"
                color: Theme.systemGreen
                font: Theme.font(Appearance.Caption)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Spinner {
            objectName: "readSpinner"
            visible: card.vm.isReading
            running: visible
            implicitWidth: 18
            implicitHeight: 18
        }
    }

    RowLayout {
        objectName: "lockedNote"
        visible: card.locked
        width: parent.width
        spacing: 6
        Symbol {
            Layout.alignment: Qt.AlignTop
            name: "lock.fill"
            size: Theme.font(Appearance.Callout).pixelSize
            color: Theme.systemOrange
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: "This backup is encrypted. Tap “Open & unlock” above, enter the password, then come back here."
            color: Theme.systemOrange
            font: Theme.font(Appearance.Callout)
            wrapMode: Text.Wrap
        }
    }

    // The file list couldn't be read: that says nothing of the Watch data in the backup.
    Column {
        objectName: "fileListUnread"
        visible: !card.locked && card.items.length === 0 && !card.vm.isReading
                 && card.vm.fileListProblem.length > 0
        width: parent.width
        spacing: 8
        RowLayout {
            width: parent.width
            spacing: 6
            Symbol {
                Layout.alignment: Qt.AlignTop
                name: "exclamationmark.triangle.fill"
                size: Theme.font(Appearance.Callout).pixelSize
                color: Theme.systemOrange
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Couldn't read this backup's file list"
                color: Theme.textPrimary
                font: Theme.font(Appearance.Callout, Font.DemiBold)
                wrapMode: Text.Wrap
            }
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: "Its Watch data can't be looked for: " + Appearance.shownBody(card.vm.fileListProblem)
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
            wrapMode: Text.Wrap
        }
    }

    Column {
        objectName: "noWatchData"
        visible: !card.locked && card.items.length === 0 && !card.vm.isReading
                 && card.vm.fileListProblem.length === 0
        width: parent.width
        spacing: 8
        Row {
            spacing: 6
            Symbol {
                name: "applewatch"
                size: Theme.font(Appearance.Callout).pixelSize
                color: Theme.textPrimary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: "No Apple Watch data in this backup"
                color: Theme.textPrimary
                font: Theme.font(Appearance.Callout, Font.DemiBold)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: "This iPhone backup doesn't contain Apple Watch data. The phone may not have a paired Watch, or the Watch just wasn't included in this backup. You can still browse everything else on the phone."
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
            wrapMode: Text.Wrap
        }
        GlassButton {
            objectName: "browsePhone"
            small: true
            text: card.selectedOpened ? "Browse the phone" : "Open the phone"
            symbol: "arrow.up.forward.app"
            onClicked: card.handOver(card.vm.selected)
        }
    }

    Repeater {
        model: card.items
        delegate: WatchItemRow {
            required property var modelData
            width: card.width - 2 * card.padding
            item: modelData
            onClicked: card.openItem(modelData)
        }
    }
}
