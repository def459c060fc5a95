import QtQuick
import Korvane

// The six live tiles of one sample in an adaptive grid. The tiles are made once; every new
// sample only changes their figures.
Grid {
    id: grid
    property var snapshot

    // Larger text asks for wider tiles, so a caption keeps to its line.
    readonly property real minimumCell: 150 * Theme.fontScale
    readonly property real cellWidth: AdaptiveColumns.width(width, minimumCell, 100000, 10)
    columns: AdaptiveColumns.count(width, minimumCell, 10)
    spacing: 10

    MeterTile {
        objectName: "tile-cpu"
        width: grid.cellWidth
        label: "CPU"
        symbol: "cpu"
        fraction: grid.snapshot.cpuUsage
        caption: Math.round(grid.snapshot.cpuUsage * 100) + "% · load " + grid.snapshot.loadAvg.toFixed(1)
    }
    MeterTile {
        objectName: "tile-memory"
        width: grid.cellWidth
        label: "Memory"
        symbol: "memorychip"
        fraction: grid.snapshot.memTotal >= 1 ? grid.snapshot.memUsed / grid.snapshot.memTotal : 0
        caption: Appearance.formatBytes(grid.snapshot.memUsed) + " of " + Appearance.formatBytes(grid.snapshot.memTotal)
    }
    MeterTile {
        objectName: "tile-disk"
        width: grid.cellWidth
        label: "Disk"
        symbol: "internaldrive"
        fraction: grid.snapshot.diskTotal >= 1 ? (grid.snapshot.diskTotal - grid.snapshot.diskFree) / grid.snapshot.diskTotal : 0
        caption: Appearance.formatBytes(grid.snapshot.diskFree) + " free"
    }
    FigureTile {
        objectName: "tile-battery"
        width: grid.cellWidth
        label: "Battery"
        symbol: "battery.100"
        value: grid.snapshot.battery < 0 ? "No battery" : grid.snapshot.battery + "%" + (grid.snapshot.charging ? " \u26A1\uFE0E" : "")
    }
    FigureTile {
        objectName: "tile-uptime"
        width: grid.cellWidth
        label: "Uptime"
        symbol: "clock"
        value: Appearance.shownBody(grid.snapshot.uptimeText)
    }
    FigureTile {
        objectName: "tile-processes"
        width: grid.cellWidth
        label: "Processes"
        symbol: "square.stack.3d.up"
        value: grid.snapshot.processes
    }
}
