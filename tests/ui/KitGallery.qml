import QtQuick
import QtQuick.Layouts
import Korvane

// Developer gallery of the view kit, for the kit's screen test: every element once, in the
// live or the still (renderMode) form.
Item {
    id: gallery
    property bool still: false
    property var items: []
    property TaskPane pane
    property var ticked: ({})

    width: 1800
    height: 1960

    Component.onCompleted: Theme.renderMode = still

    Backdrop {
        anchors.fill: parent
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        // Cards, backgrounds, figures.
        ColumnLayout {
            Layout.preferredWidth: 560
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignTop
            spacing: 18

            HeaderCard {
                Layout.fillWidth: true
                title: "Model archive"
                symbol: "archivebox"
                blurb: "Moves the multi-gigabyte model folders inside your repos to /Volumes/Storage/model-archive and leaves links behind, so the GitHub folder stays small."
                tint: Theme.headerTint
                RowLayout {
                    spacing: 10
                    GlassButton {
                        text: "Preview"
                        symbol: "eye"
                        tint: "white"
                    }
                    GlassButton {
                        text: "Run"
                        symbol: "play.fill"
                        prominent: true
                        tint: "white"
                    }
                }
            }
            Card {
                Layout.fillWidth: true
                padding: 16
                spacing: 10
                Text {
                    text: "Card"
                    color: Theme.textPrimary
                    font: Theme.font(Appearance.Headline)
                }
                Row {
                    spacing: 18
                    StatTile {
                        label: "Reclaimable"
                        value: "12.4 GB"
                        symbol: "trash"
                    }
                    StatTile {
                        label: "Items"
                        value: "1,204"
                    }
                    StatTile {
                        label: "Score"
                        value: "87"
                        symbol: "waveform.path.ecg"
                    }
                }
            }
            Card {
                Layout.fillWidth: true
                padding: 0
                Item {
                    width: 1
                    height: 24
                }
            }
            Row {
                spacing: 14
                Item {
                    width: 170
                    height: 90
                    CardGlass {
                        anchors.fill: parent
                        cornerRadius: 18
                    }
                    Text {
                        anchors.centerIn: parent
                        text: "CardGlass 18"
                        color: Theme.textPrimary
                    }
                }
                Item {
                    width: 170
                    height: 90
                    TileFill {
                        anchors.fill: parent
                        cornerRadius: 12
                    }
                    Text {
                        anchors.centerIn: parent
                        text: "TileFill"
                        color: Theme.textPrimary
                    }
                }
                SectionBanner {
                    width: 170
                    height: 90
                    tint: Theme.accent
                    cornerRadius: 20
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 260
                HeroGradient {
                    anchors.fill: parent
                    cornerRadius: 24
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 40
                    CircularScanButton {
                        title: "Clean"
                        symbol: "sparkles"
                    }
                    CircularScanButton {
                        title: "Scan again"
                        symbol: "sparkles"
                        role: "destructive"
                    }
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: ["trash", "sparkles", "waveform.path.ecg", "externaldrive", "lock.shield.fill", "checkmark.circle.fill", "xmark.octagon", "magnifyingglass", "gearshape.2", "photo.on.rectangle.angled", "ladybug.fill", "globe", "no.such.symbol"]
                    Column {
                        required property string modelData
                        width: 80
                        spacing: 2
                        Symbol {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: modelData
                            size: 26
                            color: Theme.accent
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: modelData
                            color: Theme.textSecondary
                            font.pixelSize: 9
                            elide: Text.ElideMiddle
                        }
                    }
                }
            }
        }

        // Rows and controls, the task pane.
        ColumnLayout {
            Layout.preferredWidth: 600
            Layout.fillWidth: false
            Layout.alignment: Qt.AlignTop
            spacing: 16

            SelectAllBar {
                Layout.fillWidth: true
                total: gallery.items.length
                selected: 0
            }
            SelectAllBar {
                Layout.fillWidth: true
                total: 12
                selected: 3
            }
            GroupCard {
                Layout.fillWidth: true
                title: "Caches"
                bytes: 3456789012
                rows: gallery.items
                isOn: item => item.id === "a" || item.id === "c"
            }
            GroupCard {
                Layout.fillWidth: true
                title: "Empty group"
                bytes: 0
                rows: []
            }
            Row {
                spacing: 10
                SizePill {
                    bytes: 0
                }
                SizePill {
                    bytes: -5
                }
                SizePill {
                    bytes: 1
                }
                SizePill {
                    bytes: 123456789
                }
                RiskBadge {
                    risk: "caution"
                }
                RiskBadge {
                    risk: "safe"
                }
            }
            Row {
                spacing: 10
                BigButton {
                    title: "Remove"
                    symbol: "trash"
                }
                BigButton {
                    title: "Erase"
                    symbol: "flame"
                    role: "destructive"
                }
                GlassButton {
                    text: "Small"
                    small: true
                }
                GlassButton {
                    text: "Disabled"
                    enabled: false
                }
            }
            LogDisclosure {
                Layout.fillWidth: true
                lines: ["$ rm -rf ~/Library/Caches/x", "trashed ~/Library/Caches/y", "failed: z"]
            }
            LogDisclosure {
                Layout.fillWidth: true
                open: true
                lines: ["$ rm -rf ~/Library/Caches/x", "trashed ~/Library/Caches/y", "failed: z"]
            }
            LogDisclosure {
                lines: []
            }
            ConsoleView {
                Layout.fillWidth: true
                lines: ["$ sorvick relocate-models", "found 3 model folders", "42% copied"]
            }
            TaskPaneView {
                Layout.fillWidth: true
                Layout.preferredHeight: 700
                vm: gallery.pane
                symbol: "archivebox"
                destructiveMessage: "Each model folder is copied to /Volumes/Storage, verified, deleted here and replaced by a link."
                status: Component {
                    Text {
                        text: "Storage drive connected"
                        color: "white"
                        font: Theme.fixedFont(12)
                    }
                }
            }
        }

        // Onboarding visuals.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            OnboardingBackground {
                anchors.fill: parent
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 20
                spacing: 16

                Row {
                    spacing: 10
                    WelcomeHero {
                        pulse: false
                    }
                    PermissionIcon {
                        tint: Qt.rgba(0.3, 0.6, 1, 1)
                        symbol: "externaldrive.fill.badge.person.crop"
                    }
                }
                Row {
                    spacing: 10
                    CheckBadge {
                        size: 104
                    }
                    CheckBadge {
                        size: 110
                        pulse: true
                        discColor: Qt.rgba(0.3, 0.82, 0.55, 1)
                    }
                }
                Row {
                    spacing: 8
                    StatusPill {
                        status: "granted"
                    }
                    StatusPill {
                        status: "denied"
                    }
                    StatusPill {
                        status: "unknown"
                    }
                }
                Column {
                    spacing: 12
                    PrimaryPill {
                        text: "Open Settings"
                        tint: Qt.rgba(0.3, 0.6, 1, 1)
                    }
                    SecondaryPill {
                        text: "Check again"
                    }
                    ContinuePill {
                    }
                    Row {
                        spacing: 12
                        BackPill {
                        }
                        NextPill {
                            text: "Next"
                            symbol: "chevron.right"
                        }
                    }
                }
                FeatureRow {
                    width: 480
                    index: 0
                    icon: "sparkles"
                    color: Qt.rgba(0.55, 0.5, 1, 1)
                    title: "Smart Scan"
                    desc: "One pass over caches, logs and leftovers, with every finding listed before anything goes."
                }
                FeatureRow {
                    width: 480
                    index: 1
                    icon: "lock.shield.fill"
                    color: Qt.rgba(1, 0.46, 0.3, 1)
                    title: "Secure Wipe"
                    desc: "Erase for good and hunt down every trace."
                }
                Row {
                    spacing: 6
                    Repeater {
                        model: 5
                        Item {
                            id: slot
                            required property int index
                            width: dot.width
                            height: dot.height
                            StepDot {
                                id: dot
                                index: slot.index
                                step: 2
                            }
                        }
                    }
                }
            }
        }
    }
}
