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
        textFormat: Text.PlainText
        objectName: "carveStatus"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignRight
        // Files that could not be written are counted apart from the start: a full or
        // read-only output shows while the run goes, not only at its end.
        text: row.vm.isCarving
              ? row.vm.carveFoundCount + " found" + (row.vm.carveUnwrittenCount > 0 ? ", " + row.vm.carveUnwrittenCount + " not written" : "")
              : Appearance.shownBody(row.vm.carveStatus)
        color: row.vm.carveUnwrittenCount > 0 ? Theme.systemOrange : Theme.textSecondary
        font: Theme.font(Appearance.Caption)
        // The final sentence may give counts and a reason; it wraps rather than losing them.
        wrapMode: Text.Wrap
    }
}
