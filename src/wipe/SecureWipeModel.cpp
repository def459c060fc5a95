#include "SecureWipeModel.h"

#include "WipePlan.h"

#include "Continuation.h"
#include "Files.h"
#include "HomeFolder.h"
#include "Shell.h"
#include "WorkPool.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace {

// A walk for cached thumbnails stops here: enough for any real selection.
constexpr int kThumbnailWalkLimit = 100000;

QStringList mountPointsNow()
{
    QStringList mounts;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (table.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = table.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() > 4) {
                // The kernel writes blanks and backslashes in mount points as octal escapes.
                QString mount = QString::fromUtf8(fields.at(4));
                mount.replace(QStringLiteral("\\040"), QStringLiteral(" "));
                mount.replace(QStringLiteral("\\011"), QStringLiteral("\t"));
                mount.replace(QStringLiteral("\\012"), QStringLiteral("\n"));
                mount.replace(QStringLiteral("\\134"), QStringLiteral("\\"));
                mounts.append(mount);
            }
        }
    }
    return mounts;
}

QString thumbnailCacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/thumbnails");
}

// The cached thumbnails of every file under the given paths (taken before they are deleted).
QStringList thumbnailsOf(const QStringList &paths)
{
    const QString root = thumbnailCacheRoot();
    QStringList found;
    int walked = 0;
    auto take = [&](const QString &file) {
        for (const QString &candidate : WipePlan::thumbnailFiles(file, root)) {
            if (QFileInfo(candidate).isFile())
                found.append(candidate);
        }
    };
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink()) {
            QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext() && walked++ < kThumbnailWalkLimit)
                take(it.next());
        } else {
            take(path);
        }
    }
    return found;
}

bool removeItem(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

WipeStep pendingStep(const QString &id, const QString &title)
{
    WipeStep step;
    step.id = id;
    step.title = title;
    return step;
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

SecureWipeModel::SecureWipeModel(QObject *parent) : QObject(parent) {}

QUrl SecureWipeModel::homeFolderUrl()
{
    return QUrl::fromLocalFile(homeFolder());
}

QVariantList SecureWipeModel::targetsValue() const
{
    QVariantList list;
    for (const WipeTarget &target : m_targets)
        list.append(QVariant::fromValue(target));
    return list;
}

qint64 SecureWipeModel::totalBytes() const
{
    qint64 sum = 0;
    for (const WipeTarget &target : m_targets)
        sum += target.bytes;
    return sum;
}

QVariantList SecureWipeModel::stepsValue() const
{
    QVariantList list;
    for (const WipeStep &step : m_steps)
        list.append(QVariant::fromValue(step));
    return list;
}

QVariant SecureWipeModel::verdictValue() const
{
    return m_verdict ? QVariant(*m_verdict) : QVariant();
}

void SecureWipeModel::setRefusal(const QString &text)
{
    if (text == m_refusal)
        return;
    m_refusal = text;
    emit refusalChanged();
}

void SecureWipeModel::setBusy(bool busy)
{
    if (busy == m_isBusy)
        return;
    m_isBusy = busy;
    emit isBusyChanged();
}

void SecureWipeModel::setVerdict(const std::optional<QString> &text, bool good)
{
    if (text == m_verdict && good == m_verdictGood)
        return;
    m_verdict = text;
    m_verdictGood = good;
    emit verdictChanged();
}

void SecureWipeModel::setStep(const QString &id, WipeStep::State state, const QString &detail)
{
    for (WipeStep &step : m_steps) {
        if (step.id == id) {
            step.state = state;
            step.detail = detail;
            emit stepsChanged();
            return;
        }
    }
}

void SecureWipeModel::add(const QList<QUrl> &urls)
{
    if (m_isBusy) {
        setRefusal(QStringLiteral("A wipe is running: add more when it has finished."));
        return;
    }
    const QString home = homeFolder();
    const QString app = QCoreApplication::applicationFilePath();
    const QStringList mounts = mountPointsNow();
    QList<QUrl> fresh;
    QString refusal;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile()) {
            refusal = QStringLiteral("Only files on this computer can be wiped.");
            continue;
        }
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (const auto why = WipePlan::protectedReason(path, home, app, mounts)) {
            refusal = QStringLiteral("\u201c%1\u201d can't be wiped: %2.").arg(path, *why);
            continue;
        }
        const QUrl clean = QUrl::fromLocalFile(path);
        const bool listed = std::any_of(m_targets.begin(), m_targets.end(),
                                        [&](const WipeTarget &t) { return t.url == clean; });
        if (!listed)
            fresh.append(clean);
    }
    setRefusal(refusal);
    if (fresh.isEmpty())
        return;
    QPointer<SecureWipeModel> self(this);
    Continuation::after(QtConcurrent::run(workPool(), [fresh] {
        QList<WipeTarget> measured;
        for (const QUrl &url : fresh) {
            WipeTarget target;
            target.url = url;
            const QFileInfo info(url.toLocalFile());
            target.isDirectory = info.isDir() && !info.isSymLink();
            target.bytes = info.exists() ? diskUsageBytes(url.toLocalFile()) : 0;
            target.volume = VolumeInfo::readContaining(url.toLocalFile());
            measured.append(target);
        }
        return measured;
    })).then(this, [self](const QList<WipeTarget> &measured) {
        if (!self || self->m_isBusy)
            return;
        // The same item may have been added twice before the first measurement came back.
        qsizetype added = 0;
        for (const WipeTarget &target : measured) {
            const bool listed =
                std::any_of(self->m_targets.cbegin(), self->m_targets.cend(),
                            [&](const WipeTarget &t) { return t.url == target.url; });
            if (!listed) {
                self->m_targets.append(target);
                ++added;
            }
        }
        if (added == 0)
            return;
        emit self->targetsChanged();
        self->setVerdict(std::nullopt, false);
        self->m_steps.clear();
        emit self->stepsChanged();
    });
}

void SecureWipeModel::remove(const QUrl &url)
{
    if (m_isBusy)
        return;
    const QString path = url.toLocalFile();
    const qsizetype removed =
        m_targets.removeIf([&](const WipeTarget &t) { return t.path() == path; });
    if (removed > 0)
        emit targetsChanged();
}

void SecureWipeModel::clear()
{
    if (m_isBusy)
        return;
    if (!m_targets.isEmpty()) {
        m_targets.clear();
        emit targetsChanged();
    }
    m_steps.clear();
    emit stepsChanged();
    setVerdict(std::nullopt, false);
    setRefusal(QString());
}

SecureWipeModel::Environment SecureWipeModel::probeEnvironment(const QString &home)
{
    Environment environment;
#ifdef Q_OS_MACOS
    environment.fileVaultOn =
        WipePlan::fileVaultIsOn(runShell(QStringLiteral("fdesetup status 2>/dev/null")));
    environment.localSnapshots = WipePlan::localSnapshots(
        runShell(QStringLiteral("tmutil listlocalsnapshots / 2>/dev/null")));
    environment.destinations = WipePlan::timeMachineDestinations(
        runShell(QStringLiteral("tmutil destinationinfo 2>/dev/null")));
#else
    // Disk encryption here is the home folder's volume sitting on an encrypted device; local
    // snapshots and backup destinations have no one place to ask, so they stay unchecked.
    if (const auto volume = VolumeInfo::readContaining(home))
        environment.fileVaultOn = volume->encrypted;
#endif
    Q_UNUSED(home)
    return environment;
}

void SecureWipeModel::loadEnvironment()
{
    const QString home = homeFolder();
    QPointer<SecureWipeModel> self(this);
    Continuation::after(QtConcurrent::run(workPool(), [home] {
        return probeEnvironment(home);
    })).then(this, [self](const Environment &environment) {
        if (!self)
            return;
        self->m_environment = environment;
        self->m_environmentLoaded = true;
        emit self->environmentChanged();
    });
}

void SecureWipeModel::wipe()
{
    if (m_targets.isEmpty() || m_isBusy)
        return;
    // Checked again: a folder may have become a mount point since it was added.
    const QString app = QCoreApplication::applicationFilePath();
    const QStringList mounts = mountPointsNow();
    for (const WipeTarget &target : std::as_const(m_targets)) {
        if (const auto why = WipePlan::protectedReason(target.path(), homeFolder(), app, mounts)) {
            setRefusal(QStringLiteral("Nothing was wiped: “%1” can't be wiped: %2.")
                           .arg(target.path(), *why));
            return;
        }
    }
    setBusy(true);
    setVerdict(std::nullopt, false);
    setRefusal(QString());
    // The run works on the targets as they are now, whatever is added or removed meanwhile.
    m_runTargets = m_targets;
    m_runPaths.clear();
    for (const WipeTarget &target : std::as_const(m_runTargets))
        m_runPaths.append(target.path());
    m_gaps.clear();
    m_thumbnails.clear();
    m_steps = {
        pendingStep(QStringLiteral("overwrite"),
                    QStringLiteral("Overwrite the contents (non-APFS drives only)")),
        pendingStep(QStringLiteral("delete"),
                    QStringLiteral("Delete permanently (skips the Trash)")),
        pendingStep(QStringLiteral("snapshots"),
                    QStringLiteral("Remove local Time Machine snapshots")),
        pendingStep(QStringLiteral("backups"), QStringLiteral("Remove from Time Machine backups")),
        pendingStep(QStringLiteral("icloud"), QStringLiteral("Check for iCloud copies")),
        pendingStep(QStringLiteral("quicklook"),
                    QStringLiteral("Clear Quick Look thumbnail cache")),
        pendingStep(QStringLiteral("spotlight"),
                    QStringLiteral("Confirm Spotlight no longer lists it")),
        pendingStep(QStringLiteral("clipboard"), QStringLiteral("Clear the clipboard"))};
    emit stepsChanged();
    const QString home = homeFolder();
    const QStringList paths = m_runPaths;
    QPointer<SecureWipeModel> self(this);
    // The environment is probed afresh, and the thumbnails of what is about to go are found
    // while the files still exist.
    Continuation::after(QtConcurrent::run(workPool(), [home, paths] {
        return std::make_pair(probeEnvironment(home), thumbnailsOf(paths));
    })).then(this, [self](const std::pair<Environment, QStringList> &prepared) {
        if (!self)
            return;
        self->m_environment = prepared.first;
        self->m_environmentLoaded = true;
        emit self->environmentChanged();
        self->m_thumbnails = prepared.second;
        int candidates = 0;
        for (const WipeTarget &t : std::as_const(self->m_runTargets))
            candidates += t.volume && WipePlan::overwriteReaches(t.volume->fsType) ? 1 : 0;
        self->setStep(QStringLiteral("overwrite"), WipeStep::State::Running);
        self->runOverwrite(0, true, candidates);
    });
}

void SecureWipeModel::runOverwrite(qsizetype index, bool allOk, int candidates)
{
    while (index < m_runTargets.size()) {
        const WipeTarget &target = m_runTargets.at(index);
        if (target.volume && WipePlan::overwriteReaches(target.volume->fsType) &&
            exists(target.path()))
            break;
        ++index;
    }
    if (index >= m_runTargets.size()) {
        if (candidates == 0) {
            setStep(
                QStringLiteral("overwrite"), WipeStep::State::Skipped,
                QStringLiteral("APFS copies files instead of overwriting them, and SSDs quietly "
                               "move data around too, so overwriting can't reach the old copy. "
                               "Encryption is what actually protects it."));
        } else if (allOk) {
            setStep(
                QStringLiteral("overwrite"), WipeStep::State::Done,
                QStringLiteral("Overwrote %1 item(s) three times before deleting").arg(candidates));
        } else {
            setStep(QStringLiteral("overwrite"), WipeStep::State::Failed,
                    QStringLiteral("some items couldn't be overwritten"));
            m_gaps.append(QStringLiteral("some items may not have been overwritten"));
        }
        setStep(QStringLiteral("delete"), WipeStep::State::Running);
        runDelete();
        return;
    }
    QPointer<SecureWipeModel> self(this);
    Continuation::after(runShellAsync(WipePlan::overwriteCommand(m_runTargets.at(index).path())))
        .then(this, [self, index, allOk, candidates](const ShellResult &result) {
            if (self)
                self->runOverwrite(index + 1, allOk && result.status == 0, candidates);
        });
}

void SecureWipeModel::runDelete()
{
    const QStringList paths = m_runPaths;
    QPointer<SecureWipeModel> self(this);
    Continuation::after(QtConcurrent::run(workPool(), [paths] {
        QStringList failed;
        for (const QString &path : paths) {
            if (exists(path) && !removeItem(path))
                failed.append(path);
        }
        return failed;
    })).then(this, [self](const QStringList &failed) {
        if (self)
            self->runAdminRemovals(failed, {});
    });
}

void SecureWipeModel::runAdminRemovals(QStringList failed, QStringList notRemoved)
{
    if (failed.isEmpty()) {
        if (!notRemoved.isEmpty()) {
            setStep(QStringLiteral("delete"), WipeStep::State::Failed,
                    QStringLiteral("couldn't remove: ") + notRemoved.join(QStringLiteral(", ")));
            m_gaps.append(QStringLiteral("some items still exist"));
        } else {
            setStep(QStringLiteral("delete"), WipeStep::State::Done,
                    QStringLiteral("Removed %1 item(s)").arg(m_runTargets.size()));
        }
        runSnapshots();
        return;
    }
    const QString path = failed.takeFirst();
    QPointer<SecureWipeModel> self(this);
    Continuation::after(runShellAsAdmin(QStringLiteral("rm -rf -- ") + shellQuoted(path)))
        .then(this, [self, path, failed, notRemoved](const ShellResult &result) mutable {
            if (!self)
                return;
            // Removed means gone, whatever the status says.
            if (result.status != 0 || exists(path))
                notRemoved.append(QFileInfo(path).fileName());
            self->runAdminRemovals(failed, notRemoved);
        });
}

void SecureWipeModel::runSnapshots()
{
    const QString id = QStringLiteral("snapshots");
    setStep(id, WipeStep::State::Running);
    if (!m_environment.localSnapshots) {
        setStep(id, WipeStep::State::Skipped,
                QStringLiteral("local snapshots can't be listed on this system"));
        m_gaps.append(QStringLiteral("local snapshots could not be checked"));
        runBackups();
        return;
    }
    if (m_environment.localSnapshots->isEmpty()) {
        setStep(id, WipeStep::State::Skipped, QStringLiteral("no local snapshots on this Mac"));
        runBackups();
        return;
    }
    QStringList mounts;
    for (const WipeTarget &target : std::as_const(m_runTargets)) {
        if (target.volume && !mounts.contains(target.volume->mountPoint))
            mounts.append(target.volume->mountPoint);
    }
    // Nothing to run: no step is reported done for a command that never ran.
    if (mounts.isEmpty()) {
        setStep(id, WipeStep::State::Skipped,
                QStringLiteral("the items' volumes are unknown, so no snapshot could be removed"));
        m_gaps.append(QStringLiteral("local snapshots still hold a copy"));
        runBackups();
        return;
    }
    const int count = int(m_environment.localSnapshots->size());
    QPointer<SecureWipeModel> self(this);
    Continuation::after(
        runShellAsAdmin(WipePlan::snapshotDeleteCommands(mounts).join(QStringLiteral("; "))))
        .then(this, [self, id, count](const ShellResult &result) {
            if (!self)
                return;
            if (result.status == 0) {
                self->setStep(id, WipeStep::State::Done,
                              QStringLiteral("Deleted %1 snapshot(s)").arg(count));
            } else {
                self->setStep(id, WipeStep::State::Failed,
                              result.output.isEmpty() ? QStringLiteral("declined or not permitted")
                                                      : result.output);
                self->m_gaps.append(QStringLiteral("local snapshots still hold a copy"));
            }
            self->runBackups();
        });
}

void SecureWipeModel::runBackups()
{
    const QString id = QStringLiteral("backups");
    setStep(id, WipeStep::State::Running);
    if (!m_environment.destinations) {
        setStep(id, WipeStep::State::Skipped,
                QStringLiteral("backups can't be checked on this system"));
        m_gaps.append(QStringLiteral("backups could not be checked"));
        runICloud();
        return;
    }
    if (*m_environment.destinations == 0) {
        setStep(id, WipeStep::State::Skipped,
                QStringLiteral("no Time Machine destination is configured"));
        runICloud();
        return;
    }
    QPointer<SecureWipeModel> self(this);
    Continuation::after(runShellAsAdmin(WipePlan::backupDeleteCommand(m_runPaths)))
        .then(this, [self, id](const ShellResult &result) {
            if (!self)
                return;
            if (result.status == 0) {
                self->setStep(id, WipeStep::State::Done,
                              QStringLiteral("removed from all backups"));
            } else {
                self->setStep(
                    id, WipeStep::State::Failed,
                    QStringLiteral("Time Machine refused. The backup disk may be "
                                   "unplugged, or Korvane may not have Full Disk Access. ") +
                        WipePlan::tail(result.output, 120));
                self->m_gaps.append(QStringLiteral("Time Machine backups may still hold a copy"));
            }
            self->runICloud();
        });
}

void SecureWipeModel::runICloud()
{
    const auto inCloud = std::count_if(m_runTargets.begin(), m_runTargets.end(),
                                       [](const WipeTarget &t) { return t.inICloud(); });
    if (inCloud == 0) {
        setStep(QStringLiteral("icloud"), WipeStep::State::Skipped,
                QStringLiteral("not inside iCloud Drive"));
    } else {
        setStep(QStringLiteral("icloud"), WipeStep::State::Failed,
                QStringLiteral("%1 item(s) were in iCloud Drive: also delete them from Recently "
                               "Deleted at icloud.com")
                    .arg(inCloud));
        m_gaps.append(QStringLiteral("iCloud keeps deleted files for 30 days"));
    }
    runThumbnails();
}

void SecureWipeModel::runThumbnails()
{
    const QString id = QStringLiteral("quicklook");
    setStep(id, WipeStep::State::Running);
    QPointer<SecureWipeModel> self(this);
#ifdef Q_OS_MACOS
    Continuation::after(runShellAsync(QStringLiteral("qlmanage -r cache >/dev/null 2>&1")))
        .then(this, [self, id](const ShellResult &result) {
            if (!self)
                return;
            if (result.status == 0) {
                self->setStep(id, WipeStep::State::Done, QStringLiteral("thumbnail cache reset"));
            } else {
                self->setStep(id, WipeStep::State::Failed,
                              QStringLiteral("qlmanage reported an error"));
                self->m_gaps.append(QStringLiteral("cached thumbnails may still show it"));
            }
            self->runSpotlight();
        });
#else
    const QStringList thumbnails = m_thumbnails;
    Continuation::after(QtConcurrent::run(workPool(), [thumbnails] {
        int left = 0;
        for (const QString &file : thumbnails) {
            if (!QFile::remove(file) && QFileInfo::exists(file))
                ++left;
        }
        return left;
    })).then(this, [self, id, count = thumbnails.size()](int left) {
        if (!self)
            return;
        if (left > 0) {
            self->setStep(id, WipeStep::State::Failed,
                          QStringLiteral("%1 cached thumbnail(s) couldn't be removed").arg(left));
            self->m_gaps.append(QStringLiteral("cached thumbnails may still show it"));
        } else if (count == 0) {
            self->setStep(id, WipeStep::State::Done, QStringLiteral("no cached thumbnails of it"));
        } else {
            self->setStep(id, WipeStep::State::Done,
                          QStringLiteral("removed %1 cached thumbnail(s)").arg(count));
        }
        self->runSpotlight();
    });
#endif
}

void SecureWipeModel::runSpotlight()
{
    const QString id = QStringLiteral("spotlight");
    setStep(id, WipeStep::State::Running);
#ifdef Q_OS_MACOS
    QPointer<SecureWipeModel> self(this);
    QTimer::singleShot(2000, this, [self, id] {
        if (!self)
            return;
        QStringList commands;
        QStringList names;
        for (const QString &path : std::as_const(self->m_runPaths)) {
            const QString name = QFileInfo(path).fileName();
            names.append(name);
        }
        // One search per name, one after another, in a worker.
        const QStringList paths = self->m_runPaths;
        Continuation::after(QtConcurrent::run(workPool(), [paths] {
            QStringList still;
            for (const QString &path : paths) {
                const QString name = QFileInfo(path).fileName();
                const QString output = runShell(QStringLiteral("mdfind -name ") +
                                                shellQuoted(name) + QStringLiteral(" 2>/dev/null"));
                if (output.split(u'\n', Qt::SkipEmptyParts).contains(path))
                    still.append(name);
            }
            return still;
        })).then(self, [self, id](const QStringList &still) {
            if (!self)
                return;
            if (!still.isEmpty())
                self->setStep(id, WipeStep::State::Skipped,
                              QStringLiteral("still listed for a moment: ") +
                                  still.join(QStringLiteral(", ")) +
                                  QStringLiteral(". Spotlight will drop those entries on its own "
                                                 "once it notices the files are gone."));
            else
                self->setStep(id, WipeStep::State::Done,
                              QStringLiteral("nothing indexed under those names"));
            self->runClipboard();
        });
    });
#else
    setStep(id, WipeStep::State::Skipped,
            QStringLiteral("there is no Spotlight index on this system"));
    runClipboard();
#endif
}

void SecureWipeModel::runClipboard()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->clear();
    setStep(QStringLiteral("clipboard"), WipeStep::State::Done, QStringLiteral("cleared"));
    finishRun();
}

void SecureWipeModel::finishRun()
{
    const bool allEncrypted =
        std::all_of(m_runTargets.begin(), m_runTargets.end(),
                    [](const WipeTarget &t) { return t.volume && t.volume->encrypted; });
    const WipePlan::Verdict verdict = WipePlan::verdict(m_gaps, allEncrypted);
    setVerdict(verdict.text, verdict.good);
    // What was wiped leaves the list; anything that was not is kept, so nothing claims it went.
    const QStringList paths = m_runPaths;
    m_targets.removeIf(
        [&](const WipeTarget &t) { return paths.contains(t.path()) && !exists(t.path()); });
    emit targetsChanged();
    m_runTargets.clear();
    m_runPaths.clear();
    setBusy(false);
    emit wipeFinished();
}
