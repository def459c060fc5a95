import QtQuick
import Korvane

// "Workbench": every tool as one searchable grid of cards.
Item {
    id: page

    // The root model; cards push their tool onto its navigation path.
    property var model: null
    // The search text; starts empty whenever the page is created.
    property string query: ""
}
