import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvane

// The settings sheet's "Appearance" page: a grouped form whose controls write their
// settings as they change.
Flickable {
    id: form

    contentHeight: group.implicitHeight + 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    palette.button: Theme.quaternaryFill
    palette.buttonText: Theme.textPrimary
    palette.window: Theme.dark ? "#262733" : "white"
    palette.windowText: Theme.textPrimary
    palette.base: Theme.quaternaryFill
    palette.text: Theme.textPrimary
    palette.highlight: Theme.accent
    palette.highlightedText: "white"
    palette.light: Theme.alpha(Theme.accent, 0.35)
    palette.mid: Theme.alpha(Theme.textPrimary, 0.3)
    palette.dark: Theme.textPrimary
    palette.midlight: Theme.alpha(Theme.textPrimary, 0.12)

    function capitalised(name) {
        return name.length > 0 ? name.charAt(0).toUpperCase() + name.slice(1) : name
    }

    Rectangle {
        id: group
        width: form.width
        implicitHeight: rows.implicitHeight + 24
        radius: 10
        color: Theme.alpha(Theme.textPrimary, 0.05)
        border.width: Theme.hairline
        border.color: Theme.alpha(Theme.textPrimary, 0.08)

        ColumnLayout {
            id: rows
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: "Appearance"
                    color: Theme.textPrimary
                    font: Theme.sizedFont(13)
                }
                Item { Layout.fillWidth: true }
                SettingsPicker {
                    objectName: "appearancePicker"
                    labels: Appearance.appearanceLabels
                    Layout.preferredWidth: Math.max(260, wholeLabelsWidth)
                    currentIndex: AppSettings.appearance
                    onActivated: index => AppSettings.appearance = index
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: "Accent"
                    color: Theme.textPrimary
                    font: Theme.sizedFont(13)
                }
                Item { Layout.fillWidth: true }
                KitComboBox {
                    id: accentPicker
                    objectName: "accentPicker"
                    Layout.preferredWidth: 200
                    model: Appearance.accentNames
                    // A stored name that is not in the palette matches no choice.
                    currentIndex: Appearance.accentNames.indexOf(AppSettings.accent)
                    displayText: currentIndex >= 0 ? form.capitalised(currentText) : ""
                    onActivated: index => AppSettings.accent = Appearance.accentNames[index]
                    delegate: KitComboEntry {
                        required property string modelData
                        required property int index
                        width: accentPicker.width
                        highlighted: accentPicker.highlightedIndex === index
                        contentItem: Row {
                            spacing: 8
                            Symbol {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "circle.fill"
                                size: 14
                                color: Appearance.accentColor(modelData)
                            }
                            Text {
                                textFormat: Text.PlainText
                                anchors.verticalCenter: parent.verticalCenter
                                text: form.capitalised(modelData)
                                color: Theme.textPrimary
                                font: Theme.sizedFont(13)
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Text {
                    textFormat: Text.PlainText
                    text: "Text size"
                    color: Theme.textPrimary
                    font: Theme.sizedFont(13)
                }
                Item { Layout.fillWidth: true }
                KitComboBox {
                    id: sizePicker
                    objectName: "textSizePicker"
                    Layout.preferredWidth: 200
                    model: Appearance.textScaleLabels
                    currentIndex: AppSettings.textScale >= 0 && AppSettings.textScale < count
                                  ? AppSettings.textScale : -1
                    onActivated: index => AppSettings.textScale = index
                }
            }

            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "Larger sizes scale the whole app for easier reading."
                color: Theme.textSecondary
                font: Theme.font(Appearance.Caption)
                wrapMode: Text.WordWrap
            }

            SettingsToggle {
                objectName: "menuBarToggle"
                Layout.fillWidth: true
                text: "Show Korvane in the menu bar"
                checked: AppSettings.menuBarExtra
                onToggled: AppSettings.menuBarExtra = checked
            }

            SettingsToggle {
                objectName: "sentinelToggle"
                Layout.fillWidth: true
                text: "Watch the Trash whenever Korvane is open"
                checked: AppSettings.sentinelAtLaunch
                onToggled: AppSettings.sentinelAtLaunch = checked
            }
        }
    }
}
