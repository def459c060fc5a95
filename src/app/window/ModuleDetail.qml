import QtQuick
import Korvane

// One tool's page: the tool's screen over the model the root model holds for it. A tool
// whose screen is not in this build shows the placeholder page; the schedule, which lives
// in the settings sheet, shows an empty page when it is pushed directly.
Item {
    id: detail

    required property AppModel model
    required property int module

    readonly property string screenName: ModuleRoutes.screenName(module)
    readonly property url screenUrl: ModuleRoutes.moduleUrl(module)
    readonly property bool isBuilt: screenUrl.toString().length > 0
    // What is showing: the screen's name, "placeholder" or "" for the empty page.
    readonly property string shows: isBuilt ? screenName : screenName.length > 0 ? "placeholder" : ""

    ScreenLoader {
        id: loader
        objectName: "screen"
        anchors.fill: parent
        source: detail.isBuilt ? detail.screenUrl
                               : detail.screenName.length > 0 ? Qt.resolvedUrl("PlaceholderPage.qml") : ""
        arguments: detail.isBuilt ? ModuleRoutes.arguments(detail.model, detail.module)
                                  : { "title": Navigation.moduleTitle(detail.module),
                                      "symbol": Navigation.moduleSymbol(detail.module) }
    }

    PageLoadingFrame {
        objectName: "loadingFrame"
        anchors.fill: parent
        visible: loader.loading
        title: Navigation.moduleTitle(detail.module)
        symbol: Navigation.moduleSymbol(detail.module)
        tint: Navigation.moduleColor(detail.module)
    }
}
