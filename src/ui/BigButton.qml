import QtQuick
import Korvane

// The large main action of a screen. role "destructive" makes it red.
GlassButton {
    property string title
    property string role

    text: title
    prominent: true
    destructive: role === "destructive"
    labelFont: Theme.sizedFont(13, Font.DemiBold)
    leftPadding: 14 + 6
    rightPadding: 14 + 6
    topPadding: 7 + 4
    bottomPadding: 7 + 4
}
