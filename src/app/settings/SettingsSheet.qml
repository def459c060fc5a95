import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The one settings surface: the daily-wipe schedule, appearance and behaviour, and the
// permission checks. Every control writes its setting at once through AppSettings, so the
// windows, the menu bar item and the Trash watch follow immediately; "Done" only closes.
Item {
    id: sheet

    required property AppModel model
    // Room the presenting window leaves for the sheet.
    property size availableSize: Qt.size(1200, 800)
    // 0 "Daily wipe", 1 "Appearance", 2 "Permissions"; starts afresh with every sheet.
    property int page: 0

    // The onboarding flow needs 820 x 560: its page widens the sheet to give it that much
    // (and never more than the window leaves), instead of squeezing it into 640.
    readonly property size onboardingMinimum: Qt.size(820, 560)
    readonly property bool widened: page === 2

    signal dismissed()

    // Wide enough for the page picker's labels whole at any text scale.
    implicitWidth: widened ? Math.min(onboardingMinimum.width + 32, availableSize.width)
                           : Math.min(Math.max(640, topBar.implicitWidth + 32), availableSize.width)
    implicitHeight: widened ? Math.min(onboardingMinimum.height + 32 + topBar.implicitHeight + 12,
                                       Math.max(560, availableSize.height))
                            : 560

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            id: topBar
            Layout.fillWidth: true

            SettingsPicker {
                id: pages
                objectName: "pagePicker"
                labels: ["Daily wipe", "Appearance", "Permissions"]
                // Room for every label whole, at any text scale.
                Layout.preferredWidth: Math.max(440, implicitWidth, wholeLabelsWidth)
                currentIndex: sheet.page
                onCurrentIndexChanged: sheet.page = currentIndex
            }
            Item { Layout.fillWidth: true }
            GlassButton {
                objectName: "doneButton"
                prominent: true
                text: "Done"
                onClicked: sheet.dismissed()
            }
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Any page other than the schedule and the permissions is the appearance form.
            currentIndex: sheet.page === 0 ? 0 : sheet.page === 2 ? 2 : 1

            ScreenLoader {
                objectName: "schedulePage"
                readonly property url screen: ModuleRoutes.screenUrl("ScheduleView")
                source: screen.toString().length > 0 ? screen : Qt.resolvedUrl("../window/PlaceholderPage.qml")
                arguments: screen.toString().length > 0
                           ? { "vm": sheet.model.schedule, "model": sheet.model }
                           : { "title": "Daily wipe", "symbol": "clock.arrow.2.circlepath" }
            }

            SettingsAppearancePage {
                objectName: "appearancePage"
            }

            // Below its minimum the flow keeps its size and the page scrolls: scaled down
            // whole, its words were drawn smaller than the size the user chose.
            Flickable {
                id: permissionsPage
                objectName: "permissionsPage"
                clip: true
                contentWidth: onboarding.width
                contentHeight: onboarding.height
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height + 0.5 || contentWidth > width + 0.5
                // The software renderer does not hold the badges' glows to the clip: scrolled,
                // they were drawn over the sheet around the page. One layer holds them in.
                layer.enabled: interactive && GraphicsInfo.api === GraphicsInfo.Software
                ScrollBar.vertical: ScrollBar {
                    policy: permissionsPage.contentHeight > permissionsPage.height + 0.5
                            ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                ScrollBar.horizontal: ScrollBar {
                    policy: permissionsPage.contentWidth > permissionsPage.width + 0.5
                            ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                // Only made when shown: the flow tests permissions as it appears, which it
                // should do when the user opens the page.
                Loader {
                    id: onboarding
                    active: sheet.page === 2
                    width: Math.max(permissionsPage.width, sheet.onboardingMinimum.width)
                    height: Math.max(permissionsPage.height, sheet.onboardingMinimum.height)
                    sourceComponent: OnboardingView {
                        vm: sheet.model.permissions
                        initialStep: 0
                        // Finishing here only closes the sheet; the onboarded version is the
                        // app's own onboarding sheet's business.
                        onDone: sheet.dismissed()
                    }
                }
            }
        }
    }
}
