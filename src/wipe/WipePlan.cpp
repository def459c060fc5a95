#include "WipePlan.h"

#include "Counted.h"
#include "Files.h"
#include "NativePath.h"
#include "Shell.h"

#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace WipePlan {

namespace {

// A name from the walk for a report: bytes shown safely, cut to what a line can hold.
QString shownName(const std::string &path)
{
    const auto slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    QString name = NativePath::visible(QByteArray::fromStdString(last.empty() ? path : last));
    constexpr qsizetype kShownNameCap = 80;
    if (name.size() > kShownNameCap)
        name = name.left(kShownNameCap - 1) + u'…';
    return name;
}

QString errorText(int error)
{
    return error > 0 ? qt_error_string(error) : QString();
}

QString withError(const QString &text, int error)
{
    const QString why = errorText(error);
    return why.isEmpty() ? text : text + QStringLiteral(": ") + why;
}

constexpr int kListedNames = 5;

// "a (why), b (why) and 3 more"; left out counts entries not listed at all.
QString nameList(const QStringList &items, quint64 leftOut)
{
    QStringList shown = items.mid(0, kListedNames);
    QString text = shown.join(QStringLiteral(", "));
    const quint64 more = quint64(items.size() - shown.size()) + leftOut;
    if (more > 0)
        text += QStringLiteral(" and %1 more").arg(more);
    return text;
}

bool walked(const SecureEraser::TargetResult &r)
{
    return r.state == SecureEraser::TargetState::Walked ||
           r.state == SecureEraser::TargetState::Stopped;
}

QStringList copyingFileSystems(const QList<RunTarget> &run)
{
    QStringList names;
    for (const RunTarget &t : run) {
        const QString fs = QString::fromStdString(t.result.fileSystem);
        if (!fs.isEmpty() && !names.contains(fs))
            names.append(fs);
    }
    return names;
}

} // namespace

QString refusalText(WipeGuard::Refusal why)
{
    switch (why) {
    case WipeGuard::Refusal::NotFullPath:
        return QStringLiteral("it is not a full path");
    case WipeGuard::Refusal::WholeDisk:
        return QStringLiteral("it is the whole disk");
    case WipeGuard::Refusal::HomeOrHoldsHome:
        return QStringLiteral("it is your home folder or holds it");
    case WipeGuard::Refusal::TopLevel:
        return QStringLiteral("it is a top-level folder of the system");
    case WipeGuard::Refusal::MountRoot:
        return QStringLiteral("drives are mounted there");
    case WipeGuard::Refusal::SystemFolder:
        return QStringLiteral("it belongs to the system");
    case WipeGuard::Refusal::MountPoint:
        return QStringLiteral("it is a mounted drive; erase drives with the card below");
    case WipeGuard::Refusal::HoldsMountPoint:
        return QStringLiteral("a drive is mounted inside it");
    case WipeGuard::Refusal::HoldsApp:
        return QStringLiteral("it holds Korvane itself");
    case WipeGuard::Refusal::MountsUnknown:
        return QStringLiteral("the list of mounted drives can't be read, so a drive inside it "
                              "can't be ruled out");
    case WipeGuard::Refusal::OtherUsersItem:
        return QStringLiteral("it belongs to another user");
    }
    return QStringLiteral("it can't be checked");
}

QString lookUpText(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("nothing is there");
    case ENAMETOOLONG:
        return QStringLiteral("its path, or a name in it, is longer than this system allows "
                              "(%1 bytes for a path, %2 for a name)")
            .arg(PATH_MAX)
            .arg(NAME_MAX);
    default:
        return withError(QStringLiteral("it can't be looked at"), error);
    }
}

QString overwriteTitle()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("Overwrite the contents (non-APFS drives only)");
#else
    return QStringLiteral("Overwrite the contents (where the file system allows it)");
#endif
}

QString noteText(const SecureEraser::Note &note)
{
    using SecureEraser::Why;
    if (note.outcome == SecureEraser::Outcome::NeedsAdmin)
        return QStringLiteral("needs administrator rights");
    if (note.outcome == SecureEraser::Outcome::NotReached) {
        if (note.why == Why::Stopped)
            return note.isFolder ? QStringLiteral(
                                       "not reached: the wipe was stopped first, with all it holds")
                                 : QStringLiteral("not reached: the wipe was stopped first");
        return note.why == Why::TooDeep
                   ? (note.isFolder ? QStringLiteral("not reached: too deep, with all it holds")
                                    : QStringLiteral("not reached: too deep"))
                   : QStringLiteral("not reached: changed before it was opened");
    }
    if (note.outcome == SecureEraser::Outcome::Overwritten) {
        switch (note.why) {
        case Why::SharesData:
            return QStringLiteral("overwritten; the part files that were not wiped share stays "
                                  "with them");
        case Why::Moved:
            return QStringLiteral("overwritten; the file system moved it off some of its old "
                                  "blocks, which stay in the free space");
        default:
            return QStringLiteral("overwritten");
        }
    }
    if (note.outcome == SecureEraser::Outcome::OverwrittenKept) {
        switch (note.why) {
        case Why::RemoveNeedsAdmin:
            return QStringLiteral("overwritten; removing it needs administrator rights");
        case Why::Replaced:
            return QStringLiteral("overwritten; its name was changed before it could be removed");
        case Why::Stopped:
            return QStringLiteral("overwritten; not removed: the wipe was stopped first");
        default:
            return QStringLiteral("overwritten; ") +
                   withError(QStringLiteral("can't be removed"), note.error);
        }
    }
    switch (note.why) {
    case Why::OtherNames:
        return QStringLiteral("has other names");
    case Why::CopyOnWrite:
        return QStringLiteral("its file system keeps old copies");
    case Why::Overlay:
        return QStringLiteral("an overlay keeps the original");
    case Why::OverwriteFailed:
        return withError(QStringLiteral("overwrite failed"), note.error);
    case Why::NotWritable:
        return withError(QStringLiteral("can't be written"), note.error);
    case Why::RemoveFailed:
        return withError(QStringLiteral("can't be removed"), note.error);
    case Why::Unreadable:
        return withError(QStringLiteral("can't be read"), note.error);
    case Why::Replaced:
        return QStringLiteral("changed while it was wiped");
    case Why::TooDeep:
        return QStringLiteral("nested too deep");
    case Why::OtherFileSystem:
        return QStringLiteral("another drive, left alone");
    case Why::Stopped:
        return QStringLiteral("stopped part-way through its overwrite");
    case Why::NotEmpty:
        return QStringLiteral("still holds items");
    case Why::KnownFolder:
        return QStringLiteral("another name of a folder that is never wiped, left alone");
    case Why::SharesData:
        return QStringLiteral("shares its data with files that were not wiped");
    case Why::Moved:
        return QStringLiteral("the file system moved it off its old blocks");
    case Why::RemoveNeedsAdmin:
        return QStringLiteral("removing it needs administrator rights");
    case Why::None:
        break;
    }
    return QStringLiteral("kept");
}

QString targetText(const SecureEraser::TargetResult &result)
{
    using SecureEraser::TargetState;
    switch (result.state) {
    case TargetState::Walked:
        return {};
    case TargetState::Refused:
        return result.refusal ? refusalText(*result.refusal) : QStringLiteral("refused");
    case TargetState::Changed:
        return QStringLiteral("it changed since it was added; add it again");
    case TargetState::Gone:
        return QStringLiteral("already gone");
    case TargetState::Unreachable:
        return withError(QStringLiteral("can't be reached"), result.error);
    case TargetState::Stopped:
        return QStringLiteral("not finished before the stop");
    }
    return {};
}

SecureEraser::Tally runTally(const QList<RunTarget> &run)
{
    SecureEraser::Tally tally;
    for (const RunTarget &t : run) {
        if (walked(t.result))
            tally += t.result.tally;
    }
    return tally;
}

namespace {

// A tally's count as the count-and-noun helpers take it.
qint64 number(quint64 count)
{
    return qint64(std::min<quint64>(count, quint64(INT64_MAX)));
}

QString bytesText(quint64 bytes)
{
    return formatBytes(qint64(std::min<quint64>(bytes, quint64(INT64_MAX))));
}

// What of the overwritten files stays on the disk: the old blocks they share with files that
// were not wiped, and old blocks the file system moved them off.
QString sharedPartText(const SecureEraser::Tally &t)
{
    QString text;
    if (t.overwrittenPartShared > 0)
        text += QStringLiteral("; the part of ") +
                counted(number(t.overwrittenPartShared), QStringLiteral("file")) +
                QStringLiteral(" that files which were not wiped share (%1) stays with them")
                    .arg(bytesText(t.sharedBytes));
    if (t.overwrittenPartMoved > 0)
        text += QStringLiteral("; the file system moved ") +
                countedAgreeing(number(t.overwrittenPartMoved), QStringLiteral("file"),
                                QStringLiteral(" off %1 of its old blocks"),
                                QStringLiteral(" off %1 of their old blocks"))
                    .arg(bytesText(t.movedBytes)) +
                QStringLiteral(" instead of overwriting them");
    return text;
}

} // namespace

StepText overwriteStep(const QList<RunTarget> &run)
{
    const SecureEraser::Tally t = runTally(run);
    const bool stopped = std::any_of(run.begin(), run.end(), [](const RunTarget &r) {
        return r.result.state == SecureEraser::TargetState::Stopped;
    });
    // Every file was reached and had its data overwritten (or held none).
    const bool allReached =
        t.removedNotOverwritten == 0 && t.kept == 0 && t.needsAdmin == 0 && t.notReached == 0;
    // Overwritten, whether or not the name could be removed afterwards.
    const quint64 overwritten = t.overwritten + t.overwrittenKept;
    if (!stopped && allReached) {
        if (overwritten > 0 && t.overwrittenKept == 0)
            return {WipeStep::State::Done,
                    QStringLiteral("Overwrote ") +
                        counted(number(overwritten), QStringLiteral("file")) +
                        QStringLiteral(" three times before deleting") + sharedPartText(t)};
        if (overwritten > 0)
            return {WipeStep::State::Done,
                    QStringLiteral("Overwrote ") +
                        counted(number(overwritten), QStringLiteral("file")) +
                        QStringLiteral(" three times; %1 of them could not be deleted afterwards")
                            .arg(t.overwrittenKept) +
                        sharedPartText(t)};
        return {WipeStep::State::Skipped, QStringLiteral("no file held any data to overwrite")};
    }
    if (!stopped && overwritten == 0 && t.kept == 0 && t.needsAdmin == 0 && t.notReached == 0 &&
        t.removedNotOverwritten == t.notOverwrittenCopied) {
#ifdef Q_OS_MACOS
        return {WipeStep::State::Skipped,
                QStringLiteral("APFS copies files instead of overwriting them, and SSDs quietly "
                               "move data around too, so overwriting can't reach the old copy. "
                               "Encryption is what actually protects it.")};
#else
        return {WipeStep::State::Skipped,
                QStringLiteral("The file system here (%1) keeps old copies instead of "
                               "overwriting in place, and SSDs quietly move data around too, so "
                               "overwriting can't reach the old copy. Encryption is what "
                               "actually protects it.")
                    .arg(copyingFileSystems(run).join(QStringLiteral(", ")))};
#endif
    }
    QStringList items;
    quint64 leftOut = 0;
    for (const RunTarget &target : run) {
        if (!walked(target.result))
            continue;
        leftOut += target.result.notesLeftOut;
        for (const SecureEraser::Note &note : target.result.notes) {
            const bool dataLeft = note.outcome == SecureEraser::Outcome::RemovedNotOverwritten ||
                                  note.outcome == SecureEraser::Outcome::NotReached ||
                                  ((note.outcome == SecureEraser::Outcome::Kept ||
                                    note.outcome == SecureEraser::Outcome::NeedsAdmin) &&
                                   !note.isFolder);
            if (dataLeft)
                items.append(shownName(note.path) + QStringLiteral(" (") + noteText(note) + u')');
        }
    }
    QString detail = QStringLiteral("Overwrote ") +
                     counted(number(overwritten), QStringLiteral("file")) +
                     QStringLiteral(" three times") + sharedPartText(t);
    if (!items.isEmpty())
        detail += QStringLiteral("; not overwritten: ") + nameList(items, leftOut);
    if (stopped)
        detail += QStringLiteral("; stopped before the end");
    return {WipeStep::State::Failed, detail};
}

StepText deleteStep(const QList<RunTarget> &run, const QString &adminNote)
{
    const SecureEraser::Tally t = runTally(run);
    QStringList items;
    quint64 leftOut = 0;
    bool stopped = false;
    for (const RunTarget &target : run) {
        const SecureEraser::TargetResult &r = target.result;
        stopped = stopped || r.state == SecureEraser::TargetState::Stopped;
        if (!walked(r)) {
            items.append(target.name + QStringLiteral(" (") + targetText(r) + u')');
            continue;
        }
        leftOut += r.notesLeftOut;
        for (const SecureEraser::Note &note : r.notes) {
            if (note.outcome == SecureEraser::Outcome::Kept ||
                note.outcome == SecureEraser::Outcome::NeedsAdmin ||
                note.outcome == SecureEraser::Outcome::LeftAlone ||
                note.outcome == SecureEraser::Outcome::OverwrittenKept ||
                note.outcome == SecureEraser::Outcome::NotReached)
                items.append(shownName(note.path) + QStringLiteral(" (") + noteText(note) + u')');
        }
    }
    const bool everything = items.isEmpty() && !stopped && t.kept == 0 && t.needsAdmin == 0 &&
                            t.leftAlone == 0 && t.foldersKept == 0 && t.overwrittenKept == 0 &&
                            t.notReached == 0;
    const QString removed =
        QStringLiteral("Removed ") + counted(number(t.removed()), QStringLiteral("file")) +
        QStringLiteral(" and ") + counted(number(t.foldersRemoved), QStringLiteral("folder"));
    if (everything)
        return {WipeStep::State::Done, removed};
    QString detail =
        t.removed() + t.foldersRemoved == 0 ? QStringLiteral("Nothing was removed") : removed;
    if (!items.isEmpty())
        detail += QStringLiteral("; kept: ") + nameList(items, leftOut);
    if (stopped)
        detail += QStringLiteral("; stopped before the end, what was not reached is kept");
    if (!adminNote.isEmpty())
        detail += QStringLiteral("; ") + adminNote;
    return {WipeStep::State::Failed, detail};
}

QStringList eraseGaps(const QList<RunTarget> &run)
{
    const SecureEraser::Tally t = runTally(run);
    QStringList gaps;
    if (t.notOverwrittenLinked > 0)
        gaps.append(
            countedAgreeing(number(t.notOverwrittenLinked), QStringLiteral("file"),
                            QStringLiteral(" has other names, so its data stays reachable"),
                            QStringLiteral(" have other names, so their data stays reachable")));
    if (t.notOverwrittenCopied > 0)
        gaps.append(countedAgreeing(number(t.notOverwrittenCopied), QStringLiteral("file"),
                                    QStringLiteral(" was on %1"), QStringLiteral(" were on %1"))
                        .arg(copyingFileSystems(run).join(QStringLiteral(", "))) +
                    QStringLiteral(", which keeps old copies an overwrite can't reach"));
    if (t.notOverwrittenShared > 0)
        gaps.append(countedAgreeing(number(t.notOverwrittenShared), QStringLiteral("file"),
                                    QStringLiteral(" shared its data"),
                                    QStringLiteral(" shared their data")) +
                    QStringLiteral(" with files that were not wiped, so it stays reachable "
                                   "through them"));
    if (t.overwrittenPartShared > 0)
        gaps.append(countedAgreeing(number(t.overwrittenPartShared), QStringLiteral("file"),
                                    QStringLiteral(" shared %1 of its data"),
                                    QStringLiteral(" shared %1 of their data"))
                        .arg(bytesText(t.sharedBytes)) +
                    QStringLiteral(" with files that were not wiped, which still hold that "
                                   "part"));
    if (t.overwrittenPartMoved > 0)
        gaps.append(QStringLiteral("the file system moved ") +
                    countedAgreeing(number(t.overwrittenPartMoved), QStringLiteral("file"),
                                    QStringLiteral(" off %1 of its old blocks"),
                                    QStringLiteral(" off %1 of their old blocks"))
                        .arg(bytesText(t.movedBytes)) +
                    QStringLiteral(" instead of overwriting them, so they stay in the free "
                                   "space"));
    const quint64 otherNotOverwritten = t.removedNotOverwritten - t.notOverwrittenLinked -
                                        t.notOverwrittenCopied - t.notOverwrittenShared;
    if (otherNotOverwritten > 0)
        gaps.append(
            countedAgreeing(number(otherNotOverwritten), QStringLiteral("file"),
                            QStringLiteral(" could not be overwritten before it was removed"),
                            QStringLiteral(" could not be overwritten before they were removed")));
    if (t.overwrittenKept > 0)
        gaps.append(countedAgreeing(number(t.overwrittenKept), QStringLiteral("file"),
                                    QStringLiteral(" was overwritten, but its name remains"),
                                    QStringLiteral(" were overwritten, but their names remain")));
    if (t.notReached > 0)
        gaps.append(countedAgreeing(
            number(t.notReached), QStringLiteral("item"),
            QStringLiteral(" was not reached, so nothing in it was overwritten"),
            QStringLiteral(" were not reached, so nothing in them was overwritten")));
    int gone = 0;
    bool stillThere =
        t.kept > 0 || t.needsAdmin > 0 || t.leftAlone > 0 || t.foldersKept > 0 || t.notReached > 0;
    bool stopped = false;
    for (const RunTarget &target : run) {
        switch (target.result.state) {
        case SecureEraser::TargetState::Gone:
            ++gone;
            break;
        case SecureEraser::TargetState::Stopped:
            stopped = true;
            break;
        case SecureEraser::TargetState::Walked:
            break;
        default:
            stillThere = true;
        }
    }
    if (stillThere || stopped)
        gaps.append(QStringLiteral("some items still exist"));
    if (gone > 0)
        gaps.append(countedAgreeing(
            gone, QStringLiteral("item"),
            QStringLiteral(" was already gone, so nothing of it was overwritten"),
            QStringLiteral(" were already gone, so nothing of them was overwritten")));
    if (stopped)
        gaps.append(QStringLiteral("the wipe was stopped before it reached everything"));
    return gaps;
}

QStringList snapshotDeleteCommands(const QStringList &mountPoints)
{
    QStringList commands;
    for (const QString &mount : mountPoints)
        commands.append(QStringLiteral("tmutil deletelocalsnapshots ") + shellQuoted(mount));
    return commands;
}

QString backupDeleteCommand(const QStringList &paths)
{
    QStringList commands;
    for (const QString &path : paths)
        commands.append(QStringLiteral("tmutil delete -p ") + shellQuoted(path));
    return commands.join(QStringLiteral("; "));
}

bool fileVaultIsOn(const QString &fdesetupOutput)
{
    return fdesetupOutput.contains(QStringLiteral("FileVault is On"));
}

QStringList localSnapshots(const QString &tmutilOutput)
{
    QStringList names;
    for (const QString &line : tmutilOutput.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("com.apple")))
            names.append(line);
    }
    return names;
}

int timeMachineDestinations(const QString &tmutilOutput)
{
    int count = 0;
    for (const QString &line : tmutilOutput.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("Name")))
            ++count;
    }
    return count;
}

QStringList thumbnailFiles(const QString &filePath, const QString &cacheRoot)
{
    // The cache names each picture by the MD5 of the file's URI.
    const QByteArray uri = QUrl::fromLocalFile(filePath).toEncoded();
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
        QStringLiteral(".png");
    QStringList files;
    for (const char *size : {"normal", "large", "x-large", "xx-large"})
        files.append(cacheRoot + u'/' + QString::fromLatin1(size) + u'/' + name);
    const QStringList failed =
        QDir(cacheRoot + QStringLiteral("/fail")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &folder : failed)
        files.append(cacheRoot + QStringLiteral("/fail/") + folder + u'/' + name);
    return files;
}

Verdict verdict(const QStringList &gaps, bool allEncrypted, bool anythingRemoved,
                bool anythingOverwrittenKept)
{
    if (!anythingRemoved && anythingOverwrittenKept && !gaps.isEmpty())
        return {QStringLiteral("Overwritten, but not removed: ") + gaps.join(QStringLiteral("; ")) +
                    u'.',
                false};
    if (!anythingRemoved && !gaps.isEmpty())
        return {QStringLiteral("Nothing was wiped: ") + gaps.join(QStringLiteral("; ")) + u'.',
                false};
    if (!gaps.isEmpty())
        return {QStringLiteral("Removed, but with some gaps: ") + gaps.join(QStringLiteral("; ")) +
                    u'.',
                false};
    if (allEncrypted)
        return {QStringLiteral("Done. Nothing Korvane can reach still has a copy, and since the "
                               "disk is encrypted, any freed space is just unreadable scrambled "
                               "data."),
                true};
    return {QStringLiteral("Removed, but at least one item was on a drive without encryption. "
                           "The freed space there could still be recovered until the drive reuses "
                           "it. Turn on FileVault, or encrypt the drive, to close that gap."),
            false};
}

QString tail(const QString &text, int n)
{
    return text.size() <= n ? text : text.right(n);
}

} // namespace WipePlan
