import QtQuick
import QtQuick.Layouts
import Korvane

// The large header of a category page: symbol, title and subtitle on a banner in the
// category colour, a still pulse line behind them, and the page's one action.
Item {
    id: header
    required property int category
    property string actionTitle: CategoryAction.title(category)
    // The root model the action calls.
    property var model: null

    readonly property color tint: Navigation.categoryColor(category)

    implicitWidth: 720
    implicitHeight: row.implicitHeight + 52

    // Smart Sweep shows the dashboard and starts a scan there (the button does not wait);
    // every other category opens its first tool.
    function runAction() {
        if (!model)
            return
        if (CategoryAction.isSmartSweep(category)) {
            model.select(Navigation.dashboardNav())
            model.startSmartScan()
            return
        }
        const tool = CategoryAction.tool(category)
        if (tool !== undefined)
            model.open(tool)
    }

    SoftShadow {
        anchors.fill: parent
        cornerRadius: 28
        radius: 24
        offsetY: 12
        color: Theme.alpha(header.tint, 0.4)
    }
    SectionBanner {
        anchors.fill: parent
        tint: header.tint
        cornerRadius: 28
    }
    PulseGraphic {
        id: pulse
        x: 30
        width: Math.max(0, header.width - 60)
        height: 120
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        opacity: 0.5
        // The line passes behind the header's texts without running through their letters:
        // where a line of the title or subtitle lies over it, it is left out (with a little
        // room around the letters). Large text wraps them onto the line's band.
        clearAreas: {
            // Where the texts sit moves with these; the mapping alone would not be followed.
            void [pulse.y, pulse.width, title.parent.x, title.parent.y, title.y, subtitle.y]
            return [pulse.areaOf(title, title.contentWidth, title.contentHeight),
                    pulse.areaOf(subtitle, subtitle.contentWidth, subtitle.contentHeight)]
        }
        function areaOf(text, w, h) {
            const at = text.mapToItem(pulse, 0, 0)
            return Qt.rect(at.x - 8, at.y - 4, w + 16, h + 8)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 28
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.16)
    }

    // With large text in a narrow window the action leaves the title and subtitle too little
    // room (the subtitle wrapped a word a line): it then goes under them.
    readonly property bool stacked: width - 52 - 74 - 2 * 22 - action.implicitWidth < 280

    GridLayout {
        id: row
        x: 26
        y: 26
        width: header.width - 52
        columns: header.stacked ? 2 : 3
        columnSpacing: 22
        rowSpacing: 14

        Item {
            Layout.preferredWidth: 74
            Layout.preferredHeight: 74
            Layout.alignment: Qt.AlignVCenter
            SoftShadow {
                anchors.fill: parent
                cornerRadius: 20
                radius: 8
                offsetY: 4
                color: Qt.rgba(0, 0, 0, 0.2)
            }
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Qt.rgba(1, 1, 1, 0.16)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.28)
            }
            Symbol {
                anchors.centerIn: parent
                name: Navigation.categorySymbol(header.category)
                size: 30
                font.weight: Font.Bold
                color: "white"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 6
            Text {
                id: title
                textFormat: Text.PlainText
                objectName: "title"
                Layout.fillWidth: true
                text: Navigation.categoryTitle(header.category)
                color: "white"
                font: Theme.sizedFont(34, Font.ExtraBold, Appearance.Rounded)
                // A narrow window at the largest text size leaves the title less room than it
                // asks: it takes a second line rather than a smaller size or an ellipsis.
                wrapMode: Text.Wrap
            }
            Text {
                id: subtitle
                textFormat: Text.PlainText
                objectName: "subtitle"
                Layout.fillWidth: true
                text: Navigation.categorySubtitle(header.category)
                color: Qt.rgba(1, 1, 1, 0.86)
                // Header texts keep their size at every text scale.
                font: Theme.font(Appearance.Title3, -1, Appearance.Rounded)
                wrapMode: Text.Wrap
            }
        }
        GlassButton {
            id: action
            objectName: "actionButton"
            Layout.alignment: header.stacked ? Qt.AlignLeft : Qt.AlignVCenter
            Layout.row: header.stacked ? 1 : 0
            Layout.column: header.stacked ? 1 : 2
            prominent: true
            tint: "white"
            text: header.actionTitle
            symbol: CategoryAction.symbol(header.category)
            leftPadding: 20
            rightPadding: 20
            topPadding: 12
            bottomPadding: 12
            contentItem: Row {
                spacing: 6
                Symbol {
                    name: action.symbol
                    size: 15
                    font.weight: Font.DemiBold
                    color: header.tint
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: action.text
                    font: Theme.font(Appearance.Headline)
                    color: header.tint
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: header.runAction()
        }
    }
}
