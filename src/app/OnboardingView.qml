import QtQuick
import Korvane

// The first-run flow: welcome, tour, the two permission pages and a closing page.
Item {
    id: flow

    // The shared permissions model.
    property var vm: null
    // The step the flow opens at; it only seeds step.
    property int initialStep: 0
    property int step: initialStep
    readonly property int lastStep: 4

    // Finished or closed (close button, Escape, or Next on the last page).
    signal done()

    implicitWidth: 900
    implicitHeight: 620
}
