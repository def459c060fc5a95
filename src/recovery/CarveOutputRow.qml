import QtQuick
import QtQuick.Layouts
import Korvane

// Where carved files are written, and changing it.
Rectangle {
    id: row

    required property MacRecoveryModel vm
    property color tint: Theme.accent

    implicitHeight: content.implicitHeight + 20
    radius: 10
    color: Theme.alpha(Theme.quaternaryFill, 0.4 * Theme.quaternaryFill.a)

    RowLayout {
        id: content
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 10

        Symbol {
            name: "tray.and.arrow.down"
            color: row.tint
            size: 18
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Recover files into"
                color: Theme.textPrimary
                font: Theme.font(Appearance.Caption, Font.DemiBold)
                elide: Text.ElideRight
            }
            Text {
                textFormat: Text.PlainText
                objectName: "outputLine"
                Layout.fillWidth: true
                text: row.vm.carveOutput.length > 0 ? Appearance.shownText(row.vm.carveOutput) : "~/Desktop/Korvane Recovered"
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption2)
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
        }
        GlassButton {
            objectName: "changeOutput"
            text: "Change…"
            symbol: "folder"
            small: true
            enabled: !row.vm.isCarving
            onClicked: outputDialog.open()
        }
    }

    FileChooser {
        id: outputDialog
        objectName: "outputDialog"
        mode: FileChooser.Folder
        title: "Choose where recovered files should be written"
        acceptLabel: "Recover here"
        onAccepted: row.vm.chooseOutput(chosenUrl)
    }
}
