import QtQuick
import QtQuick.Controls.Basic
import Korvane

// The page of one sidebar category: its header with one action, then a card per tool in
// the category's order, on a wash of the category colour.
Item {
    id: page

    required property int category
    // The root model: the header's action calls it and the cards push onto its path.
    property var model: null

    readonly property color tint: Navigation.categoryColor(category)
    readonly property var subs: Navigation.categorySubs(category)

    // A card opens its tool on top of the current page; the sidebar stays where it is.
    function pushTool(module) {
        if (!model)
            return
        const path = Array.from(model.path)
        path.push(module)
        model.path = path
    }

    CategoryWash {
        anchors.fill: parent
        color: page.tint
    }

    Component {
        id: content
        Column {
            id: column
            readonly property real innerWidth: width - 52
            padding: 26
            spacing: 22

            CategoryHeader {
                objectName: "header"
                width: column.innerWidth
                category: page.category
                model: page.model
            }
            CategoryGrid {
                objectName: "grid"
                width: column.innerWidth
                subs: page.subs
                tint: page.tint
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
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        Loader {
            active: !Theme.renderMode
            width: parent ? parent.width : 0
            sourceComponent: content
            onLoaded: item.width = Qt.binding(() => width)
        }
    }
}
