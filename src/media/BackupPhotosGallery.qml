import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The photos and videos the device model gathered from an open backup, as a grid of
// thumbnails in pages of 200: filtered by kind, small app-icon images hidden until asked
// for, each opened full-size in the viewer or in its information sheet, and one or all saved
// into a folder the user picks. It scrolls with the page that holds it; tiles read their
// pictures only once they come near the visible part of that page.
Card {
    id: gallery

    required property DeviceModel vm
    // The information sheet's record while it is up ({id, data, name, app, ...})
    property var preview: null
    // The viewer's opening ({id, index}) while it is up
    property var galleryStart: null
    readonly property alias model: lists

    readonly property int tileSize: 96
    readonly property int tileSpacing: 8
    readonly property int columns: Math.max(1, Math.floor((grid.width + tileSpacing) / (tileSize + tileSpacing)))
    readonly property real cellWidth: columns > 0 ? (grid.width - (columns - 1) * tileSpacing) / columns : tileSize

    // The page that scrolls this card, found once; without one every tile counts as shown.
    property Flickable scroller: null
    // The rows of tiles near the visible part of the scroller (a screen's height around it).
    readonly property var shownRows: {
        if (!scroller || !grid.visible)
            return [0, 1e9]
        scroller.contentY
        scroller.height
        scroller.contentHeight
        gallery.height
        const top = grid.mapToItem(scroller.contentItem, 0, 0).y - scroller.contentY
        const rowHeight = tileSize + tileSpacing
        const margin = scroller.height
        return [Math.floor((-top - margin) / rowHeight), Math.ceil((scroller.height - top + margin) / rowHeight)]
    }

    function openViewer(position) {
        galleryStart = { "id": Qt.md5(String(Date.now()) + Math.random()), "index": position }
    }
    function downloadAll() {
        lists.prepareSaveAll()
        folderDialog.open()
    }
    function downloadOne(position) {
        lists.prepareSaveOne(position)
        folderDialog.open()
    }

    padding: 16
    spacing: 10

    // The sheets follow their records.
    onPreviewChanged: preview !== null ? previewSheet.open() : previewSheet.close()
    onGalleryStartChanged: galleryStart !== null ? viewerSheet.open() : viewerSheet.close()

    BackupPhotosGalleryModel {
        id: lists
        objectName: "galleryModel"
        vm: gallery.vm
        onPreviewReady: item => gallery.preview = item
    }

    Component.onCompleted: {
        let p = gallery.parent
        while (p && !(p.contentY !== undefined && p.contentItem !== undefined && p.flicking !== undefined))
            p = p.parent
        scroller = p ? p : null
    }

    // 1. Header: the title, and its buttons beside it while they leave it its one line, else
    // below it, so the title never has to break into a narrow column beside them.
    Flow {
        width: parent.width
        spacing: 8
        RowLayout {
            id: titleRow
            readonly property bool buttonsBeside: implicitWidth + galleryButtons.implicitWidth + 8 <= parent.width
            width: buttonsBeside ? parent.width - galleryButtons.implicitWidth - 8 : parent.width
            spacing: 8
            Symbol {
                name: "photo.on.rectangle.angled"
                size: Theme.font(Appearance.Headline).pixelSize + 2
                color: Theme.textPrimary
            }
            Text {
                objectName: "galleryTitle"
                text: Appearance.shownBody(gallery.vm.photosTitle) + " · " + lists.mediaCount
                textFormat: Text.PlainText
                font: Theme.font(Appearance.Headline)
                color: Theme.textPrimary
                // An app's name grown from outside text still stops at three lines, and the
                // whole title is in its tooltip.
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 3
                Layout.fillWidth: true
                ToolTip.visible: truncated && titleHover.hovered
                ToolTip.text: text
                HoverHandler {
                    id: titleHover
                }
            }
            Spinner {
                objectName: "galleryHeaderSpinner"
                visible: gallery.vm.isLoadingPhotos
                running: visible
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }
        }
        Row {
            id: galleryButtons
            spacing: 8
            GlassButton {
                objectName: "iconsButton"
                visible: lists.iconCount > 0
                small: true
                symbol: "app.dashed"
                text: lists.showIcons ? "Hide icons" : "Load icons (" + lists.iconCount + ")"
                onClicked: lists.showIcons = !lists.showIcons
            }
            GlassButton {
                objectName: "downloadAll"
                small: true
                prominent: true
                symbol: "square.and.arrow.down"
                text: "Download all"
                enabled: lists.shownCount > 0 && !gallery.vm.isWorking
                onClicked: gallery.downloadAll()
            }
        }
    }

    // 2. The kind filter, only when there are videos.
    SegmentedPicker {
        objectName: "galleryPicker"
        visible: lists.videoCount > 0
        options: ["All " + lists.mediaCount, "Photos " + lists.photoCount, "Videos " + lists.videoCount]
        currentIndex: lists.cat === BackupPhotosGalleryModel.Photos ? 1 : lists.cat === BackupPhotosGalleryModel.Videos ? 2 : 0
        onActivated: index => lists.cat = [BackupPhotosGalleryModel.All, BackupPhotosGalleryModel.Photos, BackupPhotosGalleryModel.Videos][index]
    }

    // 3.1 Loading.
    RowLayout {
        objectName: "galleryLoading"
        visible: gallery.vm.isLoadingPhotos
        width: parent.width
        height: Math.max(80, implicitHeight)
        spacing: 8
        Item {
            Layout.fillWidth: true
        }
        Spinner {
            running: parent.visible
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
        }
        Text {
            textFormat: Text.PlainText
            text: "Loading " + Appearance.shownText(gallery.vm.photosTitle).toLowerCase() + "…"
            font: Theme.font(Appearance.Body)
            color: Theme.textSecondary
        }
        Item {
            Layout.fillWidth: true
        }
    }

    // 3.2 Nothing to show.
    Column {
        objectName: "galleryEmpty"
        visible: !gallery.vm.isLoadingPhotos && lists.shownCount === 0
        width: parent.width
        height: Math.max(90, implicitHeight)
        spacing: 4
        topPadding: Math.max(0, (90 - emptySymbol.height - 4 - emptyText.implicitHeight) / 2)
        Symbol {
            id: emptySymbol
            anchors.horizontalCenter: parent.horizontalCenter
            name: "photo.badge.exclamationmark"
            size: Theme.font(Appearance.Title).pixelSize
            color: Theme.textSecondary
        }
        Text {
            id: emptyText
            textFormat: Text.PlainText
            objectName: "galleryEmptyText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: lists.iconCount > 0 ? "Only app icons here (" + lists.iconCount + ")."
                : "No " + (lists.cat === BackupPhotosGalleryModel.Videos ? "videos" : "images") + " found here."
            font: Theme.font(Appearance.Body)
            color: Theme.textSecondary
        }
    }

    // 3.3 The grid.
    Text {
        textFormat: Text.PlainText
        objectName: "galleryHint"
        visible: grid.visible
        width: parent.width
        wrapMode: Text.Wrap
        text: lists.videoCount > 0
            ? "Videos show a poster frame with a play badge. Tap any item to open it full-size, then use ← and → to move between them."
            : "Tap any photo to open it full-size, then use ← and → to move between photos. Metadata shows on the right."
        font: Theme.font(Appearance.Caption)
        color: Theme.textSecondary
    }
    Item {
        id: grid
        objectName: "galleryGrid"
        visible: !gallery.vm.isLoadingPhotos && lists.shownCount > 0
        width: parent.width
        height: visible ? Math.ceil(tiles.count / gallery.columns) * (gallery.tileSize + gallery.tileSpacing) - gallery.tileSpacing : 0

        Repeater {
            id: tiles
            model: lists
            delegate: Item {
                id: cell
                required property int index
                required property var photo
                required property string photoId
                required property bool isVideo
                readonly property int row: Math.floor(index / gallery.columns)
                readonly property bool near: row >= gallery.shownRows[0] && row <= gallery.shownRows[1]
                // Once near, a tile keeps its picture.
                property bool started: false
                onNearChanged: if (near) started = true
                Component.onCompleted: if (near) started = true

                objectName: "tile:" + photoId
                // From the keyboard: Tab reaches the tile, Return or Space opens it, the Menu
                // key or Shift+F10 opens its menu under it.
                activeFocusOnTab: true
                onActiveFocusChanged: if (activeFocus) Theme.reveal(cell)
                Keys.onPressed: event => {
                    Theme.openMenuOnContextKey(event, () => tileMenu.popupFor(cell.index, cell.isVideo, cell))
                    Theme.pressOnActivationKey(event, () => gallery.openViewer(cell.index))
                }
                x: (index % gallery.columns) * (gallery.cellWidth + gallery.tileSpacing) + (gallery.cellWidth - gallery.tileSize) / 2
                y: row * (gallery.tileSize + gallery.tileSpacing)
                width: gallery.tileSize
                height: gallery.tileSize

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: Theme.quaternaryFill
                    visible: !cell.started
                }
                Loader {
                    anchors.fill: parent
                    active: cell.started
                    sourceComponent: BackupThumb {
                        vm: gallery.vm
                        photo: cell.photo
                        onFailed: id => lists.markFailed(id)
                    }
                }
                FocusRing {
                    shown: cell.activeFocus
                    cornerRadius: 8
                }
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    cursorShape: Qt.PointingHandCursor
                    onClicked: mouse => {
                        if (mouse.button === Qt.RightButton)
                            tileMenu.popupFor(cell.index, cell.isVideo)
                        else
                            gallery.openViewer(cell.index)
                    }
                }
            }
        }
    }
    GlassButton {
        objectName: "loadMore"
        visible: grid.visible && lists.remaining > 0
        enabled: !lists.loadingMore
        width: parent.width
        topInset: 4
        topPadding: 11
        contentItem: RowLayout {
            spacing: 8
            Item {
                Layout.fillWidth: true
            }
            Spinner {
                visible: lists.loadingMore
                running: visible
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
            }
            Text {
                textFormat: Text.PlainText
                text: lists.loadingMore ? "Loading…" : "Load 200 more · " + lists.remaining + " remaining"
                font: Theme.sizedFont(13, Font.Medium)
                color: Theme.textPrimary
            }
            Item {
                Layout.fillWidth: true
            }
        }
        onClicked: lists.loadMore()
    }

    KitMenu {
        id: tileMenu
        property int position: -1
        property bool video: false
        // under: the tile the keyboard opened it for; the pointer's place when none.
        function popupFor(position, video, under) {
            tileMenu.position = position
            tileMenu.video = video
            if (under)
                popupUnder(under)
            else
                popup()
        }
        MenuItem {
            objectName: "menuOpen"
            text: tileMenu.video ? "Play / open full-size" : "Open full-size"
            onTriggered: gallery.openViewer(tileMenu.position)
        }
        MenuItem {
            objectName: "menuInfo"
            text: "Info: app, folder, dates, GPS"
            onTriggered: lists.requestInfo(tileMenu.position)
        }
        MenuItem {
            objectName: "menuDownload"
            text: tileMenu.video ? "Download this video" : "Download this photo"
            onTriggered: gallery.downloadOne(tileMenu.position)
        }
    }

    FileChooser {
        id: folderDialog
        objectName: "galleryFolderDialog"
        mode: FileChooser.Folder
        title: "Choose where to save the photos."
        acceptLabel: "Save here"
        currentFolder: lists.picturesFolder()
        onAccepted: lists.saveChosen(chosenUrl)
        onRejected: lists.cancelSave()
    }

    // The information sheet.
    Popup {
        id: previewSheet
        objectName: "galleryPreviewSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        padding: 0
        focus: true
        width: Math.min(640, (parent ? parent.width : 680) - 40)
        height: Math.min(740, (parent ? parent.height : 760) - 20)
        closePolicy: Popup.CloseOnEscape
        onClosed: if (gallery.preview !== null) gallery.preview = null
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.45)
        }
        background: Rectangle {
            radius: Theme.cardRadius
            color: Qt.rgba(0.1, 0.1, 0.14, 0.98)
            border.width: Theme.hairline
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        contentItem: Loader {
            active: previewSheet.visible
            sourceComponent: BackupPhotoPreview {
                item: gallery.preview
                onClose: gallery.preview = null
            }
        }
    }

    // The full-size viewer.
    Popup {
        id: viewerSheet
        objectName: "galleryViewerSheet"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        dim: true
        padding: 0
        width: (parent ? parent.width : 1000) - 24
        height: (parent ? parent.height : 660) - 24
        closePolicy: Popup.NoAutoClose
        onClosed: if (gallery.galleryStart !== null) gallery.galleryStart = null
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.6)
        }
        background: Rectangle {
            color: "black"
            radius: 10
        }
        contentItem: Loader {
            id: viewerLoader
            active: viewerSheet.visible
            focus: true
            sourceComponent: PhotoGalleryViewer {
                vm: gallery.vm
                photos: lists.shownPhotos()
                startIndex: gallery.galleryStart ? gallery.galleryStart.index : 0
                onClose: gallery.galleryStart = null
                onDownloadRequested: photo => gallery.downloadFromViewer(photo)
            }
        }
    }
    function downloadFromViewer(photo) {
        lists.prepareSavePhoto(photo)
        folderDialog.open()
    }
}
