import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The phone recovery tool: the model's status, the phone tools, one card per connected
// iPhone or iPad, the backups on this computer and, once one is open, the cards that read it.
// Everything it does goes through the device model; the page owns only the view state below,
// which starts afresh each time the tool is shown.
Item {
    id: view

    required property DeviceModel vm

    readonly property color tint: Qt.rgba(1.0, 0.45, 0.68, 1)
    // The screen's helper, for the sections (whose own "screen" would shadow the id).
    readonly property DevicesScreen helper: screen

    // View state. Records and optional values are null while there is none.
    property string dataView: "none"
    property var result: null
    property string backupPassword: ""
    property bool confirmDeleteAll: false
    property var pendingDelete: null
    property var pendingRemove: null
    // Overwritten with every removal request, never cleared.
    property var removeDevice: null
    property var artifactDB: null
    property var artifactPlist: null
    property bool openingArtifact: false
    property var artifactError: null
    property var ghostDetail: null

    // The open backup is one of the listed ones (its contents unfold in its row).
    readonly property bool openBackupIsListed: {
        const path = vm.backupPath
        if (path === undefined || path === null)
            return false
        const backups = vm.existingBackups
        for (let i = 0; i < backups.length; ++i) {
            if (backups[i].folder === path)
                return true
        }
        return false
    }
    // An encrypted backup that is not yet decrypted.
    readonly property bool needsDecryption: vm.currentEncrypted && !view.isSet(vm.decryptedPath) && !view.isSet(vm.nativeManifestDB)
    readonly property bool canReadBackup: vm.domains.length > 0 && !needsDecryption
    readonly property bool hasResult: isSet(result)
    // The last result shown, so the result area never reads an unset one while it goes.
    property queryResult shownResult
    readonly property int resultRows: hasResult ? result.rowCount : -1

    function isSet(value) {
        return value !== undefined && value !== null && value !== ""
    }
    function revealInFinder(path) {
        DesktopActions.reveal(path)
    }
    // The contacts table offers a vCard, the calendar table an iCalendar file.
    function extraExports(forView) {
        if (forView === "contacts")
            return [{ "label": "vCard", "icon": "person.text.rectangle", "action": r => view.exportText(r, "vcard", "contacts.vcf", "vcf") }]
        if (forView === "calendar")
            return [{ "label": "ICS", "icon": "calendar.badge.plus", "action": r => view.exportText(r, "ics", "calendar.ics", "ics") }]
        return []
    }
    function exportText(result, kind, defaultName, ext) {
        modals.saveText(result, kind, defaultName, ext)
    }
    // A press of a data-view button: the view is chosen and its table cleared at once; the
    // answer is shown only if it is still the chosen view's (the model also drops answers to
    // all but the latest request), so a slower earlier load never replaces it.
    function loadDataView(which) {
        dataView = which
        result = null
        screen.loadDataView(which)
    }
    function openBackupFolder(folder) {
        screen.openBackupFolder(folder)
    }
    function saveReport() {
        modals.saveReport()
    }
    // A save that failed raises the alert that says so.
    function saveFailed(message) {
        modals.saveFailed(message)
    }
    // Whether a known file of this kind can be opened from the important-data card.
    function canOpenArtifact(kind) {
        return kind === "sqlite" || kind === "plist" || kind === "audio"
    }
    // The voicemail recordings: the model's media search in the artifact's domain, limited to
    // the folder its path ends in; the files found show in the gathered media section.
    function findVoicemail(artifact) {
        const parts = artifact.path.split("/")
        vm.startFindMedia(artifact.domain, artifact.name, parts[parts.length - 1])
    }
    // Brings a section's top edge to the top of the visible area. The page may not have been
    // laid out with the section yet, so the scroll follows the section's place until it ends.
    function scrollTo(target) {
        pendingScroll = target
        ++scrollRequests
        Qt.callLater(followPendingScroll)
    }
    function followPendingScroll() {
        const section = pendingScroll
        if (!section || !section.visible)
            return
        scrollServed = scrollRequests
        const flick = scroll.contentItem
        const top = section.mapToItem(flick.contentItem, 0, 0).y
        scrollAnimation.to = Math.max(0, Math.min(top, flick.contentHeight - flick.height))
        scrollAnimation.restart()
    }
    property Item pendingScroll: null
    // Scroll requests made, and the one the running scroll animation serves.
    property int scrollRequests: 0
    property int scrollServed: 0
    Connections {
        target: view.pendingScroll
        function onYChanged() {
            view.followPendingScroll()
        }
    }
    Connections {
        target: view.pendingScroll ? page : null
        function onImplicitHeightChanged() {
            view.followPendingScroll()
        }
    }
    // The page's height reaches the scroll view after the page itself: a target near the end
    // can only be reached once the scroll view knows it has grown.
    Connections {
        target: view.pendingScroll ? scroll.contentItem : null
        function onContentHeightChanged() {
            view.followPendingScroll()
        }
    }

    implicitWidth: 900
    implicitHeight: 900

    // The handlers test the result itself: a binding on it may not have caught up yet.
    onResultChanged: {
        if (isSet(result))
            shownResult = result
    }
    onDataViewChanged: {
        if (isSet(result))
            scrollTo(resultTable)
    }
    // A load that ends always counts: the result is unset in between.
    onResultRowsChanged: {
        if (isSet(result))
            scrollTo(resultTable)
    }
    // Whatever was shown of a backup goes when it is forgotten (another opens, or it closes):
    // its table and map, its sheets, a fetch still on its way.
    function forgetBackup() {
        dataView = "none"
        result = null
        shownResult = screen.emptyResult()
        artifactDB = null
        artifactPlist = null
        artifactError = null
        openingArtifact = false
        ghostDetail = null
        locationMap.forget()
    }
    Connections {
        target: view.vm
        function onBackupForgotten() {
            view.forgetBackup()
        }
        function onPhotosRequestedChanged() {
            if (view.vm.photosRequested)
                view.scrollTo(gallerySlot)
        }
        function onIsLoadingPhotosChanged() {
            if (!view.vm.isLoadingPhotos && view.vm.photosRequested)
                view.scrollTo(gallerySlot)
        }
        function onMediaRequestedChanged() {
            if (view.vm.mediaRequested)
                view.scrollTo(mediaSlot)
        }
        function onIsLoadingMediaChanged() {
            if (!view.vm.isLoadingMedia && view.vm.mediaRequested)
                view.scrollTo(mediaSlot)
        }
    }

    NumberAnimation {
        id: scrollAnimation
        objectName: "pageScroll"
        target: scroll.contentItem
        property: "contentY"
        duration: 250
        easing.type: Easing.InOutQuad
        // A scroll asked for while this one ran (a load that ended meanwhile) still has to
        // be made: only the latest request's scroll lets go of its target.
        onFinished: {
            if (view.scrollServed === view.scrollRequests)
                view.pendingScroll = null
        }
    }

    DevicesScreen {
        id: screen
        vm: view.vm
        onDataViewLoaded: (which, answer) => {
            if (which === view.dataView)
                view.result = answer
        }
    }
    Component.onCompleted: screen.appear()

    ScrollView {
        id: scroll
        objectName: "devicesScroll"
        anchors.fill: parent
        clip: true
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            id: page
            width: scroll.availableWidth
            spacing: 14

            Item {
                Layout.preferredHeight: 0
            }

            // 1. Header with the status row.
            HeaderCard {
                objectName: "section:header"
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                title: Navigation.moduleTitle(Module.Devices)
                symbol: "iphone.gen3"
                tint: view.tint
                blurb: Qt.platform.os === "osx" ? "Back up an iPhone or iPad you own to your Storage drive, then look through its photos, messages and links. You get an archive and free up space on the device. This only works on a device that's plugged in, unlocked, and set to trust this Mac. It can't reach a device you don't control, and it can't get past a passcode. Apple TV doesn't have photos or messages to pull." : "Back up an iPhone or iPad you own to your Storage drive, then look through its photos, messages and links. You get an archive and free up space on the device. This only works on a device that's plugged in, unlocked, and set to trust this computer. It can't reach a device you don't control, and it can't get past a passcode. Apple TV doesn't have photos or messages to pull."

                RowLayout {
                    width: parent.width
                    spacing: 10
                    Text {
                        objectName: "statusText"
                        text: Appearance.shownBody(view.vm.status)
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.8)
                        font: Theme.font(Appearance.Body)
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Spinner {
                        objectName: "statusSpinner"
                        visible: view.vm.isWorking || view.vm.isCheckingTools
                        running: visible
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    GlassButton {
                        objectName: "scanDevices"
                        symbol: "arrow.clockwise"
                        text: "Scan"
                        enabled: view.vm.toolsInstalled && !view.vm.isWorking
                        onClicked: view.vm.startRefreshDevices()
                    }
                }
            }

            // 2. The phone tools, while they are missing.
            Card {
                objectName: "section:tools"
                // Once the look for them has answered: until then nothing is known of them.
                readonly property bool shown: view.vm.toolsChecked && !view.vm.toolsInstalled
                visible: shown
                padding: 16
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                DeviceToolsCard {
                    width: parent.width
                    vm: view.vm
                }
            }

            // 3. No device: said only once the devices were read; until then, that they are
            // being read (a device that is slow to answer takes up to the tools' time limit).
            EmptyState {
                objectName: "section:placeholder"
                readonly property bool shown: view.vm.toolsInstalled && view.vm.devices.length === 0
                readonly property int listing: view.vm.deviceListing
                visible: shown
                symbol: "cable.connector"
                title: listing === DeviceModel.Read ? "No device connected"
                       : listing === DeviceModel.Unanswered || listing === DeviceModel.Failed ? "Devices not read"
                       : "Looking for devices…"
                description: listing === DeviceModel.Read
                             ? "Connect an iPhone or iPad with a cable, unlock it, and tap Trust. Or open a saved backup below."
                             : listing === DeviceModel.Unanswered
                               ? "The device tools didn't answer, so whether a device is connected is not known. Unplug it, plug it in again, unlock it, and scan again."
                               : listing === DeviceModel.Failed
                                 ? "The devices were not read: " + Appearance.shownText(view.vm.deviceListingProblem) + ". Whether a device is connected is not known."
                                 : "Reading what is connected. A device that is slow to answer can take a little while."
                Layout.fillWidth: true
                Layout.minimumHeight: 150
                Layout.leftMargin: 20
                Layout.rightMargin: 20
            }

            // 4. One card per connected device.
            Repeater {
                objectName: "deviceCards"
                model: view.vm.toolsInstalled ? view.vm.devices : []
                delegate: DeviceCard {
                    required property var modelData
                    objectName: "deviceCard"
                    vm: view.vm
                    device: modelData
                    archiveFolder: screen.archiveFolder
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    onRemoveRequested: (app, device) => {
                        view.removeDevice = device
                        view.pendingRemove = app
                    }
                }
            }

            // 5. The step a running operation is in.
            Text {
                objectName: "section:progress"
                readonly property bool shown: view.vm.progress.length > 0 && view.vm.isWorking
                visible: shown
                text: Appearance.shownBody(view.vm.progress)
                textFormat: Text.PlainText
                font: Theme.font(Appearance.Callout)
                color: Theme.textSecondary
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
            }

            // 6. Backups on this computer (with the delete confirmations).
            DevicesSectionSlot {
                id: backupsSlot
                objectName: "section:backups"
                shown: true
                BackupsCard {
                    width: parent.width
                    vm: view.vm
                    page: view
                }
            }

            // 7. The open backup's contents when it is not one of the listed backups.
            DevicesSectionSlot {
                id: contentsSlot
                objectName: "section:contents"
                shown: (view.vm.domains.length > 0 || (view.isSet(view.vm.backupPath) && view.vm.currentEncrypted)) && !view.openBackupIsListed
                Loader {
                    active: contentsSlot.shown
                    asynchronous: true
                    width: parent.width
                    sourceComponent: Card {
                        padding: 16
                        BackupContents {
                            width: parent.width
                            vm: view.vm
                            page: view
                        }
                    }
                }
            }

            // 8. The chosen data view's rows, with the map for a location log.
            ColumnLayout {
                id: resultArea
                objectName: "result"
                readonly property bool shown: view.hasResult
                visible: shown
                spacing: 14
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20

                LocationMapCard {
                    id: locationMap
                    objectName: "locationMap"
                    visible: resultArea.shown && view.dataView === "locations" && !view.shownResult.failed && view.shownResult.rowCount > 0
                    result: view.shownResult
                    previewComponent: Component { BackupPhotoPreview {} }
                    Layout.fillWidth: true
                    // A tapped pin's photo, by its file name, from the open backup's camera roll.
                    onPhotoRequested: name => screen.fetchPhoto(name)
                    Connections {
                        target: screen
                        function onPhotoFetched(name, data, found) {
                            locationMap.showPhoto(name, data, found)
                        }
                    }
                }
                // The scroll target "result": the table's top, below the map.
                LogTable {
                    id: resultTable
                    objectName: "resultTable"
                    title: screen.dataViewTitle(view.dataView)
                    result: view.shownResult
                    extraExports: view.extraExports(view.dataView)
                    Layout.fillWidth: true
                }
            }

            // 9 to 11. The cards that read an open backup, each told whether it is locked.
            DevicesSectionSlot {
                id: importantSlot
                objectName: "section:important"
                shown: view.vm.domains.length > 0
                Loader {
                    active: importantSlot.shown
                    asynchronous: true
                    width: parent.width
                    sourceComponent: ImportantDataCard {
                        vm: view.vm
                        screen: view.helper
                        page: view
                        locked: view.needsDecryption
                    }
                }
            }
            DevicesSectionSlot {
                id: securitySlot
                objectName: "section:security"
                shown: view.vm.domains.length > 0
                Loader {
                    active: securitySlot.shown
                    asynchronous: true
                    width: parent.width
                    sourceComponent: SecurityScanCard {
                        vm: view.vm
                        locked: view.needsDecryption
                    }
                }
            }
            DevicesSectionSlot {
                id: deletedSlot
                objectName: "section:deleted"
                shown: view.vm.domains.length > 0
                Loader {
                    active: deletedSlot.shown
                    asynchronous: true
                    width: parent.width
                    sourceComponent: DeletedDataCard {
                        vm: view.vm
                        screen: view.helper
                        page: view
                        locked: view.needsDecryption
                    }
                }
            }
            // 12. Clean-up, given the first device (none when no device is listed).
            DevicesSectionSlot {
                id: cleanupSlot
                objectName: "section:cleanup"
                shown: view.vm.appCacheRows.length > 0
                Loader {
                    active: cleanupSlot.shown
                    asynchronous: true
                    width: parent.width
                    sourceComponent: CleanUpCard {
                        vm: view.vm
                        screen: view.helper
                        page: view
                        device: view.vm.devices.length > 0 ? view.vm.devices[0] : null
                    }
                }
            }
            // 13. The backup's photo gallery: made when photos are first asked for (not with
            // the page), then kept.
            DevicesSectionSlot {
                id: gallerySlot
                objectName: "gallery"
                shown: view.vm.photosRequested
                onShownChanged: if (shown) galleryLoader.active = true
                Component.onCompleted: if (shown) galleryLoader.active = true
                Loader {
                    id: galleryLoader
                    active: false
                    width: parent ? parent.width : 0
                    sourceComponent: BackupPhotosGallery { vm: view.vm }
                }
            }
            // The other files an app search or a deep scan gathered, the scroll target "media".
            DevicesSectionSlot {
                id: mediaSlot
                objectName: "media"
                shown: view.vm.mediaRequested || view.vm.otherMedia.length > 0
                Loader {
                    active: mediaSlot.shown
                    width: parent.width
                    sourceComponent: GatheredMediaCard {
                        vm: view.vm
                        page: view
                    }
                }
            }
            // 14. Apps and their data in the backup.
            DevicesSectionSlot {
                id: appsSlot
                objectName: "section:apps"
                shown: view.vm.appEntries.length > 0
                Loader {
                    active: appsSlot.shown
                    asynchronous: true
                    width: parent.width
                    sourceComponent: AppsDataCard {
                        vm: view.vm
                        screen: view.helper
                    }
                }
            }

            // 15. What the operations printed.
            Card {
                objectName: "section:log"
                readonly property bool shown: view.vm.log.length > 0
                visible: shown
                padding: 16
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                LogDisclosure {
                    width: parent.width
                    lines: view.vm.log
                }
            }

            Item {
                Layout.preferredHeight: 2
            }
        }
    }

    // The confirmations, sheets, alert and save panel, driven by the view state above.
    DevicesModals {
        id: modals
        anchors.fill: parent
        page: view
        vm: view.vm
        screen: screen
    }
}
