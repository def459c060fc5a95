import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// "Important data, ranked": the fourteen known personal-data files in three tiers, each
// saying whether the open backup holds it, opened on request: a database in the database
// sheet, a property list in the property-list sheet. One file is fetched at a time; a file
// that can't be had raises the screen's "Couldn't open" alert.
Card {
    id: card

    required property DeviceModel vm
    required property DevicesScreen screen
    required property var page
    required property bool locked

    // The artifact being fetched, while page.openingArtifact holds.
    property var pending: null

    readonly property var tiers: [
        { "label": "Critical", "color": Theme.systemRed },
        { "label": "High", "color": Theme.systemOrange },
        { "label": "Useful", "color": Qt.rgba(0.45, 0.55, 1.0, 1) }
    ]

    // A row's state: the model's when it has one, else whether the backup has its domain.
    function stateOf(artifact) {
        const states = card.vm.artifactStates
        if (states[artifact.id] !== undefined)
            return states[artifact.id]
        return card.vm.domains.length > 0 && card.vm.hasDomain(artifact) ? "unknown" : "absent"
    }

    function open(artifact) {
        if (card.page.openingArtifact)
            return
        const kind = card.screen.artifactKind(artifact)
        if (kind === "audio") {
            card.page.findVoicemail(artifact)
            return
        }
        card.pending = artifact
        card.page.openingArtifact = true
        card.vm.requestArtifactFile(artifact)
    }

    function finish() {
        card.pending = null
        card.page.openingArtifact = false
    }

    Connections {
        target: card.vm
        function onArtifactFileReady(id, url) {
            const artifact = card.pending
            if (!artifact || artifact.id !== id)
                return
            if (url.toString().length === 0) {
                card.finish()
                card.page.artifactError = card.screen.artifactMissingText(artifact)
            } else if (card.screen.artifactKind(artifact) === "plist") {
                card.screen.readPlist(url, artifact.name)
            } else {
                card.finish()
                // Titled with the stored file's name, not the private copy's.
                card.page.artifactDB = card.screen.makeDBItemForUrl(url, artifact.path.substring(artifact.path.lastIndexOf("/") + 1))
            }
        }
    }
    Connections {
        target: card.screen
        function onPlistRead(ok, item) {
            const artifact = card.pending
            if (!artifact)
                return
            card.finish()
            if (ok)
                card.page.artifactPlist = item
            else
                card.page.artifactError = Appearance.shownBody(artifact.name) + " couldn't be read as a property list."
        }
    }

    padding: 16
    spacing: 12

    RowLayout {
        width: parent.width
        spacing: 8
        Symbol {
            name: "star.circle.fill"
            size: Theme.font(Appearance.Title3).pixelSize + 2
            color: Theme.systemOrange
        }
        Text {
            text: "Important data, ranked"
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            color: Theme.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
        Spinner {
            objectName: "openingSpinner"
            visible: card.page.openingArtifact
            running: visible
            implicitWidth: 16
            implicitHeight: 16
        }
    }
    Text {
        width: parent.width
        text: "The highest-value files in this backup, most important first. Open any to read it. AI summaries and dashboards are coming here next."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
    Row {
        objectName: "importantLocked"
        visible: card.locked
        spacing: 5
        Symbol {
            name: "lock.fill"
            size: Theme.font(Appearance.Caption).pixelSize + 1
            color: Theme.systemOrange
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: "Decrypt the backup (enter its password above) to open these."
            font: Theme.font(Appearance.Caption)
            color: Theme.systemOrange
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Repeater {
        model: 3
        delegate: Column {
            id: tier
            required property int index
            readonly property var info: card.tiers[index]
            objectName: "tier:" + info.label
            width: parent ? parent.width : 0
            spacing: 6

            Row {
                spacing: 6
                Rectangle {
                    width: 8
                    height: 8
                    radius: 4
                    color: tier.info.color
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    textFormat: Text.PlainText
                    text: tier.info.label.toUpperCase()
                    font: Theme.font(Appearance.Caption, Font.Bold)
                    color: tier.info.color
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Repeater {
                model: card.vm.artifactCatalogue.filter(a => a.importance === tier.index)
                delegate: RowLayout {
                    id: artifactRow
                    required property var modelData
                    readonly property string state: card.stateOf(modelData)
                    readonly property bool available: state === "hasData" || state === "unknown"
                    readonly property string kind: card.screen.artifactKind(modelData)
                    objectName: "artifact:" + modelData.id
                    width: tier.width
                    spacing: 10
                    Symbol {
                        name: artifactRow.kind === "sqlite" ? "cylinder.split.1x2" : artifactRow.kind === "plist" ? "list.bullet.indent" : "waveform"
                        size: Theme.font(Appearance.Body).pixelSize + 2
                        color: artifactRow.available ? tier.info.color : Theme.textSecondary
                        Layout.preferredWidth: Theme.font(Appearance.Body).pixelSize + 8
                    }
                    ColumnLayout {
                        spacing: 1
                        Layout.fillWidth: true
                        Layout.topMargin: 2
                        Layout.bottomMargin: 2
                        Text {
                            text: Appearance.shownText(artifactRow.modelData.name)
                            textFormat: Text.PlainText
                            font: Theme.font(Appearance.Body, Font.Medium)
                            color: artifactRow.available ? Theme.textPrimary : Theme.textSecondary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Layout.fillWidth: true
                        }
                        Text {
                            text: Appearance.shownBody(artifactRow.modelData.detail)
                            textFormat: Text.PlainText
                            font: Theme.font(Appearance.Caption)
                            color: Theme.textSecondary
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "artifactState"
                        visible: !artifactRow.available
                        text: artifactRow.state === "empty" ? "no records" : artifactRow.state === "failed" ? "couldn't be read" : "not in backup"
                        font: Theme.font(Appearance.Caption)
                        color: Theme.textTertiary
                    }
                    GlassButton {
                        objectName: "openArtifact"
                        visible: artifactRow.available && card.page.canOpenArtifact(artifactRow.kind)
                        small: true
                        text: "Open"
                        enabled: !card.locked && !card.page.openingArtifact
                        onClicked: card.open(artifactRow.modelData)
                    }
                }
            }
        }
    }
}
