import QtQuick
import Korvane

// The dashboard screen. Its page is built only while both models are there: the window may
// hand a leaving page other arguments for a moment before it replaces it.
Item {
    id: view
    property AppModel model
    property OverviewModel vm
    property bool renderMode: false

    Loader {
        anchors.fill: parent
        active: view.model !== null && view.vm !== null
        sourceComponent: DashboardPage {
            model: view.model
            vm: view.vm
            renderMode: view.renderMode
        }
    }
}
