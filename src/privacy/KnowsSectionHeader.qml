import QtQuick
import QtQuick.Layouts
import Korvane

// The title row of every data trail card: symbol, title, an optional badge, then the
// trailing control given as the row's children.
RowLayout {
    id: header
    property string symbol
    property string title
    // Empty: no badge.
    property string badge
    default property alias trailing: trailingRow.data

    spacing: 8

    Symbol {
        name: header.symbol
        size: 16
        color: Theme.accent
    }
    Text {
        text: header.title
        color: Theme.textPrimary
        font: Theme.font(Appearance.Headline)
        elide: Text.ElideRight
        Layout.fillWidth: header.badge.length === 0
        Layout.maximumWidth: implicitWidth
        Layout.minimumWidth: Math.min(implicitWidth, 80)
    }
    Rectangle {
        visible: header.badge.length > 0
        implicitWidth: badgeText.implicitWidth + 14
        implicitHeight: badgeText.implicitHeight + 4
        radius: height / 2
        color: Theme.alpha(Theme.accent, 0.18)
        Text {
            id: badgeText
            objectName: "badge"
            anchors.centerIn: parent
            text: header.badge
            color: Theme.textPrimary
            font: Theme.font(Appearance.Caption, Font.DemiBold)
        }
    }
    Item {
        Layout.fillWidth: true
    }
    Row {
        id: trailingRow
    }
}
