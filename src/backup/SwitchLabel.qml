import QtQuick
import Korvane

// A switch's two-line label: what it does over a smaller explanation.
Column {
    id: label
    property string title
    property string detail
    spacing: 1

    Text {
        textFormat: Text.PlainText
        width: label.width - label.leftPadding
        text: label.title
        color: Theme.textPrimary
        font: Theme.font(Appearance.Callout)
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        width: label.width - label.leftPadding
        text: label.detail
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption2)
        wrapMode: Text.Wrap
    }
}
