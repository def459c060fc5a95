#include "LogsModel.h"

#include "Continuation.h"
#include "Counted.h"
#include "Files.h"
#include "HomeFolder.h"
#include "LinkFreePath.h"
#include "NativePath.h"
#include "Shell.h"
#include "SystemRoot.h"
#include "SystemWords.h"
#include "TrashError.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

// Full Disk Access is a macOS permission; elsewhere what keeps a log out is the account's own.
const QString LogsModel::quietText = onThisSystem(
    QStringLiteral("No recent entries. This log is quiet, or it needs Full Disk Access to read."),
    QStringLiteral("No recent entries. This log is quiet, or your account can't read it."));

namespace {

// Each file is read through at most this many bytes: its lines are counted in them, so a log
// of one endless line gives a part of it rather than all of it, and never crowds out the rest.
constexpr qint64 kPerFileBytes = 65536;

// What one read of a source keeps of its command's output.
constexpr qint64 kSourceOutputCap = qint64(4) << 20;

const QRegularExpression &errorWords()
{
    static const QRegularExpression re(
        QStringLiteral("\\b(error|errors|fault|fatal|panic|crash|crashed|fail|failed|failure|"
                       "denied|exception|abort|aborted)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &warningWords()
{
    static const QRegularExpression re(
        QStringLiteral("\\b(warn|warning|unable|cannot|can't|timeout|timed out|retry|retrying|"
                       "deprecated|refused)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

LogsModel::LogsModel(QObject *parent)
    : QObject(parent), m_selected(sources().first()), m_advisor(new AdvisorModel(this))
{
}

QList<LogSource> LogsModel::sources()
{
    const QString home = homeFolder();
    const QString reports = home + QStringLiteral("/Library/Logs/DiagnosticReports");
    // "command log": zsh has a builtin named log, which would answer instead of the tool.
    return {
        {QStringLiteral("errors"),
         QStringLiteral("System errors & faults"),
         QStringLiteral("Recent error and fault messages from your whole system"),
         QStringLiteral(
             "command log show --last 45m --style compact 2>/dev/null | grep -iE ' error| "
             "fault| fail|denied|unable|cannot' | tail -400"),
         std::nullopt,
         {QStringLiteral("log")},
         std::nullopt},
        {QStringLiteral("crashes"),
         QStringLiteral("App crashes & diagnostics"),
         QStringLiteral("Crash and hang reports for your apps and the system"),
         QString(),
         reports,
         {},
         LogFileSet{reports,
                    {QStringLiteral(".ips"), QStringLiteral(".crash")},
                    25,
                    kPerFileBytes,
                    false,
                    30}},
        {QStringLiteral("install"),
         QStringLiteral("Install history"),
         QStringLiteral("What installed, updated or failed to install"),
         QStringLiteral("tail -300 /var/log/install.log 2>/dev/null"),
         std::nullopt,
         {systemRootPath(QStringLiteral("/var/log/install.log"))},
         std::nullopt},
        {QStringLiteral("power"),
         QStringLiteral("Power, sleep & battery"),
         QStringLiteral("Sleep, wake, battery, and thermal events"),
         QStringLiteral("pmset -g log 2>/dev/null | grep -iE "
                        "'sleep|wake|battery|thermal|charge' | tail -150"),
         std::nullopt,
         {QStringLiteral("pmset")},
         std::nullopt},
        {QStringLiteral("wifi"),
         QStringLiteral("Wi-Fi & network"),
         QStringLiteral("Wi-Fi connections, drops and network changes"),
         QStringLiteral(
             "command log show --last 2h --predicate 'subsystem == \"com.apple.wifi\" OR "
             "process == \"configd\"' --style compact 2>/dev/null | tail -200"),
         std::nullopt,
         {QStringLiteral("log")},
         std::nullopt},
        {QStringLiteral("firewall"),
         QStringLiteral("Firewall"),
         QStringLiteral("Apps allowed or blocked from the network"),
         QStringLiteral(
             "tail -200 /var/log/appfirewall.log 2>/dev/null; command log show --last 1h "
             "--predicate 'process == \"socketfilterfw\"' --style compact 2>/dev/null "
             "| tail -100"),
         std::nullopt,
         {systemRootPath(QStringLiteral("/var/log/appfirewall.log")), QStringLiteral("log")},
         std::nullopt},
        {QStringLiteral("applogs"),
         QStringLiteral("Application logs"),
         QStringLiteral("The newest app log files in your Library"),
         QString(),
         std::nullopt,
         {},
         LogFileSet{home + QStringLiteral("/Library/Logs"),
                    {QStringLiteral(".log")},
                    12,
                    kPerFileBytes,
                    true,
                    40}},
    };
}

QVariantList LogsModel::sourcesVariant() const
{
    QVariantList list;
    for (const LogSource &source : sources())
        list << QVariant::fromValue(source);
    return list;
}

// Setters: only a real change notifies, except the stats and findings, whose every write
// does.

void LogsModel::setSelected(const LogSource &source)
{
    if (m_selected == source)
        return;
    m_selected = source;
    emit selectedChanged();
}

void LogsModel::selectId(const QString &id)
{
    const QList<LogSource> all = sources();
    const auto it =
        std::find_if(all.cbegin(), all.cend(), [&id](const LogSource &s) { return s.id == id; });
    if (it == all.cend())
        return;
    setSelected(*it);
    (void)load();
}

void LogsModel::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void LogsModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void LogsModel::setStats(const QList<LogSourceStat> &stats)
{
    m_stats = stats;
    emit statsChanged();
}

void LogsModel::setFindings(const QList<LogFinding> &findings)
{
    m_findings = findings;
    emit findingsChanged();
}

void LogsModel::setAnalyzed(bool analyzed)
{
    if (m_analyzed == analyzed)
        return;
    m_analyzed = analyzed;
    emit analyzedChanged();
}

void LogsModel::setScanning(bool scanning)
{
    if (m_scanning == scanning)
        return;
    m_scanning = scanning;
    emit scanningChanged();
}

void LogsModel::setScanProgress(const QString &progress)
{
    if (m_scanProgress == progress)
        return;
    m_scanProgress = progress;
    emit scanProgressChanged();
}

QVariantList LogsModel::statsVariant() const
{
    QVariantList list;
    for (const LogSourceStat &stat : m_stats)
        list << QVariant::fromValue(stat);
    return list;
}

QVariantList LogsModel::findingsVariant() const
{
    QVariantList list;
    for (const LogFinding &finding : m_findings)
        list << QVariant::fromValue(finding);
    return list;
}

int LogsModel::readCount() const
{
    return int(std::count_if(m_stats.cbegin(), m_stats.cend(),
                             [](const LogSourceStat &stat) { return stat.lines > 0; }));
}

void LogsModel::setMissingNeedsRead(const QStringList &missing)
{
    if (m_missing == missing)
        return;
    m_missing = missing;
    emit statsChanged();
}

QString LogsModel::notCheckedText() const
{
    // A log that gave no entry may be quiet or closed to us; with none read at all, nothing
    // was looked at, and no verdict may read as one.
    if (readCount() > 0)
        return {};
    QString text = QStringLiteral("No log could be read on this system, so nothing was looked at.");
    if (!m_missing.isEmpty()) {
        QStringList named;
        for (const QString &need : m_missing)
            named << QStringLiteral("“") + need + QStringLiteral("”");
        text += QStringLiteral(" Missing here: ") + named.join(QStringLiteral(", ")) +
                QStringLiteral(".");
    }
    text += QStringLiteral(" The crash reports and app logs folders gave no entries.");
    return text;
}

int LogsModel::highCount() const
{
    return int(std::count_if(m_findings.cbegin(), m_findings.cend(), [](const LogFinding &f) {
        return f.severity == LogSeverity::Level::High;
    }));
}

std::optional<LogSourceStat> LogsModel::noisiest() const
{
    std::optional<LogSourceStat> kept;
    for (const LogSourceStat &stat : m_stats) {
        if (!kept || stat.total() > kept->total())
            kept = stat;
    }
    return kept;
}

QVariant LogsModel::noisiestVariant() const
{
    const auto stat = noisiest();
    return stat ? QVariant::fromValue(*stat) : QVariant();
}

QList<LogSevCount> LogsModel::breakdown() const
{
    QList<LogSevCount> counts;
    for (const LogSeverity::Level level : LogSeverity::allCases()) {
        const qint64 count =
            std::count_if(m_findings.cbegin(), m_findings.cend(),
                          [level](const LogFinding &f) { return f.severity == level; });
        if (count > 0)
            counts << LogSevCount{level, count};
    }
    return counts;
}

QVariantList LogsModel::breakdownVariant() const
{
    QVariantList list;
    for (const LogSevCount &count : breakdown())
        list << QVariant::fromValue(count);
    return list;
}

// Reading.

QStringList LogsModel::missingNeeds(const LogSource &source)
{
    if (source.needs.isEmpty())
        return {};
    const QStringList path = shellEnvironment()
                                 .value(QStringLiteral("PATH"))
                                 .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList missing;
    for (const QString &need : source.needs) {
        const bool present = need.startsWith(QLatin1Char('/'))
                                 ? QFileInfo::exists(need)
                                 : !QStandardPaths::findExecutable(need, path).isEmpty();
        if (present)
            return {};
        missing << need;
    }
    return missing;
}

QString LogsModel::runSource(const LogSource &source)
{
    if (source.files)
        return source.files->read();
    bool truncated = false;
    QString output = runShell(source.command, kSourceOutputCap, &truncated);
    if (truncated)
        output += QStringLiteral("\n… (cut here: this log printed more than %1)")
                      .arg(formatBytes(kSourceOutputCap));
    return output;
}

QString LogsModel::readSource(const LogSource &source)
{
    // A log's lines are outside text: each cut to what a line can show (a line of a megabyte
    // held the window) and its control and direction characters marked.
    const QString output = visibleBody(shownLines(runSource(source)));
    if (!output.trimmed().isEmpty())
        return output;
    const QStringList missing = missingNeeds(source);
    if (missing.isEmpty())
        return quietText;
    QStringList named;
    for (const QString &need : missing)
        named << QStringLiteral("“") + need + QStringLiteral("”");
    return QStringLiteral("This log can't be read on this system: ") +
           named.join(QStringLiteral(" and ")) +
           (missing.size() == 1 ? QStringLiteral(" is missing.") : QStringLiteral(" are missing."));
}

QFuture<void> LogsModel::load()
{
    setLoading(true);
    const LogSource source = m_selected;
    const quint64 read = ++m_loads;
    return Continuation::after(
               QtConcurrent::run(processPool(), [source] { return readSource(source); }))
        .then(this, [this, read](const QString &text) {
            // A read that a newer one overtook never shows under the newer source's name.
            if (read != m_loads)
                return;
            setText(text);
            setLoading(false);
        });
}

void LogsModel::startLoad()
{
    (void)load();
}

QFuture<void> LogsModel::clear()
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    if (!m_selected.clearPath) {
        promise->finish();
        return promise->future();
    }
    setClearStatus(QString());
    // The reports go to the Trash, where they can be put back, rather than being deleted
    // for good; every regular file below the folder, as the clear command would take. The
    // folder is walked by descriptor with no link followed: one that is a link, or lies below
    // one, is refused, never emptied of whatever it leads to.
    const QString folder = *m_selected.clearPath;
    Continuation::after(QtConcurrent::run(workPool(), [folder] {
        return LinkFreePath::regularFilesBelow(QFile::encodeName(folder));
    })).then(this, [this, promise](const LinkFreePath::Files &found) {
        if (!found.refusal.isEmpty()) {
            setClearStatus(found.refusal +
                           QStringLiteral(", so nothing in it was moved to the Trash."));
            Continuation::after(load()).then(this, [promise] { promise->finish(); });
            return;
        }
        struct Tally
        {
            qsizetype moved = 0;
            qsizetype failed = 0;
            QString firstError;
        };
        auto tally = std::make_shared<Tally>();
        const QList<QByteArray> files = found.paths;
        const QList<ListedItem::Identity> listed = found.listed;
        const qsizetype unreached = found.unreached;
        // The step holds itself only weakly; the follow-ups waiting on a file hold it
        // strongly, so it goes with the last of them however the run ends (a reload that
        // never finishes, a model destroyed on the way).
        using Step = std::function<void(qsizetype)>;
        auto first = std::make_shared<Step>();
        *first = [this, promise, files, listed, tally, unreached,
                  weak = std::weak_ptr<Step>(first)](qsizetype i) {
            const std::shared_ptr<Step> next = weak.lock();
            if (i >= files.size()) {
                setClearStatus(
                    clearSummary(tally->moved, tally->failed + unreached, tally->firstError));
                Continuation::after(load()).then(this, [promise] { promise->finish(); });
                return;
            }
            // Only the report the walk met there.
            Continuation::after(moveListedToTrash(files.at(i), listed.at(i)))
                .then(this,
                      [next, tally, i] {
                          ++tally->moved;
                          (*next)(i + 1);
                      })
                .onFailed(this,
                          [next, tally, i](const TrashError &error) {
                              if (tally->failed++ == 0)
                                  tally->firstError = error.message();
                              (*next)(i + 1);
                          })
                .onFailed(this, [next, tally, i] {
                    ++tally->failed;
                    (*next)(i + 1);
                });
        };
        (*first)(0);
    });
    return promise->future();
}

QString LogsModel::clearSummary(qsizetype moved, qsizetype notMoved, const QString &firstError)
{
    QString text = moved == 0 && notMoved == 0
                       ? QStringLiteral("There were no reports to move to the Trash.")
                       : QStringLiteral("Moved ") + counted(moved, QStringLiteral("report")) +
                             QStringLiteral(" to the Trash.");
    if (notMoved > 0) {
        text += u' ' + counted(notMoved, QStringLiteral("report")) +
                QStringLiteral(" couldn't be moved to the Trash");
        text += firstError.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + firstError;
        if (!text.endsWith(u'.'))
            text += u'.';
    }
    return text;
}

void LogsModel::setClearStatus(const QString &status)
{
    if (m_clearStatus == status)
        return;
    m_clearStatus = status;
    emit clearStatusChanged();
}

void LogsModel::startClear()
{
    (void)clear();
}

// Analysis.

LogSourceStat LogsModel::countLines(const LogSource &source, const QString &text)
{
    LogSourceStat stat;
    stat.id = source.id;
    stat.name = source.name;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("===== ")))
            continue;
        ++stat.lines;
        const QString owned = line.toString();
        if (errorWords().match(owned).hasMatch())
            ++stat.errors;
        else if (warningWords().match(owned).hasMatch())
            ++stat.warnings;
    }
    return stat;
}

QList<LogFinding> LogsModel::findingsFrom(const QList<LogSourceStat> &stats,
                                          const QList<QByteArray> &crashReports)
{
    QList<LogFinding> findings;
    // Apps named by several crash or hang reports: "Name-2024-05-01-101010.ips". Each file is
    // one report, whatever its lines say, and apps are told apart by the bytes of their
    // names: two that only read alike are two apps.
    static const QRegularExpression dated(QStringLiteral("^(.+?)[-_]\\d{4}-\\d{2}-\\d{2}"));
    QHash<QByteArray, int> crashes;
    QList<QByteArray> order;
    for (const QByteArray &file : crashReports) {
        // Latin-1 gives every byte a character of its own, so the match maps back to bytes.
        const auto named = dated.match(QString::fromLatin1(file));
        QByteArray app;
        if (named.hasMatch()) {
            app = named.captured(1).toLatin1();
        } else {
            const qsizetype dot = file.lastIndexOf('.');
            app = dot > 0 ? file.left(dot) : file;
        }
        if (!crashes.contains(app))
            order << app;
        ++crashes[app];
    }
    for (const QByteArray &app : std::as_const(order)) {
        const int count = crashes.value(app);
        if (count < 2)
            continue;
        LogFinding finding;
        finding.title = QStringLiteral("“") + NativePath::visible(app) +
                        QStringLiteral("” crashed or hung ") + QString::number(count) +
                        QStringLiteral(" times");
        finding.severity = count >= 3 ? LogSeverity::Level::High : LogSeverity::Level::Medium;
        finding.category = QStringLiteral("Crashes");
        finding.detail = QString::number(count) +
                         QStringLiteral(" of the newest crash and hang reports name this app.");
        finding.fix = QStringLiteral("Update the app, or remove it if you no longer use it.");
        findings << finding;
    }
    for (const LogSourceStat &stat : stats) {
        if (stat.errors == 0)
            continue;
        LogFinding finding;
        finding.severity = stat.errors >= 8 ? LogSeverity::Level::Medium : LogSeverity::Level::Low;
        finding.title = (stat.errors >= 8 ? QStringLiteral("Many errors in ")
                                          : QStringLiteral("Some errors in ")) +
                        stat.name;
        finding.category = QStringLiteral("Errors");
        finding.detail = counted(stat.errors, QStringLiteral("error line")) +
                         QStringLiteral(" and ") +
                         counted(stat.warnings, QStringLiteral("warning")) +
                         QStringLiteral(" among the recent entries.");
        finding.fix = QStringLiteral("Open this log below and look at the messages that repeat.");
        findings << finding;
    }
    return findings;
}

QFuture<void> LogsModel::analyze()
{
    if (m_scanning)
        return QtFuture::makeReadyFuture();
    setScanning(true);
    setScanProgress(QString());
    const QPointer<LogsModel> self(this);
    struct Result
    {
        QList<LogSourceStat> stats;
        QList<QByteArray> crashReports;
        QStringList missing;
    };
    return Continuation::after(
               QtConcurrent::run(processPool(),
                                 [self] {
                                     Result result;
                                     for (const LogSource &source : sources()) {
                                         const QString step = QStringLiteral("Reading ") +
                                                              source.name + QStringLiteral("…");
                                         if (LogsModel *model = self.data())
                                             QMetaObject::invokeMethod(
                                                 model,
                                                 [self, step] {
                                                     // A step that lands after a quick
                                                     // analysis ended shows nothing.
                                                     if (self && self->m_scanning)
                                                         self->setScanProgress(step);
                                                 },
                                                 Qt::QueuedConnection);
                                         const QStringList missing = missingNeeds(source);
                                         if (!missing.isEmpty()) {
                                             for (const QString &need : missing) {
                                                 if (!result.missing.contains(need))
                                                     result.missing << need;
                                             }
                                             continue;
                                         }
                                         if (!source.files) {
                                             result.stats << countLines(source, runSource(source));
                                             continue;
                                         }
                                         // A refused folder is not read, so not counted.
                                         const LogFileSet::Files read = source.files->readFiles();
                                         if (!read.refusal.isEmpty())
                                             continue;
                                         result.stats
                                             << countLines(source, LogFileSet::format(read));
                                         if (source.id == QLatin1String("crashes")) {
                                             for (const LogFileSet::File &file : read.files)
                                                 result.crashReports << file.name;
                                         }
                                     }
                                     return result;
                                 }))
        .then(this, [this](const Result &result) {
            setMissingNeedsRead(result.missing);
            setStats(result.stats);
            setFindings(findingsFrom(result.stats, result.crashReports));
            m_aiParseFailed = false;
            setScanProgress(QString());
            setScanning(false);
            setAnalyzed(true);
        });
}

void LogsModel::startAnalyze()
{
    (void)analyze();
}
