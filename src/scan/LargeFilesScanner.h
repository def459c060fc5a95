#pragma once

#include "ScanItem.h"
#include "SystemRoot.h"

#include <QList>
#include <QString>
#include <QStringList>

// The personal folders the large-files and duplicates lists search, in search order: the
// user's Downloads, Documents, Desktop, Movies (videos), Music and Pictures (UserFolders: the
// home folder's of those names, each followed by the one this system names for it where that
// is another, "~/Videos"), then the shared folder.
[[nodiscard]] QStringList personalFolders(const QString &home, const QString &shared);

// Where the large-files list looks. The defaults are the real folders; tests point them at a
// fixture tree.
struct LargeFilesRoots
{
    QString home;
    QString shared = systemRootPath(QStringLiteral("/Users/Shared"));

    // The personal folders, the shared folder and the usual virtual-machine folders, in
    // search order.
    [[nodiscard]] QStringList folders() const;
    [[nodiscard]] static LargeFilesRoots current();
};

// The large-files list's scanner: every regular file above minMB mebibytes in the folders,
// at most the 600 largest of each folder, each path once, grouped by the folder that holds
// it and sorted largest first. Walks the folders itself (symbolic links are not followed),
// so any file name, a line feed included, is listed as it is. Blocks; never fails.
[[nodiscard]] QList<ScanItem>
scanLargeFiles(qint64 minMB = 100, const LargeFilesRoots &roots = LargeFilesRoots::current());
