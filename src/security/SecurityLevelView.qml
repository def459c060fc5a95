import QtQuick
import QtQuick.Controls
import Korvane

// The Security Level screen: where the Mac stands, the five levels to pick from, what the
// chosen one would change, every control by level, the recent changes with their undo, and
// the individual switches. Everything it shows and every choice lives in the model.
Item {
    id: view

    required property PostureModel vm
    property AppModel model: null
    // Drawn to an image: full height, no scroll view, no scan of its own.
    property bool renderMode: false
    property bool showAdvanced: false
    // Said when a button could not do its work on this computer.
    property string note: ""
    // The sheet on screen; follows the model's one a moment later, so a sheet's own button
    // can hand over to the next sheet without deleting itself mid-click.
    property string shownSheet: ""

    readonly property color tint: Qt.rgba(0.25, 0.75, 0.65, 1)
    readonly property var recent: vm.history.slice().reverse().slice(0, 5)

    implicitWidth: 900
    implicitHeight: renderMode ? page.implicitHeight + 36 : 800

    function syncSheet() {
        shownSheet = vm.sheet
    }

    Component.onCompleted: {
        shownSheet = vm.sheet
        if (!renderMode && !vm.hasScanned && !vm.isScanning)
            vm.scan()
    }
    Connections {
        target: view.vm
        function onSheetChanged() {
            Qt.callLater(view.syncSheet)
        }
    }

    Flickable {
        id: scroller
        objectName: "securityLevelPage"
        anchors.fill: parent
        interactive: !view.renderMode
        clip: true
        contentWidth: width
        contentHeight: page.implicitHeight + 36
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }

        Column {
            id: page
            x: 18
            y: 18
            width: scroller.width - 36
            spacing: 14

            HeaderCard {
                width: parent.width
                title: Navigation.moduleTitle(Module.Protection)
                symbol: "lock.shield.fill"
                blurb: Qt.platform.os === "osx" ? "Pick how locked down you want this Mac. Each step up protects more and costs you a little more. You can always step back." : "Pick how locked down you want this computer. Each step up protects more and costs you a little more. You can always step back."
                tint: view.tint

                // Said once, at the top: the protections below are a Mac's, read and set with
                // macOS tools, so their words are a Mac's too.
                Row {
                    visible: Qt.platform.os !== "osx"
                    width: parent.width
                    spacing: 6
                    Symbol {
                        name: "info.circle"
                        size: 13
                        color: "white"
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "macSettingsNote"
                        width: parent.width - 19
                        text: "These levels and protections are macOS settings; on this computer nothing on this page changes them."
                        color: "white"
                        font: Theme.font(Appearance.Callout, Font.DemiBold)
                        wrapMode: Text.Wrap
                    }
                }
                Item {
                    width: parent.width
                    height: Math.max(ring.height, summary.implicitHeight, recheck.implicitHeight)

                    PostureRing {
                        id: ring
                        objectName: "postureRing"
                        anchors.verticalCenter: parent.verticalCenter
                        score: view.vm.recommendedScore
                        level: view.vm.currentLevel
                        good: view.vm.recommendedOnCount
                        total: view.vm.recommendedCount
                        readable: view.vm.recommendedReadableCount
                    }
                    Column {
                        id: summary
                        objectName: "summary"
                        anchors.verticalCenter: parent.verticalCenter
                        x: ring.width + 16
                        width: parent.width - x - recheck.width - 16
                        spacing: 2

                        readonly property bool firstScan: view.vm.isScanning && !view.vm.hasScanned

                        Row {
                            visible: summary.firstScan
                            spacing: 6
                            Spinner {
                                padding: 2
                                width: 18
                                height: 18
                                running: parent.visible && !view.renderMode
                            }
                            Text {
                                textFormat: Text.PlainText
                                text: "Checking…"
                                color: "white"
                                font: Theme.font(Appearance.Headline)
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            visible: summary.firstScan
                            width: parent.width
                            text: Qt.platform.os === "osx" ? "Reading your Mac's security settings." : "Reading your computer's security settings."
                            color: Qt.rgba(1, 1, 1, 0.8)
                            font: Theme.font(Appearance.Callout)
                            wrapMode: Text.Wrap
                        }
                        Flow {
                            visible: !summary.firstScan
                            width: parent.width
                            spacing: 7
                            // The headline's one-line width: a wrapping text's own
                            // implicitWidth follows the width it is given.
                            TextMetrics {
                                id: headlineLine
                                font: levelHeadline.font
                                text: levelHeadline.text
                            }
                            Text {
                                id: levelHeadline
                                textFormat: Text.PlainText
                                objectName: "headline"
                                // Nothing basic could be read: the level is unknown, not Baseline.
                                text: view.vm.levelKnown ? PostureStyle.headline(view.vm.currentLevel)
                                                         : PostureStyle.uncheckedHeadline()
                                color: "white"
                                font: Theme.font(Appearance.Headline)
                                width: Math.min(Math.ceil(headlineLine.advanceWidth) + 1, parent.width)
                                wrapMode: Text.Wrap
                            }
                            PostureBadge {
                                visible: text.length > 0 && view.vm.levelKnown
                                text: PostureStyle.badge(view.vm.currentLevel)
                                tint: view.vm.currentLevel === 2 ? Theme.systemGreen : PostureStyle.tint(view.vm.currentLevel)
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            visible: !summary.firstScan
                            width: parent.width
                            text: view.vm.levelKnown ? PostureStyle.advice(view.vm.currentLevel)
                                                     : PostureStyle.uncheckedAdvice()
                            color: Qt.rgba(1, 1, 1, 0.8)
                            font: Theme.font(Appearance.Callout)
                            wrapMode: Text.Wrap
                        }
                        Text {
                            textFormat: Text.PlainText
                            visible: !summary.firstScan && text.length > 0
                            width: parent.width
                            text: PostureStyle.extraLine(view.vm.currentLevel, view.vm.extraOnCount)
                            color: Qt.rgba(1, 1, 1, 0.8)
                            font: Theme.font(Appearance.Caption)
                            wrapMode: Text.Wrap
                        }
                        Text {
                            textFormat: Text.PlainText
                            objectName: "coverageLine"
                            visible: !summary.firstScan && text.length > 0
                            width: parent.width
                            text: PostureStyle.coverageLine(view.vm.readableCount, view.vm.controlCount)
                            color: Qt.rgba(1, 1, 1, 0.8)
                            font: Theme.font(Appearance.Caption)
                            wrapMode: Text.Wrap
                        }
                    }
                    GlassButton {
                        id: recheck
                        objectName: "recheckButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: view.vm.isScanning ? "Checking…" : "Re-check"
                        symbol: "arrow.clockwise"
                        enabled: !view.vm.isScanning
                        onClicked: view.vm.scan()
                    }
                }
            }

            // Level picker.
            Column {
                width: parent.width
                spacing: 8
                // Five in a row while a tile has room for its words; larger text in a narrow
                // window puts them on two rows rather than breaking words.
                Grid {
                    id: cards
                    width: parent.width
                    spacing: 10
                    columns: Math.max(1, Math.min(5, Math.floor((width + spacing) / (100 * Theme.fontScale + spacing))))
                    // The cards stand as tall as the one whose words take the most lines.
                    readonly property real cardHeight: {
                        let tallest = 0
                        for (let i = 0; i < levelCards.count; ++i) {
                            const card = levelCards.itemAt(i)
                            if (card)
                                tallest = Math.max(tallest, card.implicitHeight)
                        }
                        return tallest
                    }
                    Repeater {
                        id: levelCards
                        model: 5
                        delegate: PostureLevelCard {
                            required property int index
                            level: index
                            height: Math.max(implicitHeight, cards.cardHeight)
                            width: (cards.width - (cards.columns - 1) * cards.spacing) / cards.columns
                            selected: view.vm.selected === index
                            // No card says "you are here" while the level is not known.
                            current: view.vm.levelKnown && view.vm.currentLevel === index
                            onPicked: view.vm.choose(index)
                        }
                    }
                }
                Row {
                    width: parent.width
                    spacing: 6
                    Symbol {
                        name: "info.circle"
                        size: 12
                        color: Theme.textSecondary
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width - 18
                        text: "Safer is the right place for almost everyone. Safest and Extreme Lockdown trade away real convenience, and are only worth it if you have a specific reason."
                        color: Theme.textSecondary
                        font: Theme.font(Appearance.Caption)
                        wrapMode: Text.Wrap
                    }
                }
            }

            Card {
                width: parent.width
                padding: 16
                PostureLevelDetail {
                    objectName: "levelDetail"
                    width: parent.width
                    vm: view.vm
                }
            }

            Card {
                objectName: "statusBanner"
                width: parent.width
                padding: 16
                visible: view.vm.statusMessage.length > 0 || view.note.length > 0
                Item {
                    width: parent.width
                    height: Math.max(bannerText.implicitHeight, dismiss.implicitHeight)
                    Symbol {
                        id: bannerIcon
                        anchors.verticalCenter: parent.verticalCenter
                        name: "info.circle.fill"
                        size: 16
                        color: view.tint
                    }
                    Text {
                        id: bannerText
                        textFormat: Text.PlainText
                        objectName: "statusText"
                        anchors.verticalCenter: parent.verticalCenter
                        x: bannerIcon.width + 10
                        width: parent.width - x - dismiss.width - 10
                        text: view.vm.statusMessage.length > 0 ? Appearance.shownBody(view.vm.statusMessage) : view.note
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Body)
                        wrapMode: Text.Wrap
                    }
                    GlassButton {
                        id: dismiss
                        objectName: "dismissButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Dismiss"
                        small: true
                        onClicked: {
                            if (view.vm.statusMessage.length > 0)
                                view.vm.statusMessage = ""
                            else
                                view.note = ""
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 10
                Repeater {
                    model: [1, 2, 3, 4]
                    delegate: Column {
                        id: group
                        required property int modelData
                        readonly property var list: view.vm.controls.filter(c => c.level === modelData)
                        width: page.width
                        spacing: 10
                        visible: list.length > 0

                        Item {
                            width: parent.width
                            height: groupTitle.implicitHeight + 4
                            Row {
                                id: groupTitle
                                y: 4
                                spacing: 6
                                Symbol {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: PostureStyle.symbol(group.modelData)
                                    size: 16
                                    color: PostureStyle.tint(group.modelData)
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: PostureStyle.title(group.modelData)
                                    color: Theme.textPrimary
                                    font: Theme.font(Appearance.Title3, Font.DemiBold)
                                }
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.right: parent.right
                                anchors.verticalCenter: groupTitle.verticalCenter
                                text: group.list.filter(c => c.statusRaw === "on").length + "/" + group.list.length
                                color: Theme.textSecondary
                                font: Theme.font(Appearance.Caption)
                            }
                        }
                        // By count, so a re-check that reads the same controls updates the
                        // rows in place instead of building them all again.
                        Repeater {
                            model: group.list.length
                            delegate: Loader {
                                id: rowSlot
                                required property int index
                                readonly property var control: group.list[index] ?? null
                                width: page.width
                                // The first rows come with the page; the thirty-odd cards below
                                // them are made a few at a time once it shows, so opening the
                                // page never waits for all of them.
                                asynchronous: !view.renderMode && (group.modelData > 1 || index >= 3)
                                active: control !== null
                                sourceComponent: PostureControlRow {
                                    width: page.width
                                    vm: view.vm
                                    control: rowSlot.control
                                    onOpenFailed: view.note = "\u201C" + Appearance.shownBody(rowSlot.control.title) + "\u201D is set in System Settings on a Mac; there is none on this computer."
                                }
                            }
                        }
                    }
                }
            }

            Column {
                objectName: "recentChanges"
                width: parent.width
                spacing: 10
                visible: view.recent.length > 0

                Row {
                    topPadding: 4
                    spacing: 6
                    Symbol {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "clock.arrow.circlepath"
                        size: 16
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: "Recent changes"
                        color: Theme.textPrimary
                        font: Theme.font(Appearance.Title3, Font.DemiBold)
                    }
                }
                Repeater {
                    model: view.recent
                    delegate: Card {
                        id: change
                        required property var modelData
                        objectName: "changeRow"
                        width: page.width
                        padding: 16
                        Item {
                            width: parent.width
                            height: Math.max(changeText.implicitHeight, back.implicitHeight)
                            Column {
                                id: changeText
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - back.width - 12
                                spacing: 3
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    text: PostureStyle.title(change.modelData.fromLevel) + " to " + PostureStyle.title(change.modelData.toLevel)
                                    color: Theme.textPrimary
                                    font: Theme.font(Appearance.Headline)
                                    elide: Text.ElideRight
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    text: change.modelData.taken.toLocaleString(Qt.locale(), Locale.ShortFormat)
                                    color: Theme.textSecondary
                                    font: Theme.font(Appearance.Caption)
                                    elide: Text.ElideRight
                                }
                            }
                            GlassButton {
                                id: back
                                objectName: "backToButton"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Back to " + PostureStyle.title(change.modelData.fromLevel)
                                symbol: "arrow.uturn.backward"
                                small: true
                                enabled: !view.vm.isApplying
                                onClicked: view.vm.undo(change.modelData.fromLevel, change.modelData.id)
                            }
                        }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    width: parent.width
                    text: Qt.platform.os === "osx" ? "Undo puts back everything Korvane changed that is safe to reverse. Anything marked one way stays on, because undoing it would make your Mac less safe." : "Undo puts back everything Korvane changed that is safe to reverse. Anything marked one way stays on, because undoing it would make your computer less safe."
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    wrapMode: Text.Wrap
                }
            }

            Column {
                width: parent.width
                spacing: 8
                AbstractButton {
                    id: advancedToggle
                    objectName: "advancedToggle"
                    width: parent.width
                    height: advancedLabel.implicitHeight + 8
                    onClicked: view.showAdvanced = !view.showAdvanced
                    FocusRing {
                        shown: advancedToggle.visualFocus
                        cornerRadius: 6
                    }
                    contentItem: Item {}
                    background: Row {
                        id: advancedLabel
                        spacing: 6
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: view.showAdvanced ? "chevron.down" : "chevron.right"
                            size: 12
                            color: Theme.textSecondary
                        }
                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "slider.horizontal.3"
                            size: 16
                            color: Theme.textPrimary
                        }
                        Text {
                            textFormat: Text.PlainText
                            text: "Advanced: individual switches"
                            color: Theme.textPrimary
                            font: Theme.font(Appearance.Title3, Font.DemiBold)
                        }
                    }
                }
                Loader {
                    objectName: "advancedContent"
                    width: parent.width
                    active: view.showAdvanced && view.model !== null
                    visible: active
                    sourceComponent: Item {
                        width: page.width
                        height: protection.implicitHeight + 8
                        ProtectionView {
                            id: protection
                            y: 8
                            width: parent.width
                            vm: view.model.protection
                            renderMode: true
                        }
                    }
                }
            }
        }
    }

    Popup {
        id: sheetPopup
        objectName: "sheetPopup"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        visible: view.shownSheet.length > 0
        width: Math.min(720, view.width - 40)
        height: Math.min(Math.max(580, view.height * 0.8), view.height - 40)
        padding: 0
        closePolicy: Popup.CloseOnEscape
        // Takes the keyboard when it opens, so Escape closes the sheet it was opened with.
        focus: true
        onClosed: {
            if (view.vm.sheet.length > 0)
                view.vm.dismissSheet()
        }
        background: Rectangle {
            radius: 16
            color: "#1f1f22"
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        contentItem: Loader {
            id: sheetLoader
            sourceComponent: view.shownSheet === "preflight" ? preflight
                           : view.shownSheet === "wizard" ? wizard
                           : view.shownSheet.startsWith("explain-") ? explainer : null
        }
    }
    Component {
        id: preflight
        PosturePreflightSheet {
            vm: view.vm
        }
    }
    Component {
        id: wizard
        PostureWizardView {
            vm: view.vm
        }
    }
    Component {
        id: explainer
        PostureExplainerSheet {
            vm: view.vm
            control: view.vm.sheetControl
            onDone: view.vm.dismissSheet()
        }
    }
}
