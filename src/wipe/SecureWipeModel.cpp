#include "SecureWipeModel.h"

#include "SystemWords.h"
#include "WipePlan.h"

#include "AdminCommand.h"
#include "Continuation.h"
#include "Counted.h"
#include "DescriptorWalk.h"
#include "Files.h"
#include "HomeFolder.h"
#include "MountInfo.h"
#include "NativePath.h"
#include "Shell.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A walk for cached thumbnails stops here: enough for any real selection.
constexpr int kThumbnailWalkLimit = 100000;
// The helper is told at most this many stretches left behind (each an argument of its own).
constexpr int kLeftBehindArguments = 4096;

// The refusal list's facts, read afresh (off the GUI thread) each time they are needed.
WipeGuard::Context wipeGuardContext(const QString &home, const QString &app,
                                    const QString &mountInfoPath)
{
    WipeGuard::Context context;
    WipeGuard::addHome(context, QFile::encodeName(home).toStdString());
    WipeGuard::addProgram(context, QFile::encodeName(app).toStdString());
    WipeGuard::addSystemItems(context);
    context.owner = std::uint32_t(::getuid());
    WipeGuard::setMounts(context,
                         MountInfo::read(mountInfoPath.isEmpty()
                                             ? std::string(MountInfo::kDefaultPath)
                                             : QFile::encodeName(mountInfoPath).toStdString()));
    return context;
}

struct Admission
{
    QList<WipeTarget> accepted;
    QStringList refusals;
};

// Checks and measures the offered items (blocks; off the GUI thread).
Admission admitTargets(const QList<QUrl> &urls, const WipeGuard::Context &context)
{
    Admission admission;
    for (const QUrl &url : urls) {
        const QByteArray native = NativePath::fromUrl(url);
        if (native.isEmpty() || native.at(0) != '/') {
            admission.refusals.append(QStringLiteral("Only files on this computer can be wiped."));
            continue;
        }
        // Decided on what the path is: its folders' links resolved, its own name kept.
        const std::string item = native.toStdString();
        const std::string canonical =
            DescriptorWalk::canonicalItemPath(item).value_or(DescriptorWalk::tidyPath(item));
        const QByteArray canonicalBytes = QByteArray::fromStdString(canonical);
        const auto refuseWith = [&](const QString &why) {
            // The path is the user's own text, of any length: cut for the label.
            admission.refusals.append(
                QStringLiteral("\u201c%1\u201d can't be wiped: %2.")
                    .arg(shownPart(NativePath::visible(canonicalBytes)), why));
        };
        const auto refuse = [&](WipeGuard::Refusal why) { refuseWith(WipePlan::refusalText(why)); };
        if (const auto why = WipeGuard::refusalFor(canonical, context)) {
            refuse(*why);
            continue;
        }
        // Only what is there now is taken: a wipe can't be asked for ahead of an item, and a
        // path the system can't even look up would fail every step of the run.
        struct stat st = {};
        if (::lstat(canonicalBytes.constData(), &st) != 0) {
            refuseWith(WipePlan::lookUpText(errno));
            continue;
        }
        if (const auto why = WipeGuard::ownerRefusal(std::uint32_t(st.st_uid), context)) {
            refuse(*why);
            continue;
        }
        WipeTarget target;
        target.url = url;
        target.canonical = canonicalBytes;
        target.identity = std::make_pair(quint64(st.st_dev), quint64(st.st_ino));
        target.isDirectory = S_ISDIR(st.st_mode);
        target.bytes = diskUsageBytes(QFile::decodeName(canonicalBytes));
        target.volume = VolumeInfo::readContaining(QFile::decodeName(canonicalBytes));
        admission.accepted.append(target);
    }
    return admission;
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

WipeStep pendingStep(const QString &id, const QString &title)
{
    WipeStep step;
    step.id = id;
    step.title = title;
    return step;
}

} // namespace

SecureWipeModel::SecureWipeModel(QObject *parent) : QObject(parent) {}

SecureWipeModel::~SecureWipeModel()
{
    // A walk in progress ends at its next file or block, and nothing it reports arrives late.
    if (m_stop)
        m_stop->store(true);
    m_walk.waitForFinished();
}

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
    if (busy) {
        m_work = RunningWork::begin(
            {QStringLiteral("A wipe"), [this] { return m_progressText; }, [this] { stop(); },
             [this](const QString &why) {
                 // The worker stops at its next file; what it reached stays as it is.
                 if (m_stop)
                     m_stop->store(true);
                 m_helperStop.reset();
                 m_stopRequested = false;
                 setVerdict(QStringLiteral("The wipe stopped: ") + why +
                                QStringLiteral(". What was not reached is kept as it is."),
                            false);
                 setBusy(false);
                 emit wipeFinished();
             }});
    } else {
        m_work.end();
    }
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
        emit addChecked();
        return;
    }
    QList<QUrl> fresh;
    for (const QUrl &url : urls) {
        const bool listed = std::any_of(m_targets.cbegin(), m_targets.cend(),
                                        [&](const WipeTarget &t) { return t.url == url; });
        if (!listed)
            fresh.append(url);
    }
    // Nothing new (a chooser that handed over nothing, or only what is listed): checked at once.
    if (fresh.isEmpty()) {
        emit addChecked();
        return;
    }
    const QString home = homeFolder();
    const QString app = QCoreApplication::applicationFilePath();
    const QString mountInfo = m_mountInfoPath;
    QPointer<SecureWipeModel> self(this);
    Continuation::after(QtConcurrent::run(workPool(), [fresh, home, app, mountInfo] {
        return admitTargets(fresh, wipeGuardContext(home, app, mountInfo));
    })).then(this, [self](const Admission &admission) {
        if (!self)
            return;
        const auto checked = qScopeGuard([self] {
            if (self)
                emit self->addChecked();
        });
        if (self->m_isBusy) {
            self->setRefusal(QStringLiteral("A wipe is running: add more when it has finished."));
            return;
        }
        QString refusal;
        if (!admission.refusals.isEmpty()) {
            refusal = admission.refusals.first();
            if (admission.refusals.size() > 1)
                refusal += u' ' + countedAgreeing(admission.refusals.size() - 1,
                                                  QStringLiteral("more item"),
                                                  QStringLiteral(" was refused too."),
                                                  QStringLiteral(" were refused too."));
        }
        self->setRefusal(refusal);
        // The same item may have been offered twice, or under two spellings, before the
        // first check came back.
        qsizetype added = 0;
        for (const WipeTarget &target : admission.accepted) {
            const bool listed = std::any_of(
                self->m_targets.cbegin(), self->m_targets.cend(), [&](const WipeTarget &t) {
                    return t.url == target.url || t.wipedPath() == target.wipedPath();
                });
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
    const QByteArray path = NativePath::fromUrl(url);
    const qsizetype removed =
        m_targets.removeIf([&](const WipeTarget &t) { return t.nativePath() == path; });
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
    const std::function<Environment(const QString &)> probe =
        m_probe ? m_probe : std::function<Environment(const QString &)>(probeEnvironment);
    Continuation::after(QtConcurrent::run(workPool(), [home, probe] {
        return probe(home);
    })).then(this, [self](const Environment &environment) {
        if (!self)
            return;
        self->m_environment = environment;
        self->m_environmentLoaded = true;
        emit self->environmentChanged();
    });
}

void SecureWipeModel::setProgressText(const QString &text)
{
    if (text == m_progressText)
        return;
    m_progressText = text;
    emit progressChanged();
}

void SecureWipeModel::stop()
{
    if (!m_isBusy || m_stopRequested || !m_stop)
        return;
    m_stop->store(true);
    // The administrator helper, when it runs, reads this as its stop.
    m_helperStop.reset();
    m_stopRequested = true;
    emit isBusyChanged();
}

QString SecureWipeModel::helperProgram() const
{
    if (!m_helperProgram.isEmpty())
        return m_helperProgram;
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &candidate : {dir + QStringLiteral("/korvane-wipe"),
                                     dir + QStringLiteral("/../libexec/korvane/korvane-wipe")}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return {};
}

void SecureWipeModel::wipe()
{
    if (m_targets.isEmpty() || m_isBusy)
        return;
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_stopRequested = false;
    setBusy(true);
    setVerdict(std::nullopt, false);
    setRefusal(QString());
    setProgressText(QString());
    // The run works on the targets as they are now, whatever is added or removed meanwhile.
    m_runTargets = m_targets;
    m_run.clear();
    m_runPaths.clear();
    for (const WipeTarget &target : std::as_const(m_runTargets))
        m_runPaths.append(QFile::decodeName(target.wipedPath()));
    m_gaps.clear();
    m_thumbnails.clear();
    m_steps = {
        pendingStep(QStringLiteral("overwrite"), WipePlan::overwriteTitle()),
        pendingStep(QStringLiteral("delete"),
                    QStringLiteral("Delete permanently (skips the Trash)")),
#ifdef Q_OS_MACOS
        pendingStep(QStringLiteral("snapshots"),
                    QStringLiteral("Remove local Time Machine snapshots")),
        pendingStep(QStringLiteral("backups"), QStringLiteral("Remove from Time Machine backups")),
        pendingStep(QStringLiteral("icloud"), QStringLiteral("Check for iCloud copies")),
        pendingStep(QStringLiteral("quicklook"),
                    QStringLiteral("Clear Quick Look thumbnail cache")),
        pendingStep(QStringLiteral("spotlight"),
                    QStringLiteral("Confirm Spotlight no longer lists it")),
#else
        // The same steps in this system's words: none of those services exists here.
        pendingStep(QStringLiteral("snapshots"), QStringLiteral("Remove local snapshots")),
        pendingStep(QStringLiteral("backups"), QStringLiteral("Remove from backups")),
        pendingStep(QStringLiteral("icloud"), QStringLiteral("Check for cloud copies")),
        pendingStep(QStringLiteral("quicklook"), QStringLiteral("Clear the thumbnail cache")),
        pendingStep(QStringLiteral("spotlight"),
                    QStringLiteral("Confirm the search index no longer lists it")),
#endif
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
        self->runErase();
    });
}

void SecureWipeModel::runErase()
{
    // Overwriting and removing are one walk: each file is overwritten, then removed.
    setStep(QStringLiteral("overwrite"), WipeStep::State::Running);
    setStep(QStringLiteral("delete"), WipeStep::State::Running);
    std::vector<SecureEraser::Target> targets;
    for (const WipeTarget &target : std::as_const(m_runTargets))
        targets.push_back(SecureEraser::Target{target.wipedPath().toStdString(), target.identity});
    const QString home = homeFolder();
    const QString app = QCoreApplication::applicationFilePath();
    const QString mountInfo = m_mountInfoPath;
    const std::shared_ptr<std::atomic<bool>> stop = m_stop;
    const auto beforeEntry = m_beforeEntry;
    QPointer<SecureWipeModel> self(this);
    // Progress reaches the screen a few times a second at most. The walk never outlives the
    // model (its destructor waits for it), so posting to it from the worker is safe.
    SecureWipeModel *model = this;
    const auto report = [model, self](const SecureEraser::Progress &progress) {
        const QString text =
            counted(qint64(std::min<std::uint64_t>(progress.files, std::uint64_t(INT64_MAX))),
                    QStringLiteral("file")) +
            QStringLiteral(", %1 written")
                .arg(formatBytes(
                    qint64(std::min<std::uint64_t>(progress.bytes, std::uint64_t(INT64_MAX)))));
        QMetaObject::invokeMethod(
            model,
            [self, text] {
                if (self && self->m_isBusy)
                    self->setProgressText(text);
            },
            Qt::QueuedConnection);
    };
    m_walk =
        QtConcurrent::run(workPool(), [targets, home, app, mountInfo, stop, beforeEntry, report] {
            // The refusal list is read again now: a drive may have been mounted inside a target,
            // or a folder swapped, since it was added.
            const WipeGuard::Context context = wipeGuardContext(home, app, mountInfo);
            SecureEraser::Options options;
            options.stop = stop.get();
            options.beforeEntry = beforeEntry;
            auto lastTold = std::chrono::steady_clock::now() - std::chrono::seconds(1);
            options.progress = [&](const SecureEraser::Progress &progress) {
                const auto now = std::chrono::steady_clock::now();
                if (now - lastTold >= std::chrono::milliseconds(200)) {
                    lastTold = now;
                    report(progress);
                }
            };
            // One walk over all targets, so two names of one file among them count as one
            // file overwritten.
            Walk walk;
            walk.results = SecureEraser::eraseTargets(targets, context, options, &walk.unresolved);
            return walk;
        });
    Continuation::after(m_walk).then(this, [self](const Walk &walk) {
        if (self)
            self->afterWalk(walk);
    });
}

void SecureWipeModel::afterWalk(const Walk &walk)
{
    const std::vector<SecureEraser::TargetResult> &results = walk.results;
    m_run.clear();
    for (qsizetype i = 0; i < m_runTargets.size() && i < qsizetype(results.size()); ++i)
        m_run.append(WipePlan::RunTarget{m_runTargets.at(i).name(), results[std::size_t(i)]});
    // What only administrator rights can reach is walked once more by the helper, for all
    // such targets at once, so the password is asked for once.
    QList<qsizetype> needAdmin;
    for (qsizetype i = 0; i < m_run.size(); ++i) {
        const SecureEraser::TargetResult &r = m_run.at(i).result;
        if (r.state == SecureEraser::TargetState::Walked &&
            r.tally.needsAdmin + r.tally.foldersNeedAdmin + r.tally.overwrittenNeedsAdmin > 0)
            needAdmin.append(i);
    }
    if (needAdmin.isEmpty() || m_stop->load()) {
        finishErase(QString());
        return;
    }
    const QString helper = helperProgram();
    if (helper.isEmpty()) {
        finishErase(QStringLiteral("the helper that works with administrator rights is not "
                                   "installed"));
        return;
    }
    const auto hex = [](const QByteArray &bytes) {
        return QString::fromStdString(SecureEraser::toHex(bytes.toStdString()));
    };
    QStringList arguments{QStringLiteral("--passes"),
                          QStringLiteral("3"),
                          QStringLiteral("--home"),
                          hex(QFile::encodeName(homeFolder())),
                          QStringLiteral("--program"),
                          hex(QFile::encodeName(QCoreApplication::applicationFilePath()))};
    // The files whose other names this walk removed: the helper counts them as this walk did,
    // and says which of them it overwrote.
    for (const auto &[key, names] : walk.unresolved)
        arguments << QStringLiteral("--linked")
                  << QString::fromStdString(SecureEraser::encodeFileKey(key));
    // The old blocks this walk left unwritten: the helper says which of them it wrote in place
    // (the last of several files sharing blocks may lie where only it can reach). Past a bound
    // the rest simply stays counted as left behind.
    int stretches = 0;
    for (const WipePlan::RunTarget &run : std::as_const(m_run)) {
        for (const SecureEraser::LeftBehind &file : run.result.leftBehind) {
            for (const SecureEraser::Ranges *ranges : {&file.shared, &file.moved}) {
                for (const auto &[begin, end] : *ranges) {
                    if (stretches++ < kLeftBehindArguments)
                        arguments << QStringLiteral("--left-behind")
                                  << QString::fromStdString(SecureEraser::encodeStretch(
                                         SecureEraser::Stretch{file.device, begin, end}));
                }
            }
        }
    }
    arguments.append(QStringLiteral("--"));
    for (qsizetype index : std::as_const(needAdmin)) {
        const WipeTarget &target = m_runTargets.at(index);
        arguments.append(QString::fromStdString(SecureEraser::encodeTarget(
            SecureEraser::Target{target.wipedPath().toStdString(), target.identity})));
    }
    // The helper runs with rights the app lacks, so the app can't signal it: Stop closes this
    // pipe, its standard input, and it stops at its next file or chunk. Without a pipe it
    // runs to its end.
    auto stopChannel = std::make_shared<DescriptorWalk::UniqueFd>();
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        stopChannel->reset(ends[0]);
        m_helperStop.reset(ends[1]);
    }
    QPointer<SecureWipeModel> self(this);
    Continuation::after(QtConcurrent::run(processPool(), [helper, arguments, stopChannel] {
        return runProgramAsAdminBlocking(helper, arguments, stopChannel->get());
    })).then(this, [self, needAdmin, unresolved = walk.unresolved](const ShellResult &answer) {
        if (!self)
            return;
        self->m_helperStop.reset();
        if (isAdminCancelled(answer)) {
            self->finishErase(QStringLiteral("administrator rights were not given"));
            return;
        }
        const auto decoded =
            SecureEraser::decodeResults(answer.output.toStdString(), std::size_t(needAdmin.size()));
        if (!decoded) {
            const QString last = answer.output.trimmed().section(u'\n', -1).left(200);
            self->finishErase(last.isEmpty() ? QStringLiteral("the administrator helper failed")
                                             : QStringLiteral("the administrator helper failed: ") +
                                                   visibleText(last));
            return;
        }
        // A target the helper would not take keeps what the first walk left, and says why.
        QStringList refused;
        for (qsizetype k = 0; k < needAdmin.size(); ++k) {
            WipePlan::RunTarget &run = self->m_run[needAdmin.at(k)];
            const SecureEraser::TargetResult &admin = (*decoded)[std::size_t(k)];
            if (admin.state == SecureEraser::TargetState::Refused && admin.refusal)
                refused.append(u'\u201c' + run.name + QStringLiteral("\u201d: ") +
                               WipePlan::refusalText(*admin.refusal));
            else if (admin.state == SecureEraser::TargetState::Changed)
                refused.append(u'\u201c' + run.name +
                               QStringLiteral("\u201d: it is no longer the item that was added"));
            run.result = SecureEraser::mergedWithAdmin(run.result, admin);
        }
        // Old blocks this walk left behind that the helper wrote in place are no longer left.
        std::vector<SecureEraser::Stretch> written;
        for (const SecureEraser::TargetResult &admin : *decoded)
            written.insert(written.end(), admin.wroteLeftBehind.begin(),
                           admin.wroteLeftBehind.end());
        if (!written.empty()) {
            for (WipePlan::RunTarget &run : self->m_run)
                SecureEraser::settleWrittenInPlace(run.result, written);
        }
        // A file whose other names this walk removed, overwritten by the helper, is counted
        // there: those names no longer say its data stays reachable.
        SecureEraser::LinkedNames pending = unresolved;
        for (const SecureEraser::TargetResult &admin : *decoded) {
            for (const SecureEraser::FileKey &key : admin.reachedLinked) {
                const auto found = pending.find(key);
                if (found == pending.end())
                    continue;
                std::erase_if(found->second, [&](const SecureEraser::LinkedName &name) {
                    return name.target >= std::size_t(self->m_run.size());
                });
                SecureEraser::settleLinkedNames(
                    found->second, [&](std::size_t target) -> SecureEraser::TargetResult & {
                        return self->m_run[qsizetype(target)].result;
                    });
                pending.erase(found);
            }
        }
        self->finishErase(refused.isEmpty()
                              ? QString()
                              : QStringLiteral("the administrator helper did not take ") +
                                    refused.join(QStringLiteral("; ")));
    });
}

void SecureWipeModel::finishErase(const QString &adminNote)
{
    setProgressText(QString());
    const WipePlan::StepText overwrite = WipePlan::overwriteStep(m_run);
    setStep(QStringLiteral("overwrite"), overwrite.state, overwrite.detail);
    const WipePlan::StepText removal = WipePlan::deleteStep(m_run, adminNote);
    setStep(QStringLiteral("delete"), removal.state, removal.detail);
    m_gaps = WipePlan::eraseGaps(m_run);
    if (m_stop->load()) {
        // Stopped: nothing more is done; the later steps say so.
        for (const char *id :
             {"snapshots", "backups", "icloud", "quicklook", "spotlight", "clipboard"})
            setStep(QString::fromLatin1(id), WipeStep::State::Skipped,
                    QStringLiteral("not done: the wipe was stopped"));
        finishRun();
        return;
    }
    runSnapshots();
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
        setStep(id, WipeStep::State::Skipped,
                onThisSystem(QStringLiteral("no local snapshots on this Mac"),
                             QStringLiteral("no local snapshots on this computer")));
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
                              QStringLiteral("Deleted ") +
                                  counted(count, QStringLiteral("snapshot")));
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
#ifdef Q_OS_MACOS
        setStep(QStringLiteral("icloud"), WipeStep::State::Skipped,
                QStringLiteral("not inside iCloud Drive"));
#else
        setStep(QStringLiteral("icloud"), WipeStep::State::Skipped,
                QStringLiteral("no cloud drive of this system is known to Korvane"));
#endif
    } else {
        setStep(QStringLiteral("icloud"), WipeStep::State::Failed,
                countedAgreeing(inCloud, QStringLiteral("item"),
                                QStringLiteral(" was in iCloud Drive: also delete it from "
                                               "Recently Deleted at icloud.com"),
                                QStringLiteral(" were in iCloud Drive: also delete them from "
                                               "Recently Deleted at icloud.com")));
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
                          counted(left, QStringLiteral("cached thumbnail")) +
                              QStringLiteral(" couldn't be removed"));
            self->m_gaps.append(QStringLiteral("cached thumbnails may still show it"));
        } else if (count == 0) {
            self->setStep(id, WipeStep::State::Done, QStringLiteral("no cached thumbnails of it"));
        } else {
            self->setStep(id, WipeStep::State::Done,
                          QStringLiteral("removed ") +
                              counted(count, QStringLiteral("cached thumbnail")));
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
            QStringLiteral("no search index of this system is known to Korvane"));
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
    const SecureEraser::Tally tally = WipePlan::runTally(m_run);
    const WipePlan::Verdict verdict =
        WipePlan::verdict(m_gaps, allEncrypted, tally.removed() + tally.foldersRemoved > 0,
                          tally.overwrittenKept > 0);
    setVerdict(verdict.text, verdict.good);
    // What is gone leaves the list (as the walk found it: nothing is looked at again here);
    // anything that was not wiped whole is kept, so nothing claims it went.
    QList<QByteArray> gone;
    for (qsizetype i = 0; i < m_run.size() && i < m_runTargets.size(); ++i) {
        const SecureEraser::TargetResult &result = m_run.at(i).result;
        if (result.fullyRemoved() || result.state == SecureEraser::TargetState::Gone)
            gone.append(m_runTargets.at(i).wipedPath());
    }
    m_targets.removeIf([&](const WipeTarget &t) { return gone.contains(t.wipedPath()); });
    emit targetsChanged();
    m_runTargets.clear();
    m_runPaths.clear();
    m_stopRequested = false;
    setBusy(false);
    emit wipeFinished();
}
