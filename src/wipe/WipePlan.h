#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The pure decisions of a secure wipe: what may never be a target, the command lines, the
// probes' readings and the closing sentence.
namespace WipePlan {

// Why a path must never be wiped (the whole disk, the home folder, a top-level or system
// folder, a mounted drive, the app itself), or none when it may be.
[[nodiscard]] std::optional<QString> protectedReason(const QString &path, const QString &home,
                                                     const QString &appPath,
                                                     const QStringList &mountPoints);

// Whether overwriting reaches the old blocks on a file system: not on copy-on-write ones,
// which write every change somewhere new.
[[nodiscard]] bool overwriteReaches(const QString &fsType);

// The command that overwrites every file under a path three times, then removes it.
[[nodiscard]] QString overwriteCommand(const QString &path);

// One "tmutil deletelocalsnapshots" per mount point, in the given order.
[[nodiscard]] QStringList snapshotDeleteCommands(const QStringList &mountPoints);
// "tmutil delete -p" for every path, joined into one line.
[[nodiscard]] QString backupDeleteCommand(const QStringList &paths);

// The probes' readings.
[[nodiscard]] bool fileVaultIsOn(const QString &fdesetupOutput);
[[nodiscard]] QStringList localSnapshots(const QString &tmutilOutput);
[[nodiscard]] int timeMachineDestinations(const QString &tmutilOutput);

// The files under which the freedesktop thumbnail cache keeps pictures of a file.
[[nodiscard]] QStringList thumbnailFiles(const QString &filePath, const QString &cacheRoot);

struct Verdict
{
    QString text;
    bool good = false;
};
// The closing sentence: all clear only without a gap and with every target on an encrypted
// volume.
[[nodiscard]] Verdict verdict(const QStringList &gaps, bool allEncrypted);

// The last n characters of a text (all of it when shorter).
[[nodiscard]] QString tail(const QString &text, int n);

} // namespace WipePlan
