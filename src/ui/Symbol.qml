import QtQuick
import Korvane

// An icon by its symbol name, drawn from the embedded icon font.
Text {
    property string name
    property real size: 16

    text: Appearance.glyph(name)
    textFormat: Text.PlainText
    font.family: Theme.iconFamily
    font.pixelSize: Math.max(1, Math.round(size))
    color: Theme.textPrimary
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
