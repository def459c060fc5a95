import QtQuick
import QtQuick.Controls
import Korvane

// One control of a level group: its state, title with badges, why and cost, and the buttons
// that apply to it ("What's this?", the one that switches it off, "Open").
Card {
    id: row

    required property PostureModel vm
    required property var control
    // Told when Open could not open anything here, so the screen can say why.
    signal openFailed()

    readonly property string status: control.statusRaw
    readonly property bool canTurnOff: control.isAuto && status === "on" && control.reversible
    readonly property bool canOpen: status !== "on" && (control.kindRaw === "guided"
                                                        || (control.kindRaw === "advisory" && control.link.length > 0))

    objectName: "controlRow-" + control.id
    // Its words are a macOS setting's; off macOS the screen says so once at its top.
    readonly property bool describesMacOS: true
    padding: 16

    Item {
        width: parent.width
        height: Math.max(textColumn.implicitHeight, buttons.implicitHeight)

        Symbol {
            id: mark
            y: 2
            name: row.status === "on" ? "checkmark.circle.fill" : row.status === "unknown" ? "questionmark.circle" : "circle"
            size: 16
            color: row.status === "on" ? Theme.systemGreen : row.status === "unknown" ? Theme.textSecondary : Theme.systemOrange
        }
        Column {
            id: textColumn
            x: mark.width + 8
            width: parent.width - x - buttons.width - 12
            spacing: 4

            Flow {
                width: parent.width
                spacing: 6
                // The title's one-line width: a wrapping text's own implicitWidth follows the
                // width it is given.
                TextMetrics {
                    id: titleLine
                    font: controlTitle.font
                    text: controlTitle.text
                }
                Text {
                    id: controlTitle
                    textFormat: Text.PlainText
                    text: Appearance.shownBody(row.control.title)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    width: Math.min(Math.ceil(titleLine.advanceWidth) + 1, parent.width)
                    wrapMode: Text.Wrap
                }
                PostureBadge {
                    visible: row.control.optIn
                    text: "your choice"
                    tint: "#bf5af2"
                }
                PostureBadge {
                    visible: row.control.requiresUnderstanding && row.vm.acknowledged.indexOf(row.control.id) < 0
                    text: "read first"
                    tint: Theme.systemOrange
                }
                PostureBadge {
                    visible: !row.control.reversible && row.control.isAuto
                    text: "one way"
                    tint: Theme.systemOrange
                }
                PostureBadge {
                    visible: row.control.kindRaw === "advisory"
                    text: "we only check"
                    tint: Theme.textSecondary
                }
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: Appearance.shownBody(row.control.why)
                color: Theme.textSecondary
                font: Theme.font(Appearance.Callout)
                wrapMode: Text.Wrap
            }
            Row {
                visible: row.control.hasCost
                width: parent.width
                spacing: 5
                Symbol {
                    name: "exclamationmark.triangle.fill"
                    size: 11
                    color: Theme.systemOrange
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width - 16
                    text: Appearance.shownBody(row.control.cost)
                    color: Theme.systemOrange
                    font: Theme.font(Appearance.Caption)
                    wrapMode: Text.Wrap
                }
            }
        }
        Column {
            id: buttons
            anchors.right: parent.right
            spacing: 6
            GlassButton {
                anchors.right: parent.right
                objectName: "explainButton"
                visible: row.control.hasExplainer
                text: "What's this?"
                symbol: "questionmark.circle"
                small: true
                onClicked: row.vm.explain(row.control.id)
            }
            GlassButton {
                anchors.right: parent.right
                objectName: "turnOffButton"
                visible: row.canTurnOff
                enabled: !row.vm.isApplying
                // Said of what the title names: on "Remote Login (SSH) off" it turns Remote
                // Login on.
                text: Appearance.shownText(row.control.undoLabel)
                symbol: "arrow.uturn.backward"
                small: true
                onClicked: row.vm.set(row.control.id, false)
            }
            GlassButton {
                anchors.right: parent.right
                objectName: "openButton"
                visible: row.canOpen
                text: "Open"
                symbol: "arrow.up.forward.app"
                small: true
                onClicked: {
                    if (!row.vm.openSettings(row.control.id))
                        row.openFailed()
                    row.vm.recheckSoon()
                }
            }
        }
    }
}
