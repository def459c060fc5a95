import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// "Picture info" for one file: its thumbnail and camera summary first, the GPS note with a
// link to the web map, then every metadata property it holds, by section. Reads only.
Item {
    id: sheet
    required property string path
    signal done

    implicitWidth: 620
    implicitHeight: 640

    PictureMetadata {
        id: info
        objectName: "pictureMetadata"
        path: sheet.path
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Symbol {
                name: "info.circle"
                size: Theme.font(Appearance.Title3).pixelSize
                color: Theme.textPrimary
            }
            Text {
                textFormat: Text.PlainText
                text: "Picture info"
                color: Theme.textPrimary
                font: Theme.font(Appearance.Title3, Font.DemiBold)
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "copyAllButton"
                text: "Copy all"
                symbol: "doc.on.doc"
                small: true
                onClicked: info.copyAll()
            }
            GlassButton {
                objectName: "metadataDone"
                text: "Done"
                onClicked: sheet.done()
            }
        }

        Item {
            visible: !info.hasSummary
            Layout.fillWidth: true
            Layout.fillHeight: true
            Spinner {
                objectName: "metadataSpinner"
                anchors.centerIn: parent
                running: parent.visible
                width: 28
                height: 28
            }
        }

        RowLayout {
            objectName: "summaryRow"
            visible: info.hasSummary
            spacing: 14
            Layout.fillWidth: true
            ThumbView {
                path: sheet.path
                radius: 10
                Layout.preferredWidth: 130
                Layout.preferredHeight: 130
                Layout.alignment: Qt.AlignTop
            }
            MetadataGrid {
                objectName: "summaryGrid"
                rows: info.summaryRows
                spacing: 4
                font: Theme.font(Appearance.Caption)
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
            }
        }

        RowLayout {
            objectName: "gpsRow"
            visible: info.hasSummary && info.hasLocation
            spacing: 10
            Layout.fillWidth: true
            Symbol {
                name: "mappin.and.ellipse"
                size: Theme.font(Appearance.Caption).pixelSize + 2
                color: Theme.systemOrange
            }
            Text {
                textFormat: Text.PlainText
                text: "Carries GPS location"
                color: Theme.systemOrange
                font: Theme.font(Appearance.Caption)
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            GlassButton {
                objectName: "showOnMapButton"
                text: "Show on map"
                symbol: "map"
                small: true
                onClicked: info.showOnMap()
            }
        }

        Rectangle {
            visible: info.hasSummary
            color: Qt.rgba(1, 1, 1, 0.12)
            Layout.fillWidth: true
            Layout.preferredHeight: 1
        }

        Text {
            textFormat: Text.PlainText
            objectName: "readingFull"
            visible: info.hasSummary && !info.hasSections
            text: "Reading full metadata…"
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
        }

        Text {
            textFormat: Text.PlainText
            objectName: "metadataFailure"
            visible: info.failure.length > 0
            text: info.failure
            color: Theme.textSecondary
            font: Theme.font(Appearance.Caption)
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        // One lazy list of section titles and rows, made off the GUI thread: a file can carry
        // a hundred thousand properties, of which only those in view are laid out.
        ListView {
            id: listing
            objectName: "metadataList"
            visible: info.hasSummary && info.hasSections
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
            }
            readonly property font rowFont: Theme.font(Appearance.Caption2)
            // Sized by the longest keys (by characters), not by measuring every one.
            readonly property real keyWidth: {
                let widest = 0
                for (const key of info.rows.widestKeys)
                    widest = Math.max(widest, keyMetrics.advanceWidth(key))
                return Math.min(Math.ceil(widest), width * 0.45)
            }
            FontMetrics {
                id: keyMetrics
                font: listing.rowFont
            }
            model: info.rows
            delegate: Item {
                id: entry
                required property bool isTitle
                required property string title
                required property string key
                required property string value
                required property bool gap
                width: listing.width - 14
                implicitHeight: (isTitle ? titleText.implicitHeight + 4 + (gap ? 14 : 0)
                                         : Math.max(keyText.implicitHeight, valueText.implicitHeight) + 3)
                Text {
                    id: titleText
                    objectName: "sectionTitle"
                    visible: entry.isTitle
                    y: entry.gap ? 14 : 0
                    width: parent.width
                    text: Appearance.shownText(entry.title).toUpperCase()
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font: Theme.font(Appearance.Caption2, Font.Bold)
                    elide: Text.ElideRight
                }
                Text {
                    id: keyText
                    objectName: "metadataKey"
                    visible: !entry.isTitle
                    width: listing.keyWidth
                    text: Appearance.shownText(entry.key)
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideLeft
                    color: Theme.textSecondary
                    font: listing.rowFont
                }
                TextEdit {
                    id: valueText
                    objectName: "metadataValue"
                    visible: !entry.isTitle
                    x: listing.keyWidth + 12
                    width: Math.max(0, entry.width - x)
                    text: Appearance.shownBody(entry.value)
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Theme.textPrimary
                    selectionColor: Theme.alpha(Theme.accent, 0.5)
                    font: listing.rowFont
                }
            }
        }
    }
}
