import QtQuick
import Korvane

// The page of one sidebar category: its header with one action, then a card per tool.
Item {
    id: page

    required property int category
    // The root model; the header's action calls it.
    property var model: null
}
