#pragma once

#include "BackupCopies.h"
#include "BackupSources.h"
#include "SQLite.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reading one known personal-data file of the open backup, in the first form the backup is
// open in (natively decrypted, unpacked, plain). A file is matched only by its own domain and
// relative path, never by its name elsewhere in the backup: a file of the same name in another
// domain or folder is another file. Blocks; touches no model.
namespace ArtifactData {

struct Read
{
    enum class Outcome {
        Found,
        Absent, // not in the backup (or no form of the backup to look in)
        Failed, // in the backup, but it could not be read or decrypted
    };
    Outcome outcome = Outcome::Absent;
    QByteArray bytes;

    [[nodiscard]] bool found() const { return outcome == Outcome::Found; }
};

// The whole file at this domain and relative path.
[[nodiscard]] Read read(const BackupSources &sources, const QString &domain,
                        const QString &relativePath);

// Where that file is read from, without reading it; none with the reason (Absent or Failed)
// when it can't be.
[[nodiscard]] std::optional<BackupCopies::Source> locate(const BackupSources &sources,
                                                         const QString &domain,
                                                         const QString &relativePath,
                                                         Read::Outcome *why = nullptr);

// Where an unpacked folder keeps a file: domain, "/", relative path, for a domain of one plain
// component and a relative path without "." or ".." components; none otherwise.
[[nodiscard]] std::optional<QString> unpackedRelative(const QString &domain,
                                                      const QString &relativePath);

// The row test of a database: Empty when no table holds a row, HasData at the first table
// that does, Failed when the file is not a database that can be read. The file is opened so
// that nothing is ever written beside it: rowTest takes a file beneath root (BackupPath),
// rowTestAt a path of a database (with links refused for a backup's own file).
enum class Rows { Empty, HasData, Failed };
[[nodiscard]] Rows rowTest(const QString &root, const QString &relative);
[[nodiscard]] Rows rowTestAt(const QString &path, SQLite::Links links);

// Copies database bytes (and its "-wal" when given) to a new "vxs_<UUID>.sqlite" in the
// private temporary folder, runs the row test there and removes the copies again. Failed
// when the copy can't be written.
[[nodiscard]] Rows rowTestOfCopy(const QByteArray &database, const std::optional<QByteArray> &wal);

} // namespace ArtifactData
