import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// "Clean up this iPhone": the apps of the open backup ranked by the space their data holds
// (by file count until sizes are measured), the way to empty an app's cache on the phone
// itself, and, with a device connected, removing an app with all its data after the screen's
// confirmation.
Card {
    id: card

    required property DeviceModel vm
    required property DevicesScreen screen
    required property var page
    // The connected device the removals go to; null when none is connected.
    property var device: null

    readonly property int rowCap: 15
    readonly property var rows: vm.appCacheRows

    padding: 16
    spacing: 12

    RowLayout {
        width: parent.width
        spacing: 8
        Symbol {
            name: "sparkles.rectangle.stack.fill"
            size: Theme.font(Appearance.Title3).pixelSize + 2
            color: Theme.accent
        }
        Text {
            text: "Clean up this iPhone"
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            color: Theme.textPrimary
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            Layout.fillWidth: true
        }
        Spinner {
            objectName: "sizingSpinner"
            visible: card.vm.isSizingApps
            running: visible
            implicitWidth: 16
            implicitHeight: 16
        }
        GlassButton {
            objectName: "measureSizes"
            visible: !card.vm.appSizesReady
            small: true
            symbol: "ruler"
            text: "Measure sizes"
            enabled: !card.vm.isSizingApps
            onClicked: card.vm.startMeasureAppSizes()
        }
    }
    Text {
        width: parent.width
        text: Qt.platform.os === "osx"
              ? "Apps ranked by how much cache, images and data they're holding. iOS won't let any Mac clear a single app's cache over a cable, so here are your two real options."
              : "Apps ranked by how much cache, images and data they're holding. iOS won't let a computer clear a single app's cache over a cable, so here are your two real options."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
    Rectangle {
        width: parent.width
        implicitHeight: offload.implicitHeight + 20
        radius: 10
        color: Qt.rgba(0.04, 0.52, 1.0, 0.1)
        ColumnLayout {
            id: offload
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 4
            RowLayout {
                spacing: 5
                Layout.fillWidth: true
                Symbol {
                    name: "arrow.down.circle"
                    size: Theme.font(Appearance.Caption).pixelSize + 2
                    color: Theme.textPrimary
                }
                Text {
                    text: "Keep the app, empty its cache"
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Caption, Font.DemiBold)
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
            Text {
                text: "On the phone: Settings › General › iPhone Storage › tap the app › Offload App. Removes the app + all caches but keeps your documents and logins; it rebuilds empty when you reopen it."
                textFormat: Text.PlainText
                font: Theme.font(Appearance.Caption2)
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
    RowLayout {
        objectName: "connectToDelete"
        visible: card.device === null
        width: parent.width
        spacing: 5
        Symbol {
            name: "cable.connector"
            size: Theme.font(Appearance.Caption).pixelSize + 1
            color: Theme.textSecondary
        }
        Text {
            text: "Connect the iPhone to delete an app and all its data from here."
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Caption)
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    Repeater {
        model: card.rows.slice(0, card.rowCap)
        delegate: RowLayout {
            id: appRow
            required property var modelData
            objectName: "cleanupRow"
            width: parent ? parent.width : 0
            spacing: 10
            Symbol {
                name: "app.fill"
                color: Theme.accent
                size: Theme.font(Appearance.Callout).pixelSize + 5
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Layout.topMargin: 1
                Layout.bottomMargin: 1
                Text {
                    text: Appearance.shownText(appRow.modelData.name)
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Callout)
                    color: Theme.textPrimary
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    Layout.fillWidth: true
                }
                Text {
                    objectName: "cleanupDetail"
                    text: (appRow.modelData.bytes > 0 ? Appearance.formatBytes(appRow.modelData.bytes) + " · " : "") + Appearance.shownBody(appRow.modelData.files) + (appRow.modelData.files === 1 ? " file" : " files")
                    textFormat: Text.PlainText
                    font: Theme.font(Appearance.Caption2)
                    color: Theme.textSecondary
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    Layout.fillWidth: true
                }
            }
            GlassButton {
                objectName: "cleanupRemove"
                small: true
                destructive: true
                symbol: "trash"
                text: "Delete app + all data"
                enabled: card.device !== null && !card.vm.isWorking
                onClicked: {
                    card.page.removeDevice = card.device
                    card.page.pendingRemove = card.screen.makeInstalledApp(appRow.modelData.bundleId, appRow.modelData.name)
                }
            }
        }
    }
    Text {
        objectName: "cleanupCapped"
        visible: card.rows.length > card.rowCap
        width: parent.width
        text: "Showing the first " + card.rowCap + " of " + Appearance.counted(card.rows.length, "app") + "."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption2)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
}
