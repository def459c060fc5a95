import QtQuick
import Korvane

// The face of an onboarding button: text (and a symbol) on a capsule that is either a
// tinted gradient with a coloured shadow or a faint fill with an inner border.
Item {
    id: face
    property string text
    property string symbol
    property bool symbolFirst: false
    property real symbolGap: 8
    property real fontSize: 17
    property int fontWeight: Font.Bold
    property color textColor: "white"
    property real hPadding: 30
    property real vPadding: 16
    // Gradient capsule (gradientStart set) or a flat fill with an inner border.
    property color gradientStart: "transparent"
    property color gradientEnd: "transparent"
    property color flatFill: Qt.rgba(1, 1, 1, 0.12)
    property color borderColor: Qt.rgba(1, 1, 1, 0.2)
    property color shadowColor: "transparent"
    property real shadowRadius: 14
    property real shadowY: 5
    readonly property bool gradientFace: gradientStart.a > 0

    // Pressed from the keyboard: Return, Enter or Space while the face holds the focus. An
    // owner that makes the face a button sets activeFocusOnTab and answers this as it answers
    // a tap.
    signal activated()

    Keys.onPressed: event => Theme.pressOnActivationKey(event, face.activated)
    FocusRing {
        shown: face.activeFocus
        cornerRadius: face.height / 2
    }

    implicitWidth: content.implicitWidth + 2 * hPadding
    implicitHeight: content.implicitHeight + 2 * vPadding

    SoftShadow {
        anchors.fill: parent
        visible: face.shadowColor.a > 0
        cornerRadius: height / 2
        radius: face.shadowRadius
        offsetY: face.shadowY
        color: face.shadowColor
    }
    TintedTile {
        anchors.fill: parent
        visible: face.gradientFace
        tint: face.gradientStart
        endColor: face.gradientEnd
        cornerRadius: height / 2
    }
    Rectangle {
        anchors.fill: parent
        visible: !face.gradientFace
        radius: height / 2
        color: face.flatFill
        border.width: 1
        border.color: face.borderColor
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: face.symbol.length > 0 ? face.symbolGap : 0
        layoutDirection: face.symbolFirst ? Qt.LeftToRight : Qt.RightToLeft
        Symbol {
            name: face.symbol
            visible: face.symbol.length > 0
            size: face.fontSize * Theme.fontScale
            color: face.textColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: face.text
            color: face.textColor
            font: Theme.sizedFont(face.fontSize, face.fontWeight, Appearance.Rounded)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
