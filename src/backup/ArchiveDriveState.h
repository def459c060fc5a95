#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the developer snapshot pane shows of the archive drive, read in one go off the GUI
// thread.
struct ArchiveDriveState
{
    bool mounted = false;
    std::optional<qint64> freeBytes;
    // The "latest" link's target exactly as the link stores it
    std::optional<QString> latest;
    // Entries of the snapshot folder whose names begin with a numeral, greatest first
    QStringList snapshots;

    friend bool operator==(const ArchiveDriveState &, const ArchiveDriveState &) = default;
};

// Reads the state of the drive mounted at root, whose snapshots lie in snapshotFolder. A
// folder that merely exists at root on another file system's folder is not the drive.
[[nodiscard]] ArchiveDriveState readArchiveDriveState(const QString &root,
                                                      const QString &snapshotFolder);

// The snapshot names among a folder's entry names: not empty, a numeral first (any numeric
// character), sorted with the greatest name first.
[[nodiscard]] QStringList snapshotNames(const QStringList &entries);
