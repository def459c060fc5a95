import QtQuick
import QtQuick.Layouts
import Korvane

// One folder to back up: its name over its full path (marked missing when nothing is there),
// where its copy goes when that differs from its name, why the last run left it out, and a
// remove button.
RowLayout {
    id: row
    required property MacFolderSyncModel sync
    required property string path
    property string target
    property string problem
    property bool boxed: false

    readonly property bool present: sync.sources && sync.pathExists(path)
    readonly property string name: path.substring(path.lastIndexOf("/") + 1)

    spacing: 10

    Symbol {
        name: "folder.fill"
        size: 16
        color: row.present ? Theme.accent : Theme.textSecondary
        Layout.alignment: Qt.AlignVCenter
    }
    ColumnLayout {
        spacing: 1
        Layout.fillWidth: true
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: Appearance.shownText(row.name)
            color: Theme.textPrimary
            font: Theme.font(Appearance.Callout)
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            objectName: "sourcePath"
            Layout.fillWidth: true
            text: Appearance.shownText(row.path) + (row.present ? "" : " (missing)")
            color: row.present ? Theme.textSecondary : Theme.systemOrange
            font: Theme.font(Appearance.Caption2)
            // Which folder is copied is read whole: a long path takes more lines.
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
        Text {
            textFormat: Text.PlainText
            // Another folder of the same name, or something of that name the mirror didn't
            // make, already holds the folder's own name on the drive.
            objectName: "sourceTarget"
            Layout.fillWidth: true
            visible: row.target.length > 0 && row.target !== row.name
            text: "Copied into \u201c" + row.target + "\u201d on the drive (its own name is taken there)"
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption2)
            elide: Text.ElideRight
        }
        Text {
            textFormat: Text.PlainText
            objectName: "sourceProblem"
            Layout.fillWidth: true
            visible: row.problem.length > 0
            text: row.problem
            color: Theme.systemOrange
            font: Theme.font(Appearance.Caption2)
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
    GlassButton {
        objectName: "removeSource"
        symbol: "minus.circle"
        small: true
        Accessible.name: "Remove " + row.name
        onClicked: row.sync.removeSource(row.path)
    }
}
