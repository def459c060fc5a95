#pragma once

#include "BackupCrypto.h"
#include "BackupFileList.h"

#include <QString>

#include <atomic>
#include <memory>

// Copying every file of one app's backup domain into a folder of the user's, from each form a
// backup can be open in (see BackupSources). Each copy goes through ConfinedFolder, so a path
// from the backup never writes outside the destination, and nothing already there is replaced.
// Everything here blocks; run it off the GUI thread.
namespace AppDataExtraction {

// How an extraction went, file by file.
struct Tally
{
    qint64 copied = 0;   // new files written
    qint64 existing = 0; // a file of that name was there already: kept, not counted as copied
    qint64 unsafe = 0;   // the path led out of the destination or through a link: left out
    qint64 failed = 0;   // the file or its folder could not be written
    // The first kNamedFailures of those, each its path in the domain and why.
    QStringList failedNames;
    qint64 notDecrypted = 0; // its stored file is there but would not decrypt: left out
    // The first kNamedFailures of those, each its path in the domain and, when known, why.
    QStringList notDecryptedNames;
    bool stopped = false; // asked to stop before every file was reached
    bool destinationMade = false;
    QString destinationError; // why the destination could not be made or opened

    friend bool operator==(const Tally &, const Tally &) = default;
};

// How many of the files that would not decrypt the status names.
inline constexpr int kNamedFailures = 3;

// Set by another thread to stop an extraction between two files, or between two pieces of one.
using StopFlag = std::atomic<bool>;

// The natively decrypted listing holds at most this many files of the domain.
inline constexpr int kNativeLimit = 100'000;
// A plain backup's file list is read up to this many rows.
inline constexpr qsizetype kManifestLimit = 500'000;

// The destination for one app: the chosen folder, "/", and the app's name with every blank
// made a hyphen. The name is made one safe folder name: "/" and NUL become hyphens, and a name
// of dots only (or none) becomes "App-data".
[[nodiscard]] QString destinationFor(const QString &folder, const QString &appName);
// Whether a destination path can be used: not empty and without a ".." component.
[[nodiscard]] bool usableDestination(const QString &destination);
// Whether path is folder itself or lies below it, links and "." or ".." resolved as far as the
// path exists (a part not made yet is read as written). Guards the backups, which are never
// written, against a destination chosen inside one.
[[nodiscard]] bool isInsideFolder(const QString &path, const QString &folder);
// Whether a domain can name a folder of an unpacked backup: one component, not "." or "..".
[[nodiscard]] bool usableDomain(const QString &domain);

// Every listed file of the domain (at most kNativeLimit) decrypted and written at its relative
// path, or under its id when the path is empty.
[[nodiscard]] Tally fromNative(const QString &manifestDB, const QString &backupFolder,
                               const BackupCrypto::Keybag &keybag, const QString &domain,
                               const QString &destination, const StopFlag *stop = nullptr);
// Every regular file below the domain's folder of an unpacked backup, at its path inside that
// folder. Links are neither followed nor copied. A domain without a folder gives nothing and
// leaves the destination unmade.
[[nodiscard]] Tally fromUnpacked(const QString &unpackedFolder, const QString &domain,
                                 const QString &destination, const StopFlag *stop = nullptr);
// Every file of the domain in a plain backup's file list (its first kManifestLimit rows) whose
// stored copy exists, at its relative path (or its id). A list that could not be read (none)
// gives nothing.
[[nodiscard]] Tally fromManifest(const std::shared_ptr<const BackupFileList> &list,
                                 const QString &backupFolder, const QString &domain,
                                 const QString &destination, const StopFlag *stop = nullptr);

// The model's final line: "Extracted N files from D to P", then what was kept or left out
// (a file that would not decrypt named), or "Stopped after extracting N files …".
[[nodiscard]] QString statusText(const Tally &tally, const QString &domain,
                                 const QString &destination);

} // namespace AppDataExtraction
