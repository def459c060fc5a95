import QtQuick
import Korvane

// Advice from the local model on a cleaning list's findings. It only counts the findings
// and hands them on; the advice changes nothing in the list.
AdvisorSheetLayout {
    id: sheet

    // ScanItem values, all of the list's findings in list order.
    property var items: []
    property string context

    readonly property int count: items ? items.length : 0

    title: "AI cleanup advisor"
    explanation: Qt.platform.os === "osx" ? "Your findings are analysed by a model running on this Mac. Nothing is uploaded. The advice is a second opinion, and you still choose what to remove." : "Your findings are analysed by a model running on this computer. Nothing is uploaded. The advice is a second opinion, and you still choose what to remove."
    analyseLabel: "Analyse " + Appearance.counted(count, "item")
    canAnalyse: count > 0
    offersPicker: true
    emptyTitle: "No advice yet"
    emptyReady: "Press Analyse to get recommendations for the " + Appearance.counted(count, "item") + " found."
    emptyNotReady: "Start a local model first. Korvane can launch LM Studio for you if it's installed."

    onAnalyse: vm.requestAdvise(items, context)
}
