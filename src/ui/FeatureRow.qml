import QtQuick
import QtQuick.Layouts
import Korvane

// One entry of the feature list. It slides in from the right when appeared turns true,
// each row index × 0.08 s after the first.
Item {
    id: row
    property string icon
    property color color: Theme.signal
    property string title
    property string desc
    property int index: 0
    property bool appeared: true

    implicitWidth: 520
    implicitHeight: layout.implicitHeight + 28

    opacity: appeared ? 1 : 0
    transform: Translate {
        id: shift
        x: row.appeared ? 0 : 60
        Behavior on x  {
            enabled: !Theme.renderMode
            SequentialAnimation {
                PauseAnimation {
                    duration: row.index * 80
                }
                SpringAnimation {
                    spring: 3.5
                    damping: 0.35
                    epsilon: 0.5
                }
            }
        }
    }
    Behavior on opacity  {
        enabled: !Theme.renderMode
        SequentialAnimation {
            PauseAnimation {
                duration: row.index * 80
            }
            NumberAnimation {
                duration: 350
                easing.type: Easing.OutCubic
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Qt.rgba(1, 1, 1, 0.06)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
    RowLayout {
        id: layout
        x: 14
        y: 14
        width: row.width - 28
        spacing: 16

        FeatureTile {
            icon: row.icon
            color: row.color
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.title
                color: "white"
                font: Theme.sizedFont(13, Font.DemiBold)
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: row.desc
                color: Qt.rgba(1, 1, 1, 0.7)
                font: Theme.sizedFont(12)
                wrapMode: Text.Wrap
            }
        }
    }
}
