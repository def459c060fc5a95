import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The choice among the models a server listed; choosing one sets the model every request
// is sent to. Kit colours in every state (closed, open, highlighted).
ComboBox {
    id: picker

    required property AdvisorModel vm

    // The names as the server gave them are what requests carry; the picker shows them cut.
    model: vm.shownAvailableModels
    currentIndex: vm.modelIndex
    onActivated: index => picker.vm.chooseModel(index)
    font: Theme.font(Appearance.Callout)
    implicitHeight: 28

    contentItem: Text {
        leftPadding: 10
        rightPadding: picker.indicator.width + 6
        text: picker.displayText
        textFormat: Text.PlainText
        font: picker.font
        color: Theme.textPrimary
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideMiddle
    }
    indicator: Symbol {
        x: picker.width - width - 8
        y: (picker.height - height) / 2
        name: "chevron.down"
        size: 12
        color: Theme.textSecondary
    }
    background: Rectangle {
        radius: 8
        color: picker.pressed ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.09)
        border.width: Theme.hairline
        border.color: picker.visualFocus ? Theme.accent : Qt.rgba(1, 1, 1, 0.14)
    }
    delegate: ItemDelegate {
        required property string modelData
        required property int index
        width: picker.width
        highlighted: picker.highlightedIndex === index
        contentItem: Text {
            text: modelData
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font: picker.font
            elide: Text.ElideMiddle
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: highlighted ? Theme.alpha(Theme.accent, 0.45) : "transparent"
            radius: 6
        }
    }
    popup: Popup {
        y: picker.height + 2
        width: picker.width
        implicitHeight: Math.min(contentItem.implicitHeight + 8, 300)
        padding: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: picker.popup.visible ? picker.delegateModel : null
            currentIndex: picker.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            radius: 8
            color: Theme.dark ? "#262733" : "white"
            border.width: Theme.hairline
            border.color: Qt.rgba(1, 1, 1, 0.14)
        }
    }
}
