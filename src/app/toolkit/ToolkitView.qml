import QtQuick
import QtQuick.Controls.Basic
import Korvane

// "Workbench": every tool as one searchable grid of cards, sorted by title.
Item {
    id: page

    // The root model; cards push their tool onto its navigation path.
    property var model: null
    // The search text; starts empty whenever the page is created.
    property string query: ""

    readonly property var tools: ToolkitFilter.filtered(query)

    // A card opens its tool on top of the grid; the sidebar stays on the toolkit.
    function pushTool(module) {
        if (!model)
            return
        const path = Array.from(model.path)
        path.push(module)
        model.path = path
    }

    CategoryWash {
        anchors.fill: parent
        color: Qt.rgba(0.55, 0.5, 1.0, 1)
    }

    Component {
        id: content
        Column {
            id: column
            readonly property real innerWidth: width - 56
            padding: 28
            spacing: 18

            Column {
                spacing: 4
                width: column.innerWidth
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: qsTr("Workbench")
                    color: "white"
                    font: Theme.sizedFont(34, Font.ExtraBold, Appearance.Rounded)
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Qt.platform.os === "osx" ? qsTr("Jump straight to any tool. Clean, protect and recover your Mac in a couple of clicks.") : qsTr("Jump straight to any tool. Clean, protect and recover your computer in a couple of clicks.")
                    color: Qt.rgba(1, 1, 1, 0.75)
                    font: Theme.font(Appearance.Title3)
                    wrapMode: Text.Wrap
                }
            }

            Rectangle {
                width: Math.min(420, column.innerWidth)
                height: field.implicitHeight + 20
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.08)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.12)

                Symbol {
                    id: glass
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    size: 15
                    // Light on the page's dark ground in either scheme, like the heading.
                    color: Qt.rgba(1, 1, 1, 0.6)
                }
                TextField {
                    id: field
                    objectName: "searchField"
                    anchors.left: glass.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 0
                    background: null
                    placeholderText: qsTr("Search tools")
                    placeholderTextColor: Qt.rgba(1, 1, 1, 0.55)
                    color: "white"
                    selectByMouse: true
                    font: Theme.font(Appearance.Body)
                    text: page.query
                    onTextEdited: page.query = text
                }
            }

            ToolkitGrid {
                objectName: "grid"
                width: column.innerWidth
                tools: page.tools
                onActivated: module => page.pushTool(module)
            }
        }
    }

    // The renderer draws the page still: no scroll view around it.
    Loader {
        objectName: "stillForm"
        anchors.fill: parent
        active: Theme.renderMode
        sourceComponent: content
        onLoaded: item.width = Qt.binding(() => width)
    }
    ScrollView {
        objectName: "scrollForm"
        anchors.fill: parent
        visible: !Theme.renderMode
        contentWidth: availableWidth

        Loader {
            active: !Theme.renderMode
            width: parent ? parent.width : 0
            sourceComponent: content
            onLoaded: item.width = Qt.binding(() => width)
        }
    }
}
