#pragma once

#include "BackupQueries.h"
#include "BackupSources.h"
#include "DeviceModelBackupPhoto.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The photo and video files of one domain of the open backup, and the Photos library's
// assets found among its files. Blocking; run off the GUI thread on a copy of the sources.
// Only the first bytes of a file whose name tells nothing are read (or, natively decrypted,
// decrypted in memory), and every list and read has its bound.
namespace BackupPhotoListing {

struct Request
{
    QString domain;
    std::optional<QString> pathText;  // lower case; a path must contain it
    std::optional<QString> extension; // lower case; the only one accepted
    bool videos = false;              // without an extension: videos as well as pictures
};

struct Limits
{
    int nativeRows = 100'000;         // rows of the decrypted file list
    qsizetype manifestRows = 500'000; // rows of a plain Manifest.db
    qsizetype folderFiles = 20'000;   // files of an unpacked domain folder
    qsizetype records = 5'000;        // the listing stops at this length
    int sniffs = 8'000;               // natively decrypted heads per listing
};

// The extensions a request accepts.
[[nodiscard]] QSet<QString> extensionsFor(const Request &request);

// The files of the request's domain that pass the path test, from the first form the backup
// is open in (natively decrypted, unpacked, plain). Without a path text and an extension, a
// file that fails the test is still listed when its first bytes are a picture.
[[nodiscard]] QList<DeviceModelBackupPhoto> list(const BackupSources &sources,
                                                 const Request &request, const Limits &limits = {});

// The library's statement over one asset table.
[[nodiscard]] QString libraryStatement(const QString &table, const QString &filter);
// The lower-cased "media/<directory>/<file name>" of each asset the filter selects, from the
// first asset table that answers; empty when neither does.
[[nodiscard]] QSet<QString> libraryPaths(const BackupQueries::Database &library,
                                         const QString &filter);
// The camera-roll files at those paths, from the first form the backup is open in.
[[nodiscard]] QList<DeviceModelBackupPhoto>
libraryFiles(const BackupSources &sources, const QSet<QString> &paths, const Limits &limits = {});

} // namespace BackupPhotoListing
