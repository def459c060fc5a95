import QtQuick
import Korvane

// Analysis by the local model of a text the presenter produces: `user` is called at each
// press of Analyse, so the text is the presenter's state at that moment.
AdvisorSheetLayout {
    id: sheet

    property string system
    property var user: function () { return "" }
    // A presenter whose text takes a while to make starts the request itself, off the GUI
    // thread; unset, Analyse sends the text `user` returns.
    property var start: null

    explanation: Qt.platform.os === "osx" ? "Analysed by a model running on this Mac. Nothing is uploaded." : "Analysed by a model running on this computer. Nothing is uploaded."
    emptyTitle: "No analysis yet"
    emptyReady: "Press Analyse."
    emptyNotReady: "Start a local model first."

    onAnalyse: {
        if (start)
            start()
        else
            vm.requestAnalyse(system, user())
    }
}
