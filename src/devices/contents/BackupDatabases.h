#pragma once

#include "BackupQueries.h"
#include "BackupSources.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Where the queries find a database of the open backup, in its unpacked or plain form (the
// natively decrypted form goes through the model's decrypted copies). Pure lookups in the file
// lists of BackupSources; any thread.
namespace BackupDatabases {

using Database = BackupQueries::Database;

// The five main databases and the voicemail one, with the key of their decrypted copy, the name and path hint they
// are searched by in an unpacked folder, and their place in a plain backup.
struct MainDatabase
{
    const char *key;
    const char *name;
    const char *hint; // a text the unpacked path must contain, or nullptr
    const char *domain;
    const char *relativePath;
};
[[nodiscard]] const MainDatabase *mainDatabase(const QString &key);

// A plain backup's stored file of exactly this domain and relative path, with the stored file
// of its log when the backup holds one.
[[nodiscard]] std::optional<Database> plain(const BackupSources &sources, const QString &domain,
                                            const QString &relativePath);
// The first file of the unpacked folder named name whose path contains hint.
[[nodiscard]] std::optional<Database> extracted(const BackupSources &sources, const QString &name,
                                                const QString &hint = {});
// A main database by its key: the decrypted copy, else the unpacked folder, else the plain
// backup.
[[nodiscard]] std::optional<Database>
main(const BackupSources &sources, const QMap<QString, QString> &nativeDBs, const QString &key);
// The unpacked folder, else the plain backup: name and hint in the unpacked folder, the
// domain and relative path in the plain backup.
[[nodiscard]] std::optional<Database> unpackedOrPlain(const BackupSources &sources,
                                                      const QString &name, const QString &hint,
                                                      const QString &domain,
                                                      const QString &relativePath);

// A file of one domain whose relative path contains fragment (letter case ignored), in the
// unpacked folder when there is one, else in the plain backup (where its stored file must
// exist). A natively decrypted backup is asked with nativeCandidate instead.
[[nodiscard]] std::optional<Database> inDomain(const BackupSources &sources, const QString &domain,
                                               const QString &fragment);
// The relative path of the file a natively decrypted backup gives for a domain and fragment:
// the first listed whose path contains the fragment and ends in ".sqlite", else the first
// whose path contains it.
[[nodiscard]] std::optional<QString>
nativeCandidate(const QString &manifestDB, const QString &domain, const QString &fragment);

} // namespace BackupDatabases
