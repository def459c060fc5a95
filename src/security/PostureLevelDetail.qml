import QtQuick
import QtQuick.Controls
import Korvane

// What the chosen level is, what moving there would change, and the buttons that start the
// change or step back down.
Column {
    id: panel

    required property PostureModel vm

    readonly property int selected: vm.selected
    readonly property int current: vm.currentLevel
    readonly property var pending: vm.pendingChanges
    readonly property int automaticCount: pending.filter(c => c.isAuto).length
    readonly property int costlyCount: vm.costlyChanges.length

    spacing: 12

    component CountItem: Row {
        property string symbol
        property color tint
        property int number
        property string label
        spacing: 6
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: parent.symbol
            size: 14
            color: parent.tint
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: parent.number
            color: Theme.textPrimary
            font: Theme.font(Appearance.Body, Font.Bold, Appearance.Rounded)
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
        }
    }

    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: PostureStyle.title(panel.selected)
        color: Theme.textPrimary
        font: Theme.font(Appearance.Title2, Font.Bold)
        elide: Text.ElideRight
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: PostureStyle.description(panel.selected)
        color: Theme.textSecondary
        font: Theme.font(Appearance.Body)
        wrapMode: Text.Wrap
    }
    Row {
        visible: panel.selected === 0 || panel.pending.length === 0
        spacing: 6
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: panel.selected === 0 ? "info.circle" : "checkmark.seal.fill"
            size: 14
            color: panel.selected === 0 ? Theme.textSecondary : Theme.systemGreen
        }
        Text {
            textFormat: Text.PlainText
            objectName: "changeSummary"
            anchors.verticalCenter: parent.verticalCenter
            text: panel.selected === 0 ? "Nothing will be changed." : Qt.platform.os === "osx" ? "Your Mac already meets this level." : "Your computer already meets this level."
            color: panel.selected === 0 ? Theme.textSecondary : Theme.systemGreen
            font: Theme.font(Appearance.Callout)
        }
    }
    Flow {
        objectName: "countLine"
        visible: panel.selected !== 0 && panel.pending.length > 0
        width: parent.width
        spacing: 14
        CountItem {
            symbol: "wand.and.stars"
            tint: Theme.textSecondary
            number: panel.automaticCount
            label: "Korvane can set"
        }
        CountItem {
            symbol: "arrow.up.forward.app"
            tint: Theme.textSecondary
            number: panel.pending.length - panel.automaticCount
            label: "need Settings"
        }
        CountItem {
            visible: panel.costlyCount > 0
            symbol: "exclamationmark.triangle.fill"
            tint: Theme.systemOrange
            number: panel.costlyCount
            label: "will break something"
        }
    }
    Flow {
        width: parent.width
        spacing: 10
        GlassButton {
            objectName: "stepDownButton"
            visible: panel.selected < panel.current
            enabled: !panel.vm.isApplying
            text: "Step back down to " + PostureStyle.title(panel.selected)
            symbol: "arrow.uturn.backward"
            onClicked: panel.vm.undo(panel.vm.selected, "")
        }
        GlassButton {
            objectName: "walkThroughButton"
            visible: panel.selected >= panel.current && panel.pending.length > 0
            enabled: !panel.vm.isApplying
            text: "Walk me through it"
            symbol: "wand.and.stars"
            prominent: true
            onClicked: panel.vm.sheet = "wizard"
        }
        GlassButton {
            objectName: "seeAllButton"
            visible: panel.selected >= panel.current && panel.pending.length > 0
            enabled: !panel.vm.isApplying
            text: "See all " + panel.pending.length
            symbol: "list.bullet.clipboard"
            onClicked: panel.vm.sheet = "preflight"
        }
        Row {
            visible: panel.vm.isApplying
            spacing: 6
            height: 28
            Spinner {
                padding: 2
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                running: parent.visible && !Theme.renderMode
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: Appearance.shownText(panel.vm.progress)
                color: Theme.textSecondary
                font: Theme.font(Appearance.Callout)
            }
        }
    }
}
