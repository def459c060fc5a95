import QtQuick
import QtQuick.Controls
import Korvane

// The dashboard's page: the hero stays at the top while the sections scroll under it.
// Before the first Smart Scan the sections are the security alert and the Mac health card;
// after it also the checkups, the malware alert, the areas, the daily wipe and a tip.
Item {
    id: view
    required property AppModel model
    required property OverviewModel vm
    property bool renderMode: false

    // A quick security check, so the security alert can show without a Smart Scan.
    Component.onCompleted: if (!view.renderMode) view.vm.checkProtection()

    HeroCard {
        id: hero
        x: 20
        y: 12
        width: view.width - 40
        vm: view.vm
    }

    Flickable {
        id: scroller
        objectName: "dashboardScroll"
        anchors.top: hero.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        interactive: !view.renderMode
        contentWidth: width
        contentHeight: sections.implicitHeight + 20
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        Column {
            id: sections
            x: 20
            width: scroller.width - 40
            spacing: 16

            SecurityAlertCard {
                visible: view.vm.protectionChecked && view.vm.securityIssues.length > 0
                width: parent.width
                model: view.model
                issues: view.vm.securityIssues
            }
            MacHealthCard {
                width: parent.width
                model: view.model
            }
            Loader {
                id: scanned
                objectName: "scannedSections"
                width: parent.width
                active: view.vm.hasScanned
                visible: active
                sourceComponent: Column {
                    width: scanned.width
                    spacing: 16
                    CheckupSection {
                        width: parent.width
                        model: view.model
                        vm: view.vm
                    }
                    MalwareAlertCard {
                        visible: view.vm.malwareHasScanned
                                 && (view.vm.maliciousFindings.length > 0 || view.vm.suspiciousFindings.length > 0)
                        width: parent.width
                        model: view.model
                        vm: view.vm
                    }
                    Grid {
                        id: areas
                        objectName: "areaGrid"
                        width: parent.width
                        readonly property real cellWidth: AdaptiveColumns.width(width, 220, 100000, 12)
                        columns: AdaptiveColumns.count(width, 220, 12)
                        spacing: 12
                        Repeater {
                            model: view.vm.categories
                            CategoryCard {
                                required property var modelData
                                width: areas.cellWidth
                                model: view.model
                                area: modelData
                            }
                        }
                    }
                    Row {
                        width: parent.width
                        spacing: 16
                        Card {
                            id: wipeCard
                            width: (parent.width - 16) / 2
                            height: Math.max(implicitHeight, tipCard.implicitHeight)
                            DailyWipeCard {
                                width: parent.width
                                model: view.model
                            }
                        }
                        Card {
                            id: tipCard
                            width: (parent.width - 16) / 2
                            height: Math.max(implicitHeight, wipeCard.implicitHeight)
                            TipsCard {
                                width: parent.width
                                model: view.model
                            }
                        }
                    }
                }
            }
        }
    }

    Popup {
        id: review
        objectName: "reviewPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: 0
        visible: view.vm.showReview
        closePolicy: Popup.CloseOnEscape
        onClosed: view.vm.showReview = false
        background: Rectangle {
            radius: Theme.cardRadius
            color: Theme.dark ? Qt.rgba(0.1, 0.1, 0.14, 0.98) : "white"
            border.width: Theme.hairline
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        contentItem: Loader {
            active: review.visible
            sourceComponent: SmartReviewSheet {
                vm: view.vm
                availableSize: Qt.size(view.width - 40, view.height - 40)
                onDismissed: view.vm.showReview = false
            }
        }
    }
}
