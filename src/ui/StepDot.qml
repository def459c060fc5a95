import QtQuick
import Korvane

// One dot of the step indicator: wide and in the signal colour for the current step.
Rectangle {
    id: dot
    property int index: 0
    property int step: 0
    readonly property bool current: index === step

    implicitWidth: current ? 26 : 9
    implicitHeight: 9
    width: implicitWidth
    height: 9
    radius: 4.5
    color: current ? Theme.signal : Qt.rgba(1, 1, 1, 0.25)

    Behavior on implicitWidth  {
        enabled: !Theme.renderMode
        SpringAnimation {
            spring: 4
            damping: 0.4
            epsilon: 0.25
        }
    }
    Behavior on color  {
        enabled: !Theme.renderMode
        ColorAnimation {
            duration: 200
        }
    }
}
