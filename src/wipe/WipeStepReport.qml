import QtQuick
import QtQuick.Layouts
import Korvane

// "What happened": one row per step of the wipe run, its state and its result line (while the
// overwrite runs, how far it has come).
Card {
    id: report
    required property SecureWipeModel vm
    objectName: "stepReport"
    visible: report.vm.steps.length > 0
    padding: 16
    spacing: 8
    Text {
        textFormat: Text.PlainText
        text: "What happened"
        color: Theme.textPrimary
        font: Theme.font(Appearance.Headline)
    }
    Repeater {
        model: report.vm.steps
        delegate: RowLayout {
            required property var modelData
            width: parent ? parent.width : 0
            spacing: 10
            Item {
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                Layout.alignment: Qt.AlignTop
                Symbol {
                    anchors.centerIn: parent
                    visible: modelData.state !== "running"
                    name: modelData.state === "done" ? "checkmark.circle.fill"
                          : modelData.state === "skipped" ? "minus.circle"
                          : modelData.state === "failed" ? "exclamationmark.triangle.fill" : "circle"
                    size: 15
                    color: modelData.state === "done" ? Theme.systemGreen
                           : modelData.state === "failed" ? Theme.systemOrange
                           : modelData.state === "skipped" ? Theme.textSecondary : Theme.textTertiary
                }
                Spinner {
                    anchors.fill: parent
                    visible: modelData.state === "running"
                    running: visible && !Theme.renderMode
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    text: Appearance.shownBody(modelData.title)
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Body, Font.Medium)
                    wrapMode: Text.Wrap
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "stepDetail"
                    Layout.fillWidth: true
                    text: modelData.state === "pending" ? "waiting"
                          : modelData.state === "running"
                            ? (modelData.id === "overwrite" && report.vm.progressText.length > 0 ? "working… " + Appearance.shownBody(report.vm.progressText) : "working…")
                            : Appearance.shownBody(modelData.detail)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
