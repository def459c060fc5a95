import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The user apps read from the card's device, each with a button that asks to remove it with
// all its data. Nothing is removed here: removeRequested hands the app to the screen's
// confirmation.
ColumnLayout {
    id: list

    required property DeviceModel vm
    required property var device

    signal removeRequested(var app)

    spacing: 8

    Rectangle {
        implicitHeight: Theme.hairline
        color: Qt.rgba(1, 1, 1, 0.12)
        Layout.fillWidth: true
    }
    RowLayout {
        id: headerRow
        spacing: 8
        Layout.fillWidth: true
        Symbol {
            name: "app.badge"
            size: Theme.font(Appearance.Subheadline).pixelSize + 1
        }
        Text {
            objectName: "appsHeader"
            text: "Apps on " + DeviceCardFormat.shownName(list.device.name) + " · " + list.vm.installedApps.length
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Subheadline, Font.DemiBold)
            color: Theme.textPrimary
            elide: Text.ElideRight
            Layout.fillWidth: true
            // The hint beside it gives way first.
            Layout.minimumWidth: Math.min(implicitWidth, Math.max(0, headerRow.width - 80))
        }
        Text {
            textFormat: Text.PlainText
            text: "Back up first, then remove to free space"
            font: Theme.font(Appearance.Caption2)
            color: Theme.textSecondary
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignRight
            Layout.fillWidth: true
        }
    }
    Repeater {
        model: list.vm.installedApps
        delegate: RowLayout {
            id: appRow
            required property var modelData
            objectName: "appRow"
            spacing: 10
            Layout.fillWidth: true
            Layout.topMargin: 1
            Layout.bottomMargin: 1
            Symbol {
                name: "app.fill"
                color: Theme.accent
                size: Theme.font(Appearance.Callout).pixelSize + 5
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Text {
                    text: Appearance.shownText(appRow.modelData.name)
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Callout)
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "appDetail"
                    text: Appearance.shownText(appRow.modelData.id) + (appRow.modelData.version.length > 0 ? " · " + Appearance.shownText(appRow.modelData.version) : "")
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Caption2)
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
            }
            GlassButton {
                objectName: "removeApp"
                small: true
                destructive: true
                symbol: "trash"
                text: "Delete app + all data"
                enabled: !list.vm.isWorking
                onClicked: list.removeRequested(appRow.modelData)
            }
        }
    }
}
