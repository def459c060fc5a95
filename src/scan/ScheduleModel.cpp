#include "ScheduleModel.h"

#include "Continuation.h"
#include "Files.h"
#include "HomeFolder.h"
#include "LinkFreePath.h"
#include "Plist.h"
#include "OwnFiles.h"
#include "Shell.h"
#include "Sorvick.h"
#include "ScannerSupport.h"
#include "WorkPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <algorithm>
#include <unistd.h>

namespace {

// The maker's reverse-DNS prefix, shared by the label and the file name.
const QString kLabel = QStringLiteral("com.korvanelabs.korvane.daily");
constexpr int kShownRuns = 8;
// The end of the log read for its recent runs: far more than eight runs write.
constexpr qint64 kLogTailBytes = qint64(16) * 1024 * 1024;

QString notAvailable()
{
    return QStringLiteral("Scheduling is not available on this system: it needs the macOS "
                          "launch agents (launchctl).");
}

QString clockText(int hour, int minute)
{
    return QStringLiteral("%1:%2")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

// Stores a value and notifies only when it really changed.
template<typename T, typename Signal>
void assign(ScheduleModel *model, T &field, const T &value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    emit(model->*changed)();
}

// The recent runs of the log at path; none when it is no regular file or can't be read (a
// pipe put there never blocks the read).
std::optional<QStringList> recentLogRuns(const QString &path)
{
    bool fromStart = true;
    const std::optional<QByteArray> tail = readFileTail(path, kLogTailBytes, &fromStart);
    if (!tail)
        return std::nullopt;
    QByteArray bytes = *tail;
    // A tail begins inside a line, which is not the line it seems.
    if (!fromStart) {
        const qsizetype cut = bytes.indexOf('\n');
        bytes = cut < 0 ? QByteArray() : bytes.mid(cut + 1);
    }
    return ScheduleModel::recentRuns(QString::fromUtf8(bytes));
}

} // namespace

ScheduleModel::ScheduleModel(QObject *parent) : QObject(parent)
{
    for (auto changed :
         {&ScheduleModel::cleanProjectCachesChanged, &ScheduleModel::cleanEnvironmentsChanged,
          &ScheduleModel::cleanGlobalCachesChanged, &ScheduleModel::snapshotToStorageChanged})
        connect(this, changed, this, &ScheduleModel::commandSummaryChanged);
}

void ScheduleModel::setHour(int value)
{
    assign(this, m_hour, value, &ScheduleModel::hourChanged);
}
void ScheduleModel::setMinute(int value)
{
    assign(this, m_minute, value, &ScheduleModel::minuteChanged);
}
void ScheduleModel::setCleanProjectCaches(bool value)
{
    assign(this, m_cleanProjectCaches, value, &ScheduleModel::cleanProjectCachesChanged);
}
void ScheduleModel::setCleanEnvironments(bool value)
{
    assign(this, m_cleanEnvironments, value, &ScheduleModel::cleanEnvironmentsChanged);
}
void ScheduleModel::setCleanGlobalCaches(bool value)
{
    assign(this, m_cleanGlobalCaches, value, &ScheduleModel::cleanGlobalCachesChanged);
}
void ScheduleModel::setSnapshotToStorage(bool value)
{
    assign(this, m_snapshotToStorage, value, &ScheduleModel::snapshotToStorageChanged);
}
void ScheduleModel::setIsInstalled(bool value)
{
    assign(this, m_isInstalled, value, &ScheduleModel::isInstalledChanged);
}
void ScheduleModel::setLastRuns(const QStringList &value)
{
    assign(this, m_lastRuns, value, &ScheduleModel::lastRunsChanged);
}
void ScheduleModel::setStatus(const QString &value)
{
    assign(this, m_status, value, &ScheduleModel::statusChanged);
}
void ScheduleModel::setRunning(bool running)
{
    // A clean run now: a quit asks, then waits for it.
    if (running && !m_work.isActive())
        m_work = RunningWork::begin({QStringLiteral("A daily clean"), [this] { return m_status; },
                                     [control = m_runControl] {
                                         if (control)
                                             control->terminate();
                                     },
                                     nullptr});
    else if (!running)
        m_work.end();
    assign(this, m_isRunning, running, &ScheduleModel::isRunningChanged);
}

QString ScheduleModel::label()
{
    return kLabel;
}

QString ScheduleModel::plistPath()
{
    return homeFolder() + QStringLiteral("/Library/LaunchAgents/") + kLabel +
           QStringLiteral(".plist");
}

QString ScheduleModel::dailyLogCommand(const QString &daily, int logFd)
{
    return u'(' + daily + QStringLiteral(") >> /proc/self/fd/") + QString::number(logFd) +
           QStringLiteral(" 2>&1");
}

QString ScheduleModel::logPath()
{
    return homeFolder() + QStringLiteral("/Library/Logs/korvane-daily.log");
}

QStringList ScheduleModel::scriptArguments() const
{
    QStringList arguments = {QStringLiteral("clean"), QStringLiteral("--apply")};
    if (!m_cleanProjectCaches)
        arguments << QStringLiteral("--global-only");
    if (!m_cleanEnvironments)
        arguments << QStringLiteral("--keep-envs");
    if (!m_cleanGlobalCaches)
        arguments << QStringLiteral("--no-global");
    return arguments;
}

QString ScheduleModel::dailyCommand() const
{
    // The command runs every day; a path with a quote, a space or a "$" must stay one word.
    const QString script = shellQuoted(sorvickScriptURL().toLocalFile());
    QString command = QStringLiteral("echo \"=== $(date '+%F %T')\"; /bin/zsh ") + script + u' ' +
                      scriptArguments().join(u' ');
    if (m_snapshotToStorage)
        command += QStringLiteral(" && /bin/zsh ") + script + QStringLiteral(" backup --apply");
    return command;
}

QString ScheduleModel::commandSummary() const
{
    QString summary = QStringLiteral("sorvick ") + scriptArguments().join(u' ');
    if (m_snapshotToStorage)
        summary += QStringLiteral("  &&  sorvick backup --apply");
    return summary;
}

QVariantMap ScheduleModel::launchAgent(int hour, int minute, const QString &command)
{
    return {
        {QStringLiteral("Label"), kLabel},
        {QStringLiteral("ProgramArguments"),
         QStringList{QStringLiteral("/bin/zsh"), QStringLiteral("-lc"), command}},
        {QStringLiteral("StartCalendarInterval"),
         QVariantMap{{QStringLiteral("Hour"), qint64(hour)},
                     {QStringLiteral("Minute"), qint64(minute)}}},
        {QStringLiteral("StandardOutPath"), logPath()},
        {QStringLiteral("StandardErrorPath"), logPath()},
        {QStringLiteral("RunAtLoad"), false},
    };
}

QStringList ScheduleModel::recentRuns(const QString &logText)
{
    QStringList runs;
    for (const QString &line : logText.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("=== ")) || line.startsWith(QStringLiteral("TOTAL")) ||
            line.startsWith(QStringLiteral("snapshot")))
            runs << line;
    }
    if (runs.size() > kShownRuns)
        runs = runs.mid(runs.size() - kShownRuns);
    return runs;
}

void ScheduleModel::load()
{
    (void)reload();
}

QFuture<void> ScheduleModel::reload()
{
    const quint64 generation = ++m_loadGeneration;
    const QString plist = plistPath();
    const QString log = logPath();
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [plist, log] {
                                                     Read read;
                                                     read.unavailable = unavailableHere();
                                                     read.installed = QFileInfo::exists(plist);
                                                     read.agent = Plist::readFile(plist);
                                                     read.runs = recentLogRuns(log);
                                                     return read;
                                                 }))
        .then(this, [this, generation](const Read &read) {
            if (generation == m_loadGeneration)
                apply(read);
        });
}

QString ScheduleModel::unavailableHere()
{
    return shellFindsTool(QStringLiteral("launchctl")) ? QString() : notAvailable();
}

void ScheduleModel::apply(const Read &read)
{
    if (m_unavailable != read.unavailable) {
        m_unavailable = read.unavailable;
        emit unavailableChanged();
    }
    setIsInstalled(read.installed);
    const std::optional<QVariant> &root = read.agent;
    if (root && root->typeId() == QMetaType::QVariantMap) {
        const QVariantMap agent = root->toMap();
        const QVariant interval = agent.value(QStringLiteral("StartCalendarInterval"));
        if (interval.typeId() == QMetaType::QVariantMap) {
            const QVariantMap times = interval.toMap();
            const bool allIntegers =
                std::all_of(times.cbegin(), times.cend(),
                            [](const QVariant &v) { return v.typeId() == QMetaType::LongLong; });
            if (allIntegers) {
                if (times.contains(QStringLiteral("Hour")))
                    setHour(int(times.value(QStringLiteral("Hour")).toLongLong()));
                if (times.contains(QStringLiteral("Minute")))
                    setMinute(int(times.value(QStringLiteral("Minute")).toLongLong()));
            }
        }
        const QVariant program = agent.value(QStringLiteral("ProgramArguments"));
        if (program.typeId() == QMetaType::QVariantList) {
            QStringList words;
            bool allText = true;
            for (const QVariant &word : program.toList()) {
                allText = allText && word.typeId() == QMetaType::QString;
                words << word.toString();
            }
            if (allText) {
                const QString joined = words.join(u' ');
                setCleanProjectCaches(!joined.contains(QStringLiteral("--global-only")));
                setCleanEnvironments(!joined.contains(QStringLiteral("--keep-envs")));
                setCleanGlobalCaches(!joined.contains(QStringLiteral("--no-global")));
                setSnapshotToStorage(joined.contains(QStringLiteral("backup --apply")));
            }
        }
    }

    if (read.runs)
        setLastRuns(*read.runs);
}

QFuture<void> ScheduleModel::install()
{
    if (const QString unavailable = unavailableHere(); !unavailable.isEmpty()) {
        setStatus(unavailable);
        return reload();
    }
    // The agent would run whatever sits at the script's place every day.
    if (const QString problem = sorvickScriptProblem(); !problem.isEmpty()) {
        setStatus(QStringLiteral("Failed: ") + problem);
        return reload();
    }

    const QString plist = plistPath();
    const QByteArray xml = Plist::toXml(launchAgent(m_hour, m_minute, dailyCommand()));
    const int hour = m_hour;
    const int minute = m_minute;
    // Written off the GUI thread (a save flushes the disk), beside and renamed into place, so
    // launchd never reads half a file; its folder is made and opened with no link followed.
    const QFuture<QString> written = QtConcurrent::run(workPool(), [plist, xml]() -> QString {
        if (xml.isEmpty())
            return QStringLiteral("the schedule could not be written as a property list");
        return OwnFiles::save(plist, xml);
    });
    return Continuation::after(written)
        .then(this,
              [this, plist, hour, minute](const QString &error) -> QFuture<void> {
                  if (!error.isEmpty()) {
                      setStatus(QStringLiteral("Failed: ") + error);
                      return reload();
                  }
                  return load(plist, hour, minute);
              })
        .unwrap();
}

QFuture<void> ScheduleModel::load(const QString &plist, int hour, int minute)
{
    const QString quoted = shellQuoted(plist);
    const QString command = QStringLiteral("launchctl bootout gui/$(id -u) ") + quoted +
                            QStringLiteral(" 2>/dev/null; launchctl bootstrap gui/$(id -u) ") +
                            quoted;
    return Continuation::after(runShellAsync(command))
        .then(this,
              [this, plist, hour, minute](const ShellResult &result) -> QFuture<void> {
                  if (result.status == 0) {
                      setStatus(QStringLiteral("Turned on: runs daily at ") +
                                clockText(hour, minute));
                  } else {
                      // Nothing is loaded, so nothing may look installed either.
                      (void)LinkFreePath::removeFile(QFile::encodeName(plist));
                      QString reason = result.output.trimmed().split(u'\n').last();
                      if (reason.isEmpty())
                          reason = QStringLiteral("status %1").arg(result.status);
                      setStatus(QStringLiteral("Failed: launchctl could not load the schedule (") +
                                reason + u')');
                  }
                  return reload();
              })
        .unwrap();
}

QFuture<void> ScheduleModel::remove()
{
    if (const QString unavailable = unavailableHere(); !unavailable.isEmpty()) {
        setStatus(unavailable);
        return reload();
    }
    const QString plist = plistPath();
    // Unloading an agent that is not loaded fails harmlessly; removing the file is what
    // turns the schedule off for good.
    const QString command = QStringLiteral("launchctl bootout gui/$(id -u) ") + shellQuoted(plist) +
                            QStringLiteral(" 2>/dev/null; true");
    return Continuation::after(runShellAsync(command))
        .then(this,
              [this, plist](const ShellResult &) -> QFuture<void> {
                  // Removed from the launch agents folder opened with no link followed: one that
                  // is a link leads to another folder, whose file of this name is not ours.
                  const QString problem = LinkFreePath::removeFile(QFile::encodeName(plist));
                  setStatus(problem.isEmpty()
                                ? QStringLiteral("Schedule removed")
                                : QStringLiteral("Failed: ") + problem +
                                      QStringLiteral(", so the schedule file was left as it is."));
                  return reload();
              })
        .unwrap();
}

QFuture<void> ScheduleModel::runNow()
{
    // Two runs at once would clean the same folders side by side.
    if (m_isRunning)
        return QtFuture::makeReadyFuture();
    if (const QString problem = sorvickScriptProblem(); !problem.isEmpty()) {
        setStatus(problem);
        return reload();
    }
    // A stop ends the clean's shell line and everything it started.
    auto control = std::make_shared<ProcessControl>();
    m_runControl = control;
    setRunning(true);
    setStatus(QStringLiteral("Running…"));
    const QString log = logPath();
    const QString daily = dailyCommand();
    // The log is opened by the app through its folder held open (no link followed) and the
    // run appends to that very file; a shell's ">>" would open the name again, links and all.
    return Continuation::after(
               QtConcurrent::run(processPool(),
                                 [log, daily, control] {
                                     QString problem;
                                     const int fd = OwnFiles::openForAppend(log, &problem);
                                     if (fd < 0)
                                         return std::pair(ShellResult{}, problem);
                                     ProcessOptions options;
                                     options.inheritedDescriptors = {fd};
                                     options.control = control;
                                     const ShellResult result = runCollected(
                                         QStringLiteral("/bin/zsh"),
                                         {QStringLiteral("-lc"), dailyLogCommand(daily, fd)},
                                         options);
                                     ::close(fd);
                                     return std::pair(result, QString());
                                 }))
        .then(this,
              [this](const std::pair<ShellResult, QString> &ran) -> QFuture<void> {
                  const auto &[result, problem] = ran;
                  if (!problem.isEmpty())
                      setStatus(QStringLiteral("Not run: its log can't be written: ") + problem +
                                u'.');
                  else
                      setStatus(result.status == 0
                                    ? QStringLiteral("Ran just now")
                                    : QStringLiteral("Run failed (%1)").arg(result.status));
                  setRunning(false);
                  return reload();
              })
        .unwrap();
}

void ScheduleModel::startInstall()
{
    (void)install();
}

void ScheduleModel::startRemove()
{
    (void)remove();
}

void ScheduleModel::startRunNow()
{
    (void)runNow();
}
