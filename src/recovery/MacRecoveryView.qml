import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// Bringing deleted files back on this computer, one card per way: the Trash, the restore
// points the system keeps, and carving a drive or disk image for files by their signatures.
Item {
    id: view

    required property MacRecoveryModel vm

    readonly property color tint: Qt.rgba(0.16, 0.52, 0.42, 1)

    implicitWidth: 900
    implicitHeight: 900

    // The Trash and the restore points are read when there are none yet, the drives always.
    Component.onCompleted: view.vm.refreshOnShow()

    ScrollView {
        id: scroll
        objectName: "recoveryScroll"
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 14

            Item {
                Layout.preferredHeight: 0
            }
            HeaderCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                // Restore points are APFS snapshots, which only macOS keeps.
                title: Navigation.moduleTitle(Module.RecoveryMac)
                symbol: "macbook.and.iphone"
                blurb: Qt.platform.os === "osx"
                       ? "Bring back files you deleted on this Mac: from the Trash, an APFS restore point, or by carving an external drive or disk image."
                       : "Bring back files you deleted on this computer: from the Trash, or by carving an external drive or disk image."
                tint: view.tint
            }
            RecoveryTrashCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                vm: view.vm
                tint: view.tint
            }
            RestorePointsCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                vm: view.vm
                tint: view.tint
            }
            Card {
                objectName: "hintCard"
                visible: view.vm.trashItems.length === 0 && view.vm.snapshots.length === 0
                         && !view.vm.isScanningTrash && !view.vm.isScanningSnapshots
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                padding: 16

                RowLayout {
                    width: parent.width
                    spacing: 10

                    Symbol {
                        name: "lightbulb"
                        color: "yellow"
                        size: 16
                        Layout.preferredWidth: 22
                        Layout.alignment: Qt.AlignTop
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        Text {
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                            text: "Nothing to bring back from the built-in disk right now"
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Callout, Font.DemiBold)
                            wrapMode: Text.Wrap
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "hintText"
                            Layout.fillWidth: true
                            text: Appearance.shownBody(view.vm.hintText)
                            color: Theme.textSecondary
                            font: Theme.font(Appearance.Caption)
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
            CarvingCard {
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                vm: view.vm
                tint: view.tint
            }
            Item {
                Layout.preferredHeight: 2
            }
        }
    }
}
