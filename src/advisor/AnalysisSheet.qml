import QtQuick
import Korvane

// Analysis by the local model of a text the presenter produces: `user` is called at each
// press of Analyse, so the text is the presenter's state at that moment.
AdvisorSheetLayout {
    id: sheet

    property string system
    property var user: function () { return "" }

    explanation: "Analysed by a model running on this Mac. Nothing is uploaded."
    emptyTitle: "No analysis yet"
    emptyReady: "Press Analyse."
    emptyNotReady: "Start a local model first."

    onAnalyse: vm.requestAnalyse(system, user())
}
