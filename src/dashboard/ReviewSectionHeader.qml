import QtQuick
import Korvane

// A section title with its figure at the trailing end.
Item {
    id: header
    property string title
    property string detail

    implicitHeight: Math.max(titleText.implicitHeight, detailText.implicitHeight)
    Text {
        id: titleText
        textFormat: Text.PlainText
        text: header.title
        color: Theme.textPrimary
        font: Theme.font(Appearance.Title3, Font.DemiBold)
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        id: detailText
        textFormat: Text.PlainText
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: header.detail
        color: Theme.textSecondary
        font: Theme.font(Appearance.Callout)
    }
}
