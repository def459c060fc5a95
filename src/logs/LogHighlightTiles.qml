import QtQuick
import QtQuick.Layouts
import Korvane

// Up to four figures of the last analysis: high-priority findings, error and warning lines,
// and the noisiest log when there is one.
Item {
    id: tiles

    required property LogsModel vm

    readonly property int errorSum: {
        let sum = 0
        for (const s of vm.stats)
            sum += s.errors
        return sum
    }
    readonly property int warningSum: {
        let sum = 0
        for (const s of vm.stats)
            sum += s.warnings
        return sum
    }
    readonly property var noisiest: { vm.stats; return vm.noisiestVariant() }
    readonly property color gray: "#8e8e93"
    // With no log read, no figure was measured: none reads as a count, least of all a green 0.
    readonly property bool checked: vm.readCount > 0
    readonly property var entries: {
        const list = [
            { symbol: "exclamationmark.triangle.fill", value: checked ? String(vm.highCount) : "Not checked",
              color: !checked ? gray : vm.highCount >= 1 ? Theme.systemRed : Theme.systemGreen,
              label: "High-priority issues", compact: !checked },
            { symbol: "xmark.octagon.fill", value: checked ? String(errorSum) : "–",
              color: errorSum >= 21 ? Theme.systemOrange : gray,
              label: "Error lines found", compact: false },
            { symbol: "exclamationmark.circle.fill", value: checked ? String(warningSum) : "–",
              color: warningSum >= 1 ? "#ffd60a" : gray,
              label: "Warning lines", compact: false }
        ]
        if (noisiest && checked)
            list.push({ symbol: "waveform.path.ecg", value: noisiest.name,
                        color: noisiest.errors >= 8 ? Theme.systemRed : noisiest.errors >= 1 ? Theme.systemOrange : gray,
                        label: "Noisiest log · " + Appearance.counted(noisiest.errors + noisiest.warnings, "hit"), compact: true })
        return list
    }
    readonly property int columns: Math.max(1, Math.floor((width + 12) / (200 + 12)))

    implicitHeight: grid.implicitHeight

    GridLayout {
        id: grid
        width: parent.width
        columns: tiles.columns
        columnSpacing: 12
        rowSpacing: 12

        // A fixed set of tiles that read their figures: new figures never remake a tile
        // while the grid is laying the old ones out.
        Repeater {
            model: 4
            delegate: Card {
                id: tile
                required property int index
                readonly property var modelData: tiles.entries[Math.min(index, tiles.entries.length - 1)]
                objectName: "tile" + (index + 1)
                visible: index < tiles.entries.length
                readonly property bool isGray: Qt.colorEqual(modelData.color, tiles.gray)
                Layout.fillWidth: true
                Layout.preferredWidth: 200
                Layout.fillHeight: true
                padding: 14
                spacing: 6

                Symbol {
                    name: tile.modelData.symbol
                    size: 18
                    color: tile.modelData.color
                }
                Text {
                    objectName: "value"
                    width: parent.width
                    text: Appearance.shownBody(tile.modelData.value)
                    textFormat: Text.PlainText
                    color: tile.isGray ? Theme.textPrimary : tile.modelData.color
                    font: tile.modelData.compact ? Theme.font(Appearance.Headline, Font.DemiBold, Appearance.Rounded)
                                                 : Theme.font(Appearance.Title, Font.Bold, Appearance.Rounded)
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    maximumLineCount: 2
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Theme.smallestFit(font.pixelSize, Math.round(font.pixelSize * 0.7))
                    elide: Text.ElideRight
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "label"
                    width: parent.width
                    text: Appearance.shownText(tile.modelData.label)
                    color: Theme.textSecondary
                    font: Theme.font(Appearance.Caption)
                    elide: Text.ElideRight
                }
            }
        }
    }
}
