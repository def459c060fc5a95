import QtQuick
import QtQuick.Controls

// Stand-in main window until the app shell lands.
ApplicationWindow {
    id: window
    title: "Korvane"
    width: 1200
    height: 800
    minimumWidth: 980
    minimumHeight: 640
    visible: true
    color: "#14161c"

    Label {
        anchors.centerIn: parent
        text: "Korvane"
        color: "#e8eaf0"
        font.pixelSize: 32
        font.weight: Font.DemiBold
    }
}
