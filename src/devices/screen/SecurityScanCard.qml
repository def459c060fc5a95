import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Korvane

// The security scan of the open backup: starts the model's threat scan and lists what it
// found, each finding marked by its severity (0 red, 1 orange, anything else blue).
Card {
    id: card

    required property DeviceModel vm
    required property bool locked

    function severityColor(severity) {
        return severity === 0 ? Theme.systemRed : severity === 1 ? Theme.systemOrange : Qt.rgba(0.04, 0.52, 1.0, 1)
    }
    function severitySymbol(severity) {
        return severity === 0 ? "exclamationmark.octagon.fill" : severity === 1 ? "exclamationmark.triangle.fill" : "info.circle.fill"
    }

    padding: 16
    spacing: 10

    RowLayout {
        width: parent.width
        spacing: 8
        Symbol {
            name: "shield.lefthalf.filled.badge.checkmark"
            size: Theme.font(Appearance.Title3).pixelSize + 2
            color: Theme.accent
        }
        Text {
            text: "Security scan"
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Title3, Font.DemiBold)
            color: Theme.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
        Spinner {
            objectName: "threatSpinner"
            visible: card.vm.isScanningThreats
            running: visible
            implicitWidth: 16
            implicitHeight: 16
        }
        GlassButton {
            objectName: "scanThreats"
            prominent: true
            small: true
            symbol: "magnifyingglass"
            text: card.vm.isScanningThreats ? "Scanning…" : "Scan for threats"
            enabled: !card.vm.isScanningThreats && !card.locked
            onClicked: card.vm.startScanThreats()
        }
    }
    Text {
        width: parent.width
        text: Qt.platform.os === "osx" ? "Checks this backup for stalkerware, jailbreak traces, rogue configuration or MDM profiles, and profile-install phishing. It all happens on your Mac, and nothing gets uploaded." : "Checks this backup for stalkerware, jailbreak traces, rogue configuration or MDM profiles, and profile-install phishing. It all happens on your computer, and nothing gets uploaded."
        textFormat: Text.PlainText
        font: Theme.font(Appearance.Caption)
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
    RowLayout {
        objectName: "threatLocked"
        visible: card.locked
        width: parent.width
        spacing: 5
        Symbol {
            name: "lock.fill"
            size: Theme.font(Appearance.Caption).pixelSize + 1
            color: Theme.systemOrange
        }
        Text {
            text: "Decrypt the backup to run the full scan."
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Caption)
            color: Theme.systemOrange
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    RowLayout {
        objectName: "threatsClean"
        visible: card.vm.threatScanned && card.vm.threatFindings.length === 0 && card.vm.threatsNotChecked.length === 0
        width: parent.width
        spacing: 6
        Symbol {
            name: "checkmark.seal.fill"
            size: Theme.font(Appearance.Callout).pixelSize + 2
            color: Theme.systemGreen
        }
        Text {
            text: "No known threats found in this backup."
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Callout, Font.DemiBold)
            color: Theme.systemGreen
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    // Checks that could not run: what they didn't read found nothing, so there is no clean
    // line, only what was left out and why.
    RowLayout {
        objectName: "threatsNotChecked"
        visible: card.vm.threatScanned && card.vm.threatsNotChecked.length > 0
        width: parent.width
        spacing: 6
        Symbol {
            name: "questionmark.circle"
            size: Theme.font(Appearance.Callout).pixelSize + 2
            color: Theme.systemOrange
            Layout.alignment: Qt.AlignTop
        }
        Text {
            objectName: "threatsNotCheckedText"
            text: (card.vm.threatFindings.length === 0 ? "No known threats found in what could be read. " : "") + "Not checked: " + Appearance.shownBody(card.vm.threatsNotChecked.join(", ")) + "."
            textFormat: Text.PlainText
            font: Theme.font(Appearance.Callout)
            color: Theme.textPrimary
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
    Column {
        visible: card.vm.threatScanned
        width: parent.width
        spacing: 8
        Repeater {
            model: card.vm.threatScanned ? card.vm.threatFindings : []
            delegate: Item {
                id: finding
                required property var modelData
                readonly property color tint: card.severityColor(modelData.severity)
                objectName: "finding"
                width: parent ? parent.width : 0
                implicitHeight: findingRow.implicitHeight + 20

                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: Theme.alpha(finding.tint, 0.1)
                }
                // The bar along the leading edge grows with the row.
                Rectangle {
                    x: 0
                    y: 4
                    width: 3
                    height: parent.height - 8
                    radius: 1.5
                    color: finding.tint
                }
                RowLayout {
                    id: findingRow
                    x: 12
                    y: 10
                    width: parent.width - 24
                    spacing: 10
                    Symbol {
                        objectName: "findingSymbol"
                        name: card.severitySymbol(finding.modelData.severity)
                        size: Theme.font(Appearance.Callout).pixelSize + 3
                        color: finding.tint
                        Layout.preferredWidth: 24
                        Layout.alignment: Qt.AlignTop
                    }
                    ColumnLayout {
                        spacing: 2
                        Layout.fillWidth: true
                        Text {
                            text: Appearance.shownBody(finding.modelData.title)
                            textFormat: Text.PlainText
                            font: Theme.font(Appearance.Callout, Font.DemiBold)
                            color: Theme.textPrimary
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        Text {
                            text: Appearance.shownBody(finding.modelData.detail)
                            textFormat: Text.PlainText
                            font: Theme.font(Appearance.Caption2)
                            color: Theme.textSecondary
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }
}
