#pragma once

#include "ScanItem.h"
#include "SystemRoot.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Where the duplicates list looks, and what it leaves alone. The defaults are the real
// folders; tests point them at a fixture tree.
struct DuplicateRoots
{
    QString home;
    QString shared = systemRootPath(QStringLiteral("/Users/Shared"));
    // Files already trashed are never offered.
    QString trash;

    // The personal folders and the shared folder, in search order (which decides the kept
    // copy among equally long paths).
    [[nodiscard]] QStringList folders() const;
    [[nodiscard]] static DuplicateRoots current();
};

// Asked now and then during a search; true ends it early with nothing found.
using DuplicateCancel = std::function<bool()>;

// One set of files with identical content: the paths in kept-copy order (the first stays),
// each as its own bytes (a name need not be text). Hard links of one file count once, under
// the name found first.
struct DuplicateSet
{
    qint64 bytes = 0;
    QList<QByteArray> paths;
    QByteArray digest; // the SHA-256 of the content they share
};

// The sets of identical regular files above minBytes under the folders. Files are grouped
// by size, then by a quick hash of their first and last 4 KiB (of all of a small file),
// then by a quick hash of all of it, and files still together are told the same only by
// SHA-256 of their whole content. The walk and every reading stage run on `threads` threads
// (0: every core); each file is read at most once per stage. Unreadable files are left out;
// a cancelled search finds no sets. Each folder's walk stays on its file system and mount:
// the file systems mounted inside one are not entered, and leftOut (when given) gets their
// paths.
[[nodiscard]] QList<DuplicateSet> findDuplicateSets(const QStringList &folders, qint64 minBytes,
                                                    const QString &excluded = {},
                                                    const DuplicateCancel &cancel = {},
                                                    int perFolderCap = 20000, int threads = 0,
                                                    QList<QByteArray> *leftOut = nullptr);

// The duplicates list's scanner: every extra copy of files above minKB kibibytes as a row
// that moves it to the Trash, largest first. Copies inside app bundles, photo libraries and
// version-control folders, and names that are hard links of another file, are listed but
// not ticked. Each row carries its kept twin and both files as they were found (see
// ListedTwin.h). Blocks; never fails.
[[nodiscard]] QList<ScanItem>
scanDuplicates(qint64 minKB = 200, const DuplicateRoots &roots = DuplicateRoots::current(),
               const DuplicateCancel &cancel = {});

// Whether trashing this copy needs a closer look: it lies inside an app bundle, a photo
// library or a version-control folder.
[[nodiscard]] bool isProtectedCopy(const QString &path);
