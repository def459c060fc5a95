import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The selected file: a header with its name, size and path and a Delete button, then its
// text, picture or database tables, or an empty state saying why there is nothing to show.
Item {
    id: pane

    required property InspectorModel vm

    signal deleteRequested()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "previewHeader"
            visible: pane.vm.hasSelected
            Layout.fillWidth: true
            Layout.margins: 10
            Column {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    objectName: "previewName"
                    width: parent.width
                    text: pane.vm.selected.shownName
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Body, Font.DemiBold)
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "previewDetail"
                    width: parent.width
                    text: Appearance.formatBytes(pane.vm.selected.bytes) + "  ·  " + pane.vm.selected.shownPath
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    elide: Text.ElideMiddle
                }
            }
            GlassButton {
                objectName: "deleteButton"
                text: "Delete"
                symbol: "trash"
                destructive: true
                onClicked: pane.deleteRequested()
            }
        }
        Rectangle {
            visible: pane.vm.hasSelected
            Layout.fillWidth: true
            implicitHeight: Theme.hairline
            color: Qt.rgba(1, 1, 1, 0.12)
        }

        Loader {
            objectName: "previewContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: {
                switch (pane.vm.previewKind) {
                case InspectorModel.Text: return textPreview
                case InspectorModel.Image: return imagePreview
                case InspectorModel.Database: return databasePreview
                case InspectorModel.Unsupported: return unsupportedPreview
                default: return nothingSelected
                }
            }
        }
    }

    Component {
        id: textPreview
        ScrollView {
            objectName: "textPreview"
            clip: true
            contentWidth: availableWidth
            TextEdit {
                objectName: "previewText"
                width: parent.width
                padding: 10
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.WrapAnywhere
                text: pane.vm.shownPreviewText
                color: Theme.textPrimary
                selectionColor: Theme.alpha(Theme.accent, 0.45)
                selectedTextColor: Theme.textPrimary
                font: Theme.font(Appearance.Caption, -1, Appearance.Monospaced)
            }
        }
    }

    Component {
        id: imagePreview
        Item {
            objectName: "imagePreview"
            PreviewImage {
                objectName: "previewImage"
                anchors.centerIn: parent
                width: Math.min(900, parent.width - 32)
                height: parent.height - 32
                image: pane.vm.previewImage
            }
        }
    }

    Component {
        id: databasePreview
        InspectorDatabaseView {
            vm: pane.vm
        }
    }

    Component {
        id: unsupportedPreview
        EmptyState {
            objectName: "unsupported"
            title: "No preview"
            symbol: "doc"
            description: pane.vm.shownPreviewText
        }
    }

    Component {
        id: nothingSelected
        EmptyState {
            objectName: "nothingSelected"
            title: "Select a file"
            symbol: "sidebar.right"
            description: "Preview logs, thumbnails, and images, or open a database to see just its data."
        }
    }
}
