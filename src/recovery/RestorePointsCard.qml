import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The restore points the system keeps, each mounted read-only on request and opened, then
// unmounted again.
Card {
    id: card

    required property MacRecoveryModel vm
    property color tint: Theme.accent

    padding: 16
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 8

        Symbol {
            name: "clock.arrow.circlepath"
            size: 18
        }
        Text {
            textFormat: Text.PlainText
            text: Qt.platform.os === "osx" ? "APFS restore points" : "Restore points"
            color: Theme.textPrimary
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Spinner {
            visible: card.vm.isScanningSnapshots
            running: visible && !Theme.renderMode
            implicitWidth: 16
            implicitHeight: 16
        }
        GlassButton {
            objectName: "refreshSnapshots"
            symbol: "arrow.clockwise"
            small: true
            onClicked: card.vm.refreshSnapshots()
        }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "snapshotStatus"
        width: parent.width
        visible: text.length > 0
        text: Appearance.shownBody(card.vm.snapshotStatus)
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        wrapMode: Text.Wrap
    }
    Repeater {
        model: card.vm.snapshots

        RowLayout {
            id: row
            required property var modelData
            width: parent ? parent.width : 0
            spacing: 10

            Symbol {
                name: "camera.aperture"
                color: card.tint
                size: 18
                Layout.topMargin: 1
                Layout.bottomMargin: 1
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    textFormat: Text.PlainText
                    objectName: "snapshotTitle"
                    Layout.fillWidth: true
                    text: row.modelData.hasDate ? RecoveryFormat.dateAndTime(row.modelData.date) : Appearance.shownText(row.modelData.name)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Callout)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: row.modelData.hasDate ? RecoveryFormat.relativeTime(row.modelData.date) : "restore point"
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption2)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            GlassButton {
                objectName: "openSnapshot"
                visible: row.modelData.isMounted
                text: "Open"
                symbol: "folder"
                small: true
                onClicked: card.vm.mountSnapshot(row.modelData.id)
            }
            GlassButton {
                objectName: "unmountSnapshot"
                visible: row.modelData.isMounted
                text: "Unmount"
                symbol: "eject"
                small: true
                onClicked: card.vm.unmountSnapshot(row.modelData.id)
            }
            GlassButton {
                objectName: "mountSnapshot"
                visible: !row.modelData.isMounted
                text: "Mount & browse"
                symbol: "externaldrive.badge.timemachine"
                prominent: true
                small: true
                tint: card.tint
                onClicked: card.vm.mountSnapshot(row.modelData.id)
            }
        }
    }
}
