import QtQuick
import Korvane

// The standard empty state: a symbol, a title and an optional description, centred in the
// space it is given.
Item {
    id: state

    property string symbol
    property string title
    property string description

    implicitWidth: 320
    implicitHeight: column.implicitHeight + 40

    // What it says is the outcome the user waits for: under a tall header in a short window
    // it would start below the fold, so it scrolls itself into view as it appears or grows,
    // once the user has done something since it was made. A page that merely opens shows
    // its top, its own title first.
    property int madeAt: 0
    Component.onCompleted: madeAt = UserInput.presses
    function showWhole() {
        if (visible && !Theme.renderMode && UserInput.presses > madeAt)
            Theme.reveal(state)
    }
    onVisibleChanged: Qt.callLater(showWhole)
    onHeightChanged: Qt.callLater(showWhole)
    // What stands above it may still appear or grow after it did (a note the same check
    // brought), pushing it down.
    onYChanged: Qt.callLater(showWhole)
    // A new outcome may take exactly the room the last one did (a re-check that says the same
    // again, its "Checking…" shown and gone before the layout ran): what it says changing is
    // what counts.
    onTitleChanged: Qt.callLater(showWhole)
    onDescriptionChanged: Qt.callLater(showWhole)

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, state.width - 40)
        spacing: 8
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: state.symbol
            size: 40
            color: Theme.textSecondary
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: state.title
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font: Theme.font(Appearance.Title3, Font.Bold)
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "emptyDescription"
            visible: text.length > 0
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: state.description
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font: Theme.font(Appearance.Callout)
            wrapMode: Text.WordWrap
        }
    }
}
