import QtQuick
import Korvane

// What Extreme Lockdown costs, shown before its changes; passing it is remembered in the model.
Column {
    id: warning

    required property PostureModel vm
    readonly property var costs: vm.controlsUpToLevel(4).filter(c => c.hasCost && !c.optIn)

    spacing: 14

    Row {
        width: parent.width
        spacing: 8
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "exclamationmark.triangle.fill"
            size: 18
            color: Theme.systemOrange
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width - 26
            text: "This level is meant for people who expect to be targeted"
            color: Theme.systemOrange
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            wrapMode: Text.Wrap
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: "Extreme Lockdown trades away a lot of convenience. Before you go on, the things most people notice:"
        color: Theme.textSecondary
        font: Theme.font(Appearance.Body)
        wrapMode: Text.Wrap
    }
    Repeater {
        model: warning.costs
        delegate: Row {
            required property var modelData
            width: warning.width
            spacing: 8
            Symbol {
                name: "minus.circle.fill"
                size: 14
                color: Theme.systemOrange
            }
            Column {
                width: parent.width - 22
                spacing: 2
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Appearance.shownBody(modelData.title)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    wrapMode: Text.Wrap
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Appearance.shownBody(modelData.cost)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Callout)
                    wrapMode: Text.Wrap
                }
            }
        }
    }
    Text {
        textFormat: Text.PlainText
        width: parent.width
        text: "Signing out of iCloud and setting a Recovery Lock are not included here. Those are separate choices further down the page, because they can lock you out of your own Mac."
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
        wrapMode: Text.Wrap
    }
    GlassButton {
        objectName: "confirmExtremeButton"
        text: "I understand, show me the changes"
        symbol: "arrow.right"
        prominent: true
        onClicked: warning.vm.confirmedExtreme = true
    }
}
