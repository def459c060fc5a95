import QtQuick
import Korvane

// The security checks in the warning state, each with a way to its System Settings pane.
AlertCard {
    id: alert
    required property AppModel model
    required property var issues
    readonly property int n: issues.length

    objectName: "securityAlert"
    tint: Theme.systemRed
    symbol: "exclamationmark.shield.fill"
    title: n + " security protection" + (n === 1 ? " is" : "s are") + " off"
    subtitle: "Your Mac is less protected than it should be. Fix these now."
    buttonSymbol: "checkmark.shield"
    onReview: Qt.callLater(alert.model.open, Module.Protection)

    Repeater {
        model: alert.issues
        AlertRow {
            required property var modelData
            tint: Theme.systemOrange
            symbol: "exclamationmark.triangle.fill"
            title: Appearance.shownBody(modelData.title)
            detail: Appearance.shownBody(modelData.detail)
            trailing: GlassButton {
                visible: modelData.settingsURL.length > 0
                small: true
                text: "Fix"
                onClicked: Qt.openUrlExternally(modelData.settingsURL)
            }
        }
    }
}
