import QtQuick
import Korvane

// A labelled switch of the settings form: the label on the left, the switch on the right.
KitSwitch {
    labelFirst: true
    spacing: 8
    disabledOpacity: 1
}
