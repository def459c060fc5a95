import QtQuick
import QtQuick.Controls.Basic
import Korvane

// A monospaced, selectable, scrolling console that follows its newest line. Rows are made
// lazily and kept by position, so an added line adds one row and a line replaced in place
// (a progress counter) neither rebuilds the list nor moves it. A long or chatty log comes as
// lineModel (a list model with a "line" role), whose added lines the view inserts directly;
// short lists may come as lines, which are compared with the rows on every change. Each row
// holds its line as shown (cut and marked: shownLine), which a line model gives the same way.
Item {
    id: consoleView
    property var lines: []
    property var lineModel: null
    readonly property int count: list.count

    visible: count > 0
    implicitWidth: 480
    implicitHeight: Math.max(120, Math.min(460, list.contentHeight + 24))

    ListModel {
        id: store
    }

    // Brings the row model in line with lines: appends, replaces the last row, or rebuilds.
    function sync() {
        if (lineModel)
            return;
        const next = lines ? lines : [];
        let same = next.length >= store.count;
        for (let i = 0; same && i < store.count - 1; ++i)
            same = store.get(i).shownLine === Appearance.shownText(next[i]);
        if (!same) {
            store.clear();
            for (const line of next)
                store.append({
                        "shownLine": Appearance.shownText(line)
                    });
            return;
        }
        const last = store.count - 1;
        if (last >= 0 && store.get(last).shownLine !== Appearance.shownText(next[last]))
            store.setProperty(last, "shownLine", Appearance.shownText(next[last]));
        for (let i = store.count; i < next.length; ++i)
            store.append({
                    "shownLine": Appearance.shownText(next[i])
                });
    }

    property bool shown: false
    onLinesChanged: sync()
    Component.onCompleted: {
        sync();
        shown = true;
    }

    CardGlass {
        anchors.fill: parent
        cornerRadius: 20
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        spacing: 1
        model: consoleView.lineModel ? consoleView.lineModel : store
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AlwaysOn
        }

        // Follow the newest line whenever the number of lines changes (not on first show).
        onCountChanged: {
            if (consoleView.shown && count > 0)
                Qt.callLater(list.positionViewAtEnd);
        }

        delegate: TextEdit {
            required property string shownLine
            required property int index
            width: ListView.view.width
            text: shownLine
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.NoWrap
            color: Theme.textPrimary
            selectionColor: Theme.alpha(Theme.accent, 0.4)
            font: Theme.sizedFont(10, Font.Normal, Appearance.Monospaced)
        }
    }
}
