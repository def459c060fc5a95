import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// "Deleted data still on the phone": starts the model's scan of the voicemail, Photos and
// Messages databases' free space and shows, per database, how many readable traces it
// recovered. A database with traces opens its fragments in the ghost sheet.
Card {
    id: card

    required property DeviceModel vm
    required property DevicesScreen screen
    required property var page
    required property bool locked

    readonly property var report: vm.ghost
    readonly property int total: report.voicemail + report.photos + report.messages
    readonly property var rows: [
        { "symbol": "phone.badge.waveform.fill", "title": "Voicemail", "count": report.voicemail, "lines": report.voicemailText, "cut": report.voicemailCut, "read": report.voicemailRead, "earlier": report.voicemailEarlier, "earlierLines": report.voicemailEarlierText, "marks": report.voicemailMayBeEarlierAt },
        { "symbol": "photo.fill", "title": "Photos database", "count": report.photos, "lines": report.photosText, "cut": report.photosCut, "read": report.photosRead, "earlier": report.photosEarlier, "earlierLines": report.photosEarlierText, "marks": report.photosMayBeEarlierAt },
        { "symbol": "message.fill", "title": "Messages", "count": report.messages, "lines": report.messagesText, "cut": report.messagesCut, "read": report.messagesRead, "earlier": report.messagesEarlier, "earlierLines": report.messagesEarlierText, "marks": report.messagesMayBeEarlierAt }
    ]
    // Only a scan that read every database can call the device clean.
    readonly property bool allRead: report.notChecked.length === 0
    // The databases whose traces were cut at the model's cap.
    readonly property var cutTitles: rows.filter(r => r.cut).map(r => r.title)
    // Old copies of rows each database still holds, left out of its traces.
    // From the counts and the fixed titles alone: no outside text reaches this sentence.
    readonly property var earlierParts: [
        { "title": "Voicemail", "earlier": report.voicemailEarlier },
        { "title": "Photos database", "earlier": report.photosEarlier },
        { "title": "Messages", "earlier": report.messagesEarlier }
    ].filter(r => r.earlier > 0).map(r => Appearance.counted(r.earlier, "earlier version") + " of rows " + r.title + " still holds")
    // Counted traces that may be such copies all the same: nothing tells them apart.
    readonly property var mayBeEarlierParts: [
        { "title": "Voicemail", "count": report.voicemailMayBeEarlier },
        { "title": "Photos database", "count": report.photosMayBeEarlier },
        { "title": "Messages", "count": report.messagesMayBeEarlier }
    ].filter(r => r.count > 0).map(r => Appearance.counted(r.count, "trace") + " of " + r.title)

    padding: 16
    spacing: 12

    RowLayout {
        width: parent.width
        spacing: 8
        Symbol {
            name: "eye.trianglebadge.exclamationmark.fill"
            size: Theme.font(Appearance.Title3).pixelSize + 2
            color: Theme.systemOrange
        }
        Text {
            text: "Deleted data still on the phone"
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Spinner {
            objectName: "ghostSpinner"
            visible: card.vm.isGhostScanning
            running: visible
            implicitWidth: 16
            implicitHeight: 16
        }
        GlassButton {
            objectName: "scanGhosts"
            prominent: true
            small: true
            symbol: "magnifyingglass"
            text: card.vm.isGhostScanning ? "Scanning…" : "Scan free space"
            enabled: !card.vm.isGhostScanning && !card.locked
            onClicked: card.vm.startScanGhosts()
        }
    }
    Text {
        width: parent.width
        text: "When you delete a voicemail, photo or message, iOS marks it as gone but doesn't actually erase the bytes. They sit in each database's free space until something else overwrites them (Apple ships SQLite with secure-delete turned off). This finds records your phone still holds, even after you thought they were cleared."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
    RowLayout {
        objectName: "ghostLocked"
        visible: card.locked
        width: parent.width
        spacing: 5
        Symbol {
            name: "lock.fill"
            size: Theme.font(Appearance.Caption).pixelSize + 1
            color: Theme.systemOrange
        }
        Text {
            text: "Decrypt the backup (enter its password above) to scan."
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Caption)
            color: Theme.systemOrange
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    RowLayout {
        objectName: "ghostClean"
        visible: card.report.scanned && card.total === 0 && card.allRead
        width: parent.width
        spacing: 6
        Symbol {
            name: "checkmark.seal.fill"
            size: Theme.font(Appearance.Callout).pixelSize + 2
            color: Theme.systemGreen
        }
        Text {
            text: "No recoverable deleted records found. This device is genuinely clean."
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Callout, Font.DemiBold)
            color: Theme.systemGreen
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }

    Column {
        objectName: "ghostRows"
        visible: card.report.scanned && (card.total > 0 || !card.allRead)
        width: parent.width
        spacing: 6

        Repeater {
            model: card.rows
            delegate: Button {
                id: ghostRow
                required property var modelData
                readonly property bool hasTraces: modelData.count > 0
                readonly property color rowTint: hasTraces ? Theme.systemOrange : Theme.textSecondary
                objectName: "ghostRow:" + modelData.title
                width: parent ? parent.width : 0
                // A row without traces shows the same content but answers no click.
                enabled: hasTraces
                hoverEnabled: hasTraces
                focusPolicy: hasTraces ? Qt.TabFocus : Qt.NoFocus
                padding: 10
                Accessible.name: modelData.title
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: card.page.ghostDetail = card.screen.makeGhostDetail(modelData.title, modelData.lines, modelData.marks, false)

                contentItem: RowLayout {
                    spacing: 10
                    Symbol {
                        name: ghostRow.modelData.symbol
                        size: Theme.font(Appearance.Callout).pixelSize + 2
                        color: ghostRow.rowTint
                        Layout.preferredWidth: 22
                    }
                    Text {
                        text: Appearance.shownText(ghostRow.modelData.title)
                        textFormat: Text.PlainText
                        font: Theme.font(Appearance.Callout)
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "ghostStatus"
                        text: ghostRow.hasTraces ? ghostRow.modelData.count + (ghostRow.modelData.count === 1 ? " trace recovered" : " traces recovered") : ghostRow.modelData.read ? "clean" : "not checked"
                        font: Theme.font(Appearance.Caption, Font.DemiBold)
                        color: ghostRow.rowTint
                    }
                    Symbol {
                        visible: ghostRow.hasTraces
                        name: "chevron.right"
                        size: Theme.font(Appearance.Caption2).pixelSize
                        color: Theme.alpha(Theme.systemOrange, 0.7)
                    }
                }
                background: Rectangle {
                    radius: 10
                    color: ghostRow.hasTraces ? Theme.alpha(Theme.systemOrange, ghostRow.down ? 0.2 : ghostRow.hovered ? 0.15 : 0.1) : Qt.rgba(0.5, 0.5, 0.5, 0.1)
                    FocusRing {
                        shown: ghostRow.visualFocus
                        cornerRadius: parent.radius
                    }
                }
            }
        }

        Text {
            objectName: "ghostNotChecked"
            visible: !card.allRead
            width: parent.width
            text: "Not checked: " + Appearance.shownBody(card.report.notChecked.join(", ")) + ". Nothing can be said about what they hold."
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Caption)
            color: Theme.systemOrange
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "ghostMayBeEarlier"
            visible: card.mayBeEarlierParts.length > 0
            width: parent.width
            text: "May be earlier copies rather than deletions: " + card.mayBeEarlierParts.join(", ") + ", counted as deleted and marked in their lists. Nothing tells them from the old copy a database leaves in free space when a row changes: they lost their row ids, or share with a row the database still holds only values another row may take too."
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Caption)
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }

        Text {
            objectName: "ghostCut"
            visible: card.cutTitles.length > 0
            width: parent.width
            text: "Not everything is listed for " + Appearance.shownBody(card.cutTitles.join(", ")) + ": only the first traces are kept, and the database may hold more than its count says."
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Caption)
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }

        RowLayout {
            width: parent.width
            spacing: 6
            Symbol {
                name: "flame.fill"
                size: Theme.font(Appearance.Caption).pixelSize + 1
                color: Theme.systemOrange
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
            }
            Text {
                text: "These are only truly erased by Erase All Content and Settings (iOS throws away the master key, wiping every byte including free space). No Mac can scrub them over a cable."
                textFormat: Text.PlainText
                font: Theme.font(Appearance.Caption)
                color: Theme.systemOrange
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.topMargin: 2
            }
        }
    }

    // Shown beside a clean result too: what is not counted, and why it is no deletion. Each
    // database's earlier versions open in their own list, every one with why it was judged so.
    Text {
        objectName: "ghostEarlier"
        visible: card.report.scanned && card.earlierParts.length > 0
        width: parent.width
        text: "Not counted as deleted: " + card.earlierParts.join(", ") + ". A database moves a row when it changes and leaves the old copy in free space; that copy is no deletion."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }

    Column {
        objectName: "ghostEarlierRows"
        visible: card.report.scanned && card.earlierParts.length > 0
        width: parent.width
        spacing: 6

        Repeater {
            model: card.rows.filter(r => r.earlier > 0)
            delegate: Button {
                id: earlierRow
                required property var modelData
                objectName: "ghostEarlierRow:" + modelData.title
                width: parent ? parent.width : 0
                padding: 10
                Accessible.name: modelData.title + ", earlier versions"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: card.page.ghostDetail = card.screen.makeGhostDetail(modelData.title + " (earlier versions)", modelData.earlierLines, [], true)

                contentItem: RowLayout {
                    spacing: 10
                    Symbol {
                        name: earlierRow.modelData.symbol
                        size: Theme.font(Appearance.Callout).pixelSize + 2
                        color: Theme.textSecondary
                        Layout.preferredWidth: 22
                    }
                    Text {
                        text: Appearance.shownText(earlierRow.modelData.title)
                        textFormat: Text.PlainText
                        font: Theme.font(Appearance.Callout)
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "ghostEarlierStatus"
                        text: Appearance.counted(earlierRow.modelData.earlier, "earlier version")
                        textFormat: Text.PlainText
                        font: Theme.font(Appearance.Caption, Font.DemiBold)
                        color: Theme.textSecondary
                    }
                    Symbol {
                        name: "chevron.right"
                        size: Theme.font(Appearance.Caption2).pixelSize
                        color: Theme.textSecondary
                    }
                }
                background: Rectangle {
                    radius: 10
                    color: Qt.rgba(0.5, 0.5, 0.5, earlierRow.down ? 0.2 : earlierRow.hovered ? 0.15 : 0.1)
                    FocusRing {
                        shown: earlierRow.visualFocus
                        cornerRadius: parent.radius
                    }
                }
            }
        }
    }
}
