#pragma once

#include "ScanItem.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Where the deep clean looks. The defaults are the real folders; tests point them at a
// fixture tree.
struct SystemJunkRoots
{
    QString home;          // the user's home folder
    QString systemLibrary; // the machine-wide Library folder
    QString trash;         // the folder that holds trashed files
    QDateTime now;         // the moment installer ages are measured from

    [[nodiscard]] static SystemJunkRoots current();
};

// The deep clean's scanner: caches, logs and crash reports, saved window state, sandboxed
// app caches, Mail downloads, device backups, old installers, Quick Look and font caches and
// the Trash, one row per location found, in that order. Blocks while it measures with du;
// never fails.
[[nodiscard]] QList<ScanItem>
scanSystemJunk(const SystemJunkRoots &roots = SystemJunkRoots::current());

// The one command that empties a Trash folder for good, leaving the folder itself.
[[nodiscard]] QString emptyTrashCommand(const QString &trash);
