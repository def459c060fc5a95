import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The full-size viewer of the backup photo gallery: the shown file on black (a video's still
// with a play button, or the video itself while it plays), its position, close and previous /
// next buttons; beside it a panel with the file's origin, capture date, map, camera facts,
// every metadata property, play / stop for videos and the download. ← and → move, Escape
// closes; nothing wraps around at the ends.
Rectangle {
    id: viewer

    required property DeviceModel vm
    required property var photos
    property int startIndex: 0
    signal close()
    // The user asked to save the shown file (its record); the owner asks for the folder.
    signal downloadRequested(var photo)

    readonly property var item: viewerState.item
    readonly property bool hasItem: item !== null && item !== undefined

    color: "black"
    implicitWidth: 1000
    implicitHeight: 660
    focus: true

    PhotoGalleryViewerModel {
        id: viewerState
        objectName: "viewerState"
        vm: viewer.vm
        photos: viewer.photos
        index: viewer.startIndex
    }

    function closeViewer() {
        viewerState.stopPlayer()
        viewer.close()
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Left) {
            viewerState.step(-1)
            event.accepted = true
        } else if (event.key === Qt.Key_Right) {
            viewerState.step(1)
            event.accepted = true
        } else if (event.key === Qt.Key_Escape) {
            viewer.closeViewer()
            event.accepted = true
        }
    }
    Component.onCompleted: forceActiveFocus()

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The picture side.
        Item {
            id: mainArea
            objectName: "viewerMain"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            BackupVideoPlayer {
                id: player
                objectName: "viewerPlayer"
                anchors.fill: parent
                anchors.margins: 8
                visible: viewerState.playing
                source: viewerState.playerSource
                MouseArea {
                    anchors.fill: parent
                    onClicked: player.togglePause()
                }
                // A video the decoder can't play says why, in place of its frames.
                Text {
                    objectName: "playerFailure"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 420)
                    visible: player.failed
                    text: "Can't be played: " + player.failure + "."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font: Theme.font(Appearance.Callout)
                    color: Qt.rgba(1, 1, 1, 0.75)
                }
                // The transport: play / pause and how far it has got.
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 60
                    height: 30
                    radius: 15
                    color: Qt.rgba(0, 0, 0, 0.55)
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 14
                        spacing: 10
                        AbstractButton {
                            objectName: "playerPause"
                            implicitWidth: 20
                            implicitHeight: 20
                            onClicked: player.togglePause()
                            contentItem: Symbol {
                                name: player.paused ? "play.fill" : "pause.fill"
                                size: 16
                                color: "white"
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            height: 4
                            radius: 2
                            color: Qt.rgba(1, 1, 1, 0.25)
                            Rectangle {
                                width: player.duration > 0 ? parent.width * Math.min(1, player.position / player.duration) : 0
                                height: parent.height
                                radius: 2
                                color: "white"
                            }
                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -8
                                onClicked: mouse => {
                                    if (player.duration > 0)
                                        player.seek(player.duration * Math.max(0, Math.min(1, (mouse.x - 8) / (width - 16))))
                                }
                            }
                        }
                    }
                }
            }
            Spinner {
                objectName: "viewerSpinner"
                anchors.centerIn: parent
                width: 36
                height: 36
                // Also while the player decodes its way to its first frame (a start, or a seek far
                // past a key frame).
                visible: viewerState.playing ? player.waiting : viewerState.details.imageSize.width <= 0 && !viewerState.details.imageDone
                running: visible
                palette.dark: "white"
            }
            // A picture that can't be made costs nothing more: why, and no spinner.
            Text {
                objectName: "viewerFailure"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: !viewerState.playing && viewerState.details.imageDone && viewerState.details.imageSize.width <= 0
                text: viewerState.details.imageFailure
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: Theme.font(Appearance.Callout)
                color: Qt.rgba(1, 1, 1, 0.75)
            }
            BackupPicture {
                id: picture
                objectName: "viewerPicture"
                anchors.fill: parent
                anchors.margins: 14
                visible: !viewerState.playing && hasImage
                image: viewerState.details.image
            }
            AbstractButton {
                objectName: "playOverlay"
                anchors.centerIn: parent
                visible: picture.visible && viewerState.isVideo
                implicitWidth: 72
                implicitHeight: 72
                onClicked: viewerState.playVideo()
                contentItem: Item {
                    Rectangle {
                        anchors.centerIn: parent
                        width: 66
                        height: 66
                        radius: 33
                        color: Qt.rgba(0, 0, 0, 0.33)
                    }
                    Symbol {
                        anchors.centerIn: parent
                        name: "play.circle.fill"
                        size: 64
                        color: Qt.rgba(1, 1, 1, 0.9)
                    }
                }
            }

            // Top bar: the counter and the close button.
            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 14
                Rectangle {
                    radius: height / 2
                    color: Qt.rgba(0, 0, 0, 0.45)
                    implicitWidth: counter.implicitWidth + 20
                    implicitHeight: counter.implicitHeight + 10
                    Text {
                        id: counter
                        textFormat: Text.PlainText
                        objectName: "viewerCounter"
                        anchors.centerIn: parent
                        text: viewerState.counterText
                        font: Theme.font(Appearance.Caption, Font.Normal, Appearance.Monospaced)
                        color: Qt.rgba(1, 1, 1, 0.85)
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                AbstractButton {
                    objectName: "viewerClose"
                    implicitWidth: 30
                    implicitHeight: 30
                    onClicked: viewer.closeViewer()
                    Accessible.name: "Close"
                    contentItem: Symbol {
                        name: "xmark.circle.fill"
                        size: 26
                        color: Qt.rgba(1, 1, 1, 0.85)
                    }
                }
            }
            // Bottom bar: previous and next.
            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.bottomMargin: 18
                NavButton {
                    objectName: "viewerPrevious"
                    symbol: "chevron.left.circle.fill"
                    enabled: viewerState.index > 0
                    onClicked: viewerState.step(-1)
                }
                Item {
                    Layout.fillWidth: true
                }
                NavButton {
                    objectName: "viewerNext"
                    symbol: "chevron.right.circle.fill"
                    enabled: viewerState.index < viewerState.count - 1
                    onClicked: viewerState.step(1)
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Qt.rgba(1, 1, 1, 0.15)
        }

        // The information panel.
        Rectangle {
            objectName: "viewerPanel"
            Layout.preferredWidth: 340
            Layout.fillHeight: true
            color: "#1c1d24"

            ScrollView {
                id: panelScroll
                anchors.fill: parent
                contentWidth: availableWidth
                clip: true
                ScrollBar.vertical.policy: ScrollBar.AlwaysOn

                ColumnLayout {
                    x: 16
                    y: 16
                    width: panelScroll.availableWidth - 32
                    spacing: 14

                    TextEdit {
                        objectName: "viewerTitle"
                        text: viewer.hasItem ? viewer.item.name : "…"
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font: Theme.font(Appearance.Headline)
                        color: Theme.textPrimary
                        Layout.fillWidth: true
                        Layout.maximumHeight: Math.ceil(font.pixelSize * 2.6)
                        clip: true
                    }
                    ColumnLayout {
                        objectName: "viewerOrigin"
                        visible: viewer.hasItem
                        spacing: 4
                        Layout.fillWidth: true
                        Repeater {
                            model: viewer.hasItem ? [
                                ["App", viewer.item.app], ["Domain", viewer.item.domain],
                                ["Folder", viewer.item.folder], ["Taken", viewerState.details.takenText],
                                ["On device", viewerState.details.dateText(viewer.item.created)],
                                ["Modified", viewerState.details.dateText(viewer.item.modified)]
                            ] : []
                            delegate: BackupInfoRow {
                                required property var modelData
                                key: modelData[0]
                                value: modelData[1]
                                keyWidth: 90 * Theme.fontScale
                                Layout.fillWidth: true
                            }
                        }
                    }
                    Loader {
                        objectName: "viewerMapLoader"
                        active: viewerState.details.hasMeta && viewerState.details.hasLocation
                        visible: active
                        Layout.fillWidth: true
                        Layout.preferredHeight: active ? 150 : 0
                        sourceComponent: BackupPhotoMap {
                            objectName: "viewerMap"
                            latitude: viewerState.details.latitude
                            longitude: viewerState.details.longitude
                            title: viewer.hasItem ? viewer.item.name : "Photo"
                            showsZoomButtons: false
                        }
                    }
                    TextEdit {
                        objectName: "viewerCoordinate"
                        visible: viewerState.details.hasMeta && viewerState.details.hasLocation
                        text: viewerState.details.coordinateText
                        readOnly: true
                        selectByMouse: true
                        font: Theme.font(Appearance.Caption2, Font.Normal, Appearance.Monospaced)
                        color: Theme.textPrimary
                    }
                    RowLayout {
                        objectName: "viewerNoLocation"
                        visible: viewerState.details.hasMeta && !viewerState.details.hasLocation
                        spacing: 6
                        Symbol {
                            name: "location.slash"
                            size: Theme.font(Appearance.Caption).pixelSize + 1
                            color: Theme.textSecondary
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "No GPS location"
                            font: Theme.font(Appearance.Caption)
                            color: Theme.textSecondary
                        }
                    }
                    ColumnLayout {
                        objectName: "viewerCamera"
                        visible: viewerState.details.hasMeta
                        spacing: 4
                        Layout.fillWidth: true
                        Repeater {
                            model: viewerState.details.hasMeta ? [
                                ["Dimensions", viewerState.details.dimensions], ["Camera", viewerState.details.camera],
                                ["Lens", viewerState.details.lens], ["Settings", viewerState.details.settings]
                            ] : []
                            delegate: BackupInfoRow {
                                required property var modelData
                                key: modelData[0]
                                value: modelData[1]
                                keyWidth: 90 * Theme.fontScale
                                Layout.fillWidth: true
                            }
                        }
                    }
                    // Every property, a page at a time: the column lays out every row it is
                    // given, and a file may carry a hundred thousand.
                    Text {
                        objectName: "viewerMetadataFailure"
                        visible: viewerState.details.metadataFailure.length > 0
                        text: viewerState.details.metadataFailure
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.font(Appearance.Caption)
                        color: Theme.textSecondary
                        Layout.fillWidth: true
                    }
                    ColumnLayout {
                        spacing: 3
                        Layout.fillWidth: true
                        Repeater {
                            objectName: "viewerRows"
                            model: viewerState.details.rows
                            delegate: MetadataEntry {
                                keyWidth: 110 * Theme.fontScale
                                Layout.fillWidth: true
                            }
                        }
                    }
                    GlassButton {
                        objectName: "viewerMoreRows"
                        visible: viewerState.details.rows.hiddenCount > 0
                        text: "Show more (" + viewerState.details.rows.hiddenCount + " not shown)"
                        symbol: "chevron.down"
                        small: true
                        Layout.fillWidth: true
                        onClicked: viewerState.details.rows.showMore()
                    }
                    GlassButton {
                        // A play that failed has nothing to stop: the button offers to play again
                        // (from a fresh copy), while the player says why it failed.
                        readonly property bool stops: viewerState.playing && !player.failed
                        objectName: "viewerPlay"
                        visible: viewer.hasItem && viewerState.isVideo
                        text: stops ? "Stop" : "Play video"
                        symbol: stops ? "stop.fill" : "play.fill"
                        prominent: true
                        tint: Qt.rgba(1.0, 0.45, 0.68, 1)
                        Layout.fillWidth: true
                        onClicked: stops || !viewerState.playing ? viewerState.togglePlayback() : viewerState.playVideo()
                    }
                    GlassButton {
                        objectName: "viewerDownload"
                        visible: viewer.hasItem
                        enabled: viewer.hasItem && viewer.item.name.length > 0
                        text: viewerState.isVideo ? "Download this video" : "Download this photo"
                        symbol: "square.and.arrow.down"
                        Layout.fillWidth: true
                        onClicked: viewer.downloadRequested(viewerState.photoAt(viewerState.index))
                    }
                    Item {
                        Layout.preferredHeight: 4
                    }
                }
            }
        }
    }

    component NavButton: AbstractButton {
        property string symbol
        implicitWidth: 40
        implicitHeight: 40
        focusPolicy: Qt.NoFocus
        contentItem: Symbol {
            name: parent.symbol
            size: 36
            color: Qt.rgba(1, 1, 1, parent.enabled ? 0.85 : 0.25)
        }
    }
}
