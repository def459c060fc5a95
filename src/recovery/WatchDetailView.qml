import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The detail sheet of one kind of Watch data. For the health kinds it reads the Health
// database of the backup the device tool has unlocked and shows its summary and charts, or
// the workouts and their route; other kinds are settings files with no one database. The raw
// database opens in the database viewer, on top of this sheet.
Item {
    id: detail

    required property var item
    required property DeviceModel device
    // The folder of the backup the item came from.
    property string backupPath

    signal close()

    readonly property color pink: "#ff375f"
    // The rings grow from empty once reading has ended.
    property bool animateRings: false
    // The database the viewer shows, or undefined.
    property var dbShown: undefined

    function browseDatabase(path) {
        dbShown = path
        dbSheet.open()
    }

    implicitWidth: 680
    implicitHeight: 600

    WatchDetailState {
        id: detailState
        objectName: "watchDetailState"
        item: detail.item
        device: detail.device
        backupPath: detail.backupPath
        onLoadingChanged: {
            if (loading)
                detail.animateRings = false
        }
        onFinished: {
            detail.animateRings = false
            detail.animateRings = true
        }
    }
    Component.onCompleted: detailState.load()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12
            Symbol {
                name: detail.item ? detail.item.icon : ""
                size: Theme.font(Appearance.Title2).pixelSize
                color: detail.pink
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                // The kind's name and what it holds wrap: the sheet is narrow at the
                // largest text.
                Text {
                    textFormat: Text.PlainText
                    objectName: "detailTitle"
                    Layout.fillWidth: true
                    text: detail.item ? Appearance.shownText(detail.item.label) : ""
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Title3, Font.DemiBold)
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "detailSubtitle"
                    Layout.fillWidth: true
                    text: detail.item ? Appearance.shownText(detail.item.detail) : ""
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                }
            }
            GlassButton {
                objectName: "detailDone"
                prominent: true
                text: "Done"
                onClicked: detail.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Qt.rgba(1, 1, 1, 0.1)
        }
        ScrollView {
            id: scroll
            objectName: "detailScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth
            // The content padded 20 on every side.
            contentHeight: content.height + 40
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            Loader {
                id: content
                objectName: "detailContent"
                x: 20
                y: 20
                width: scroll.availableWidth - 40
                height: item ? item.implicitHeight : 0
                readonly property string shows: detailState.content
                sourceComponent: {
                    switch (detailState.content) {
                    case "reading": return readingRow
                    case "workouts": return workoutsSection
                    case "summary": return healthSection
                    case "noSamples": return noSamplesCard
                    default: return settingsCard
                    }
                }
            }
        }
    }

    Component {
        id: readingRow
        Row {
            objectName: "readingRow"
            spacing: 10
            Spinner {
                running: true
                implicitWidth: 20
                implicitHeight: 20
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                textFormat: Text.PlainText
                text: WatchFormat.readingText(detail.item ? Appearance.shownText(detail.item.label) : "")
                color: Theme.textSecondary
                font: Theme.font(Appearance.Body)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Component {
        id: healthSection
        WatchHealthSection {
            health: detailState.health
            largestCount: detailState.largestCount
            metrics: detailState.metrics
            dbPath: detailState.dbPath
            animateRings: detail.animateRings
            onBrowse: path => detail.browseDatabase(path)
        }
    }
    Component {
        id: workoutsSection
        WatchWorkoutsSection {
            workouts: detailState.workouts
            route: detailState.route
            dbPath: detailState.dbPath
            onBrowse: path => detail.browseDatabase(path)
        }
    }
    Component {
        id: noSamplesCard
        ColumnLayout {
            objectName: "noSamplesCard"
            spacing: 10
            Row {
                spacing: 6
                Symbol {
                    name: "info.circle"
                    size: Theme.font(Appearance.Headline).pixelSize
                    color: Theme.textPrimary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: "No readable samples"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "The health database opened but had no sample rows to chart. You can still browse it directly."
                color: Theme.textSecondary
                font: Theme.font(Appearance.Body)
                wrapMode: Text.Wrap
            }
            GlassButton {
                objectName: "browseDatabase"
                visible: detailState.dbPath !== undefined
                text: "Browse the database"
                symbol: "tablecells"
                onClicked: detail.browseDatabase(detailState.dbPath)
            }
        }
    }
    Component {
        id: settingsCard
        ColumnLayout {
            objectName: "settingsCard"
            spacing: 10
            Row {
                spacing: 6
                Symbol {
                    name: "gearshape.2"
                    size: Theme.font(Appearance.Headline).pixelSize
                    color: Theme.textPrimary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Stored across the Watch's app containers"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Text {
                objectName: "settingsText"
                Layout.fillWidth: true
                text: WatchFormat.settingsText(detail.item ? Appearance.shownBody(detail.item.label) : "", detail.item ? detail.item.files : 0)
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font: Theme.font(Appearance.Body)
                wrapMode: Text.Wrap
            }
        }
    }

    Popup {
        id: dbSheet
        objectName: "databaseSheet"
        // Centred on the window; the page may be made before it is placed in one.
        readonly property Item windowItem: detail.Window.window ? detail.Window.window.contentItem : null
        parent: windowItem ? windowItem : detail
        anchors.centerIn: parent
        modal: true
        dim: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        // Takes the keyboard when it opens, so Escape closes it.
        focus: true
        Overlay.modal: Rectangle {
            color: Qt.rgba(0, 0, 0, 0.45)
        }
        width: Math.min(800, (parent ? parent.width : 840) - 40)
        height: Math.min(660, (parent ? parent.height : 700) - 20)
        // Opaque: the page behind must not show through the sheet.
        background: Rectangle {
            radius: Theme.cardRadius
            color: Qt.rgba(0.1, 0.1, 0.14, 1)
            border.width: Theme.hairline
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        onClosed: detail.dbShown = undefined

        contentItem: Loader {
            active: detail.dbShown !== undefined
            sourceComponent: SQLiteViewerSheet {
                path: Appearance.shownBody(detail.dbShown)
                // The viewer goes with its Done button: after the button's handler has ended.
                onClose: Qt.callLater(dbSheet.close)
            }
        }
    }
}
