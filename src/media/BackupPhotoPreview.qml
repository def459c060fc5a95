import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The information sheet of one file out of a phone backup: its name and "Done", the picture,
// where it lives in the backup, where it was taken (with the map), the camera facts and every
// metadata property, by section. item is {id, data, name} and, from the gallery, app,
// domain, folder, created and modified; close() asks the presenter to clear it.
Item {
    id: sheet

    property var item: null
    signal close()

    readonly property bool hasData: carriesData(item)
    readonly property bool hasSource: !!item && item.app !== undefined && item.app !== null
    readonly property color pink: Qt.rgba(1.0, 0.45, 0.68, 1)
    readonly property color green: Qt.rgba(0.35, 0.82, 0.55, 1)

    // Its own size, unless the window is smaller (a presenter that doesn't size the sheet).
    implicitWidth: Math.min(640, Window.width > 0 ? Window.width - 40 : 640)
    implicitHeight: Math.min(740, Window.height > 0 ? Window.height - 40 : 740)

    BackupPhotoDetails {
        id: details
        objectName: "previewDetails"
    }
    function carriesData(record) {
        return !!record && !!record.data && record.data.byteLength > 0
    }
    // Each record is read once; a new record (a new id) starts over. The record itself is
    // tested here: hasData may not have caught up with it yet.
    onItemChanged: {
        if (carriesData(item))
            details.load(item.data, item.name, 1200, true)
        else
            details.clear()
    }
    Component.onCompleted: {
        if (carriesData(item))
            details.load(item.data, item.name, 1200, true)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            Text {
                objectName: "previewTitle"
                text: sheet.item ? Appearance.shownText(sheet.item.name) : ""
                textFormat: Text.PlainText
                font: Theme.font(Appearance.Headline)
                color: Theme.textPrimary
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "previewDone"
                text: "Done"
                onClicked: sheet.close()
            }
        }

        ScrollView {
            id: scroll
            objectName: "previewScroll"
            clip: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                width: scroll.availableWidth - 12
                spacing: 14

                // 1. The picture, or its placeholder while it is made.
                BackupPicture {
                    objectName: "previewPicture"
                    visible: details.imageSize.width > 0
                    image: details.image
                    Layout.fillWidth: true
                    Layout.preferredHeight: visible ? Math.min(280, width * details.imageSize.height / Math.max(1, details.imageSize.width)) : 0
                }
                Rectangle {
                    objectName: "previewPlaceholder"
                    visible: details.imageSize.width <= 0 && sheet.hasData
                    radius: 10
                    color: Theme.quaternaryFill
                    Layout.fillWidth: true
                    Layout.preferredHeight: 200
                    Spinner {
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        visible: !details.imageDone
                        running: parent.visible && visible
                    }
                    // A picture that can't be made costs nothing more: why, and no spinner.
                    Text {
                        objectName: "previewFailure"
                        anchors.centerIn: parent
                        width: parent.width - 32
                        visible: details.imageDone
                        text: details.imageFailure
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font: Theme.font(Appearance.Callout)
                        color: Theme.textSecondary
                    }
                }

                // 2. Where the file lives in the backup.
                Rectangle {
                    objectName: "sourceCard"
                    visible: sheet.hasSource
                    radius: 12
                    color: Theme.alpha(sheet.pink, 0.1)
                    Layout.fillWidth: true
                    implicitHeight: sourceColumn.implicitHeight + 20
                    ColumnLayout {
                        id: sourceColumn
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 6
                        HeadLabel {
                            text: "Source"
                            symbol: "app.badge"
                        }
                        Repeater {
                            model: sheet.hasSource ? [
                                ["App", sheet.item.app], ["Domain", sheet.item.domain],
                                ["Folder", sheet.item.folder], ["File name", sheet.item.name],
                                ["Taken", details.takenText],
                                ["On device", details.dateText(sheet.item.created)],
                                ["Modified", details.dateText(sheet.item.modified)]
                            ] : []
                            delegate: BackupInfoRow {
                                required property var modelData
                                key: Appearance.shownText(modelData[0])
                                value: Appearance.shownBody(modelData[1])
                                keyWidth: 110 * Theme.fontScale
                                Layout.fillWidth: true
                            }
                        }
                    }
                }

                // 3. Where it was taken.
                Rectangle {
                    objectName: "locationCard"
                    visible: details.hasMeta && details.hasLocation
                    radius: 12
                    color: Theme.alpha(sheet.green, 0.1)
                    Layout.fillWidth: true
                    implicitHeight: locationColumn.implicitHeight + 20
                    ColumnLayout {
                        id: locationColumn
                        x: 10
                        y: 10
                        width: parent.width - 20
                        spacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            HeadLabel {
                                text: "Location"
                                symbol: "mappin.and.ellipse"
                                Layout.fillWidth: true
                            }
                            GlassButton {
                                objectName: "openInMaps"
                                text: "Open in Maps"
                                symbol: "map"
                                small: true
                                onClicked: details.openInMaps()
                            }
                        }
                        Loader {
                            active: details.hasLocation
                            Layout.fillWidth: true
                            Layout.preferredHeight: 240
                            sourceComponent: BackupPhotoMap {
                                objectName: "previewMap"
                                latitude: details.latitude
                                longitude: details.longitude
                                title: sheet.item ? sheet.item.name : "Photo"
                                span: 0.008
                                radius: 12
                            }
                        }
                        RowLayout {
                            spacing: 14
                            Layout.fillWidth: true
                            TextEdit {
                                objectName: "coordinateText"
                                text: details.coordinateText
                                readOnly: true
                                selectByMouse: true
                                font: Theme.font(Appearance.Caption, Font.Normal, Appearance.Monospaced)
                                color: Theme.textPrimary
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "altitudeText"
                                visible: text.length > 0
                                text: details.altitudeText
                                font: Theme.font(Appearance.Caption)
                                color: Theme.textSecondary
                            }
                        }
                    }
                }
                HeadLabel {
                    objectName: "noLocation"
                    visible: details.hasMeta && !details.hasLocation
                    text: "No GPS location in this photo."
                    symbol: "location.slash"
                    font: Theme.font(Appearance.Callout)
                    color: Theme.textSecondary
                }

                // 4. The camera facts.
                ColumnLayout {
                    objectName: "cameraGrid"
                    visible: details.hasMeta
                    spacing: 4
                    Layout.fillWidth: true
                    Repeater {
                        model: details.hasMeta ? [
                            ["Dimensions", details.dimensions], ["Taken", details.dateTaken],
                            ["Camera", details.camera], ["Lens", details.lens],
                            ["Settings", details.settings]
                        ] : []
                        delegate: BackupInfoRow {
                            required property var modelData
                            key: modelData[0]
                            value: modelData[1]
                            keyWidth: 110 * Theme.fontScale
                            Layout.fillWidth: true
                        }
                    }
                }

                // 5. Every property, by section, a page at a time: the column lays out every
                // row it is given, and a file may carry a hundred thousand.
                Text {
                    objectName: "previewMetadataFailure"
                    visible: details.metadataFailure.length > 0
                    text: details.metadataFailure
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
                        objectName: "previewRows"
                        model: details.rows
                        delegate: MetadataEntry {
                            keyWidth: 110 * Theme.fontScale
                            Layout.fillWidth: true
                        }
                    }
                }
                GlassButton {
                    objectName: "previewMoreRows"
                    visible: details.rows.hiddenCount > 0
                    text: "Show more (" + details.rows.hiddenCount + " not shown)"
                    symbol: "chevron.down"
                    small: true
                    onClicked: details.rows.showMore()
                }
            }
        }
    }

    // A headline label with its symbol.
    component HeadLabel: RowLayout {
        property alias text: labelText.text
        property string symbol
        property font font: Theme.font(Appearance.Headline)
        property color color: Theme.textPrimary
        spacing: 6
        Symbol {
            name: parent.symbol
            size: parent.font.pixelSize + 1
            color: parent.color
        }
        Text {
            id: labelText
            textFormat: Text.PlainText
            font: parent.font
            color: parent.color
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
    }
}
