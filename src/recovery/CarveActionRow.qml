import QtQuick
import QtQuick.Layouts
import Korvane

// Starting and stopping a carve, and the line that says how it goes.
RowLayout {
    id: row

    required property MacRecoveryModel vm

    spacing: 10

    GlassButton {
        objectName: "startCarving"
        visible: !row.vm.isCarving
        text: "Scan & recover"
        symbol: "wand.and.rays"
        prominent: true
        tint: Theme.systemGreen
        enabled: row.vm.carveSource.length > 0 && row.vm.hasEnabledCategory
        onClicked: row.vm.startCarving()
    }
    GlassButton {
        objectName: "stopCarving"
        visible: row.vm.isCarving
        text: "Stop"
        symbol: "stop.fill"
        destructive: true
        tint: Theme.systemRed
        onClicked: row.vm.stopCarving()
    }
    Text {
        objectName: "carveStatus"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignRight
        text: row.vm.isCarving ? row.vm.recoveredCount + " found" : row.vm.carveStatus
        color: Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
