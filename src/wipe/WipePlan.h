#pragma once

#include "SecureEraser.h"
#include "WipeGuard.h"
#include "WipeRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The pure decisions of a secure wipe: the texts of refusals and of every file's outcome, the
// steps and gaps counted in files, the command lines, the probes' readings and the closing
// sentence.
namespace WipePlan {

// What follows "“path” can't be wiped: " for a refusal.
[[nodiscard]] QString refusalText(WipeGuard::Refusal why);

// What follows "“path” can't be wiped: " when the path can't be looked up (errno).
[[nodiscard]] QString lookUpText(int error);

// The title of the overwrite step: what this system's file systems allow.
[[nodiscard]] QString overwriteTitle();

// A short reason for one entry's outcome ("has other names", "can't be removed: ...").
[[nodiscard]] QString noteText(const SecureEraser::Note &note);
// What became of a target the walk did not run over ("already gone", ...); empty otherwise.
[[nodiscard]] QString targetText(const SecureEraser::TargetResult &result);

// One target of a run and what became of it.
struct RunTarget
{
    QString name; // as shown
    SecureEraser::TargetResult result;
};

struct StepText
{
    WipeStep::State state = WipeStep::State::Pending;
    QString detail;
};

// The overwrite and delete steps, counted in files; a step that did nothing is never done.
// adminNote, when not empty, tells why administrator rights did not help.
[[nodiscard]] StepText overwriteStep(const QList<RunTarget> &run);
[[nodiscard]] StepText deleteStep(const QList<RunTarget> &run, const QString &adminNote);
// The gaps the walk leaves, in files: what was not overwritten and why, what still exists.
[[nodiscard]] QStringList eraseGaps(const QList<RunTarget> &run);
// The counts of all targets that were walked.
[[nodiscard]] SecureEraser::Tally runTally(const QList<RunTarget> &run);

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
// volume; when nothing was removed at all it says so instead of "Removed" (and when files were
// overwritten but none removed, says that).
[[nodiscard]] Verdict verdict(const QStringList &gaps, bool allEncrypted,
                              bool anythingRemoved = true, bool anythingOverwrittenKept = false);

// The last n characters of a text (all of it when shorter).
[[nodiscard]] QString tail(const QString &text, int n);

} // namespace WipePlan
