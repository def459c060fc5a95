#include "KnowsModel.h"

#include "Continuation.h"
#include "Files.h"
#include "HomeFolder.h"
#include "LinkFreePath.h"
#include "Numbers.h"
#include "SQLite.h"
#include "Shell.h"
#include "StoreAccess.h"
#include "SystemWords.h"
#include "VariantList.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent>

#include <algorithm>
#include <charconv>

namespace {

QString newKnowsId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Seconds between 1970-01-01 and 2001-01-01, and between 1601-01-01 and 1970-01-01.
constexpr double kReferenceOffset = 978307200.0;
constexpr double kChromeOffset = 11644473600.0;

constexpr int kRecentLimit = 40;
constexpr int kVisitLimit = 40;

} // namespace

KnowsPaths KnowsPaths::forHome(const QString &home)
{
    KnowsPaths paths;
    paths.downloads =
        home + QStringLiteral("/Library/Preferences/com.apple.LaunchServices.QuarantineEventsV2");
    paths.appUsage = home + QStringLiteral("/Library/Application Support/Knowledge/knowledgeC.db");
    paths.zshHistory = home + QStringLiteral("/.zsh_history");
    paths.bashHistory = home + QStringLiteral("/.bash_history");
    paths.safariHistory = home + QStringLiteral("/Library/Safari/History.db");
    const QStringList chrome = {
        home + QStringLiteral("/Library/Application Support/Google/Chrome/Default/History"),
        home + QStringLiteral("/.config/google-chrome/Default/History"),
        home + QStringLiteral("/.config/chromium/Default/History")};
    paths.chromeHistory = chrome.first();
    for (const QString &candidate : chrome) {
        if (QFileInfo::exists(candidate)) {
            paths.chromeHistory = candidate;
            break;
        }
    }
    return paths;
}

KnowsModel::KnowsModel(QObject *parent)
    : QObject(parent), m_paths(KnowsPaths::forHome(homeFolder()))
{
}

QVariantList KnowsModel::downloadsVariant() const
{
    return toVariantList(m_data.downloads);
}

QVariantList KnowsModel::appUsageVariant() const
{
    return toVariantList(m_data.appUsage);
}

QVariantList KnowsModel::visitsVariant() const
{
    return toVariantList(m_data.visits);
}

QVariantList KnowsModel::inspectFieldsVariant() const
{
    return toVariantList(m_inspectFields);
}

void KnowsModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

// Text tests

std::optional<double> KnowsModel::parseNumber(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || text.size() != bytes.size())
        return std::nullopt;
    const char *first = bytes.constData();
    const char *last = first + bytes.size();
    // from_chars takes no leading "+", which the C library's conversion accepts.
    if (*first == '+')
        ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

std::optional<qint64> KnowsModel::parseInteger(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QDateTime KnowsModel::fromReferenceDate(const QString &text)
{
    const auto value = parseNumber(text);
    if (!value || !(*value > 0))
        return {};
    return Numbers::dateFromUnixSeconds(kReferenceOffset + *value);
}

QDateTime KnowsModel::fromChromeTime(const QString &text)
{
    const auto value = parseNumber(text);
    if (!value || !(*value > 0))
        return {};
    return Numbers::dateFromUnixSeconds(*value / 1000000.0 - kChromeOffset);
}

// The gathering steps

QList<KnowsModel::Download> KnowsModel::parseDownloads(const SQLResult &result)
{
    QList<Download> downloads;
    for (const QStringList &row : result.rows) {
        if (row.size() < 4)
            continue;
        downloads.append(
            {newKnowsId(), fromReferenceDate(row[0]), row[1], row[2].isEmpty() ? row[3] : row[2]});
    }
    return downloads;
}

QList<KnowsModel::AppUsage> KnowsModel::parseAppUsage(const SQLResult &result)
{
    QList<AppUsage> usage;
    for (const QStringList &row : result.rows) {
        if (row.size() < 2)
            continue;
        const auto seconds = parseNumber(row[1]);
        if (seconds && *seconds > 0)
            usage.append({row[0], *seconds});
    }
    return usage;
}

QString KnowsModel::spotlightCommand()
{
    return QStringLiteral(
        "mdutil -s / 2>/dev/null; for v in /Volumes/*; do mdutil -s \"$v\" 2>/dev/null; done");
}

QString KnowsModel::wifiScript()
{
    return QStringLiteral("dev=$(networksetup -listallhardwareports 2>/dev/null | awk "
                          "'/Wi-Fi|AirPort/{getline; print $2; exit}')\n"
                          "[ -n \"$dev\" ] && networksetup -listpreferredwirelessnetworks "
                          "\"$dev\" 2>/dev/null");
}

QStringList KnowsModel::parseWifi(const QString &output)
{
    QStringList networks;
    for (const QString &piece : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString name = trimmedBlanks(piece);
        if (name.isEmpty() || name.startsWith(QStringLiteral("Preferred networks")))
            continue;
        networks.append(name);
    }
    return networks;
}

QString KnowsModel::historyTail(const QString &path)
{
    // Read here rather than through `tail`, which would wait for ever on a named pipe and
    // hand back all of a history made of one endless line.
    bool fromStart = false;
    const std::optional<QByteArray> bytes = readFileTail(path, kHistoryReadLimit, &fromStart);
    return bytes ? lastLines(*bytes, kHistoryLines, fromStart) : QString();
}

QString KnowsModel::commandOfHistoryLine(const QString &line)
{
    // zsh's extended form: ": <start>:<elapsed>;<command>".
    if (line.startsWith(u':')) {
        const qsizetype semicolon = line.indexOf(u';');
        if (semicolon >= 0)
            return line.mid(semicolon + 1);
    }
    return line;
}

void KnowsModel::addHistory(const QString &output, qint64 &count, QStringList &recent)
{
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    count += lines.size();
    const qsizetype from = std::max<qsizetype>(0, lines.size() - kRecentLimit);
    for (qsizetype i = lines.size() - 1; i >= from; --i)
        recent.append(commandOfHistoryLine(lines.at(i)));
}

qint64 KnowsModel::parseCount(const SQLResult &result)
{
    const QString cell = !result.rows.isEmpty() && !result.rows.first().isEmpty()
                             ? result.rows.first().first()
                             : QStringLiteral("0");
    return parseInteger(cell).value_or(0);
}

QList<KnowsModel::Visit> KnowsModel::parseSafariVisits(const SQLResult &result)
{
    QList<Visit> visits;
    for (const QStringList &row : result.rows) {
        if (row.size() < 2)
            continue;
        visits.append(
            {newKnowsId(), QStringLiteral("Safari"), QString(), row[0], fromReferenceDate(row[1])});
    }
    return visits;
}

QList<KnowsModel::Visit> KnowsModel::parseChromeVisits(const SQLResult &result)
{
    QList<Visit> visits;
    for (const QStringList &row : result.rows) {
        if (row.size() < 3)
            continue;
        visits.append(
            {newKnowsId(), QStringLiteral("Chrome"), row[1], row[0], fromChromeTime(row[2])});
    }
    return visits;
}

QList<KnowsModel::Visit> KnowsModel::mergeVisits(const QList<Visit> &safari,
                                                 const QList<Visit> &chrome)
{
    QList<Visit> all = safari + chrome;
    std::stable_sort(all.begin(), all.end(), [](const Visit &a, const Visit &b) {
        if (!b.date.isValid())
            return a.date.isValid();
        return a.date.isValid() && a.date > b.date;
    });
    if (all.size() > kVisitLimit)
        all.resize(kVisitLimit);
    return all;
}

KnowsModel::Gathered KnowsModel::gather(const KnowsPaths &paths)
{
    Gathered g;

    // No record, or one that can't be read, is no count of 0: the card says why instead. A
    // record reached through a link in a folder's place is not this home's, and is neither
    // read nor offered for clearing.
    const QString linked = LinkFreePath::refusal(QFile::encodeName(paths.downloads));
    if (!linked.isEmpty() && QFileInfo::exists(paths.downloads)) {
        g.downloadsNotChecked = QStringLiteral("Not checked: ") + linked + QStringLiteral(".");
    } else if (QFileInfo::exists(paths.downloads)) {
        const SQLResult rows = SQLite::query(
            paths.downloads,
            QStringLiteral("SELECT LSQuarantineTimeStamp, LSQuarantineAgentName, "
                           "LSQuarantineDataURLString, LSQuarantineOriginURLString FROM "
                           "LSQuarantineEvent ORDER BY LSQuarantineTimeStamp DESC LIMIT 500"));
        g.downloads = parseDownloads(rows);
        if (!rows.ok())
            g.downloadsNotChecked =
                QStringLiteral("Not checked: the download history could not be read (") +
                rows.error.left(200) + QStringLiteral(").");
    } else {
        g.downloadsNotChecked =
            QStringLiteral("Not checked: this system keeps no download history here.");
    }

    g.spotlight = runShell(spotlightCommand()).trimmed();

    const StoreAccess::State usageState = StoreAccess::stateOf(paths.appUsage);
    SQLResult usage;
    if (usageState == StoreAccess::State::Readable)
        usage = SQLite::query(paths.appUsage,
                              QStringLiteral("SELECT ZVALUESTRING, SUM(ZENDDATE - ZSTARTDATE) FROM "
                                             "ZOBJECT WHERE ZSTREAMNAME = '/app/usage' AND "
                                             "ZVALUESTRING IS NOT NULL GROUP BY ZVALUESTRING ORDER "
                                             "BY 2 DESC LIMIT 25"));
    g.appUsage = parseAppUsage(usage);
    g.appUsageNote = g.appUsage.isEmpty() ? appUsageNote(usageState, usage) : QString();
    g.knowledgeNeedsFDA =
        usageState == StoreAccess::State::Unreadable && StoreAccess::hasFullDiskAccess();

    g.wifi = parseWifi(runShell(wifiScript()));

    for (const QString &history : {paths.zshHistory, paths.bashHistory}) {
        if (QFileInfo::exists(history))
            addHistory(historyTail(history), g.shellCount, g.shellRecent);
    }
    if (g.shellRecent.size() > kRecentLimit)
        g.shellRecent.resize(kRecentLimit);

    QList<Visit> safari;
    if (QFileInfo::exists(paths.safariHistory)) {
        g.safariCount = parseCount(SQLite::query(
            paths.safariHistory, QStringLiteral("SELECT COUNT(*) FROM history_items")));
        safari = parseSafariVisits(SQLite::query(
            paths.safariHistory,
            QStringLiteral("SELECT hi.url, hv.visit_time FROM history_visits hv JOIN "
                           "history_items hi ON hi.id = hv.history_item ORDER BY hv.visit_time "
                           "DESC LIMIT 30")));
    }
    QList<Visit> chrome;
    if (QFileInfo::exists(paths.chromeHistory)) {
        g.chromeCount = parseCount(
            SQLite::query(paths.chromeHistory, QStringLiteral("SELECT COUNT(*) FROM urls")));
        chrome = parseChromeVisits(SQLite::query(
            paths.chromeHistory, QStringLiteral("SELECT url, title, last_visit_time FROM urls "
                                                "ORDER BY last_visit_time DESC LIMIT 30")));
    }
    g.visits = mergeVisits(safari, chrome);
    if (g.visits.isEmpty())
        g.historyNote = historyNote(StoreAccess::stateOf(paths.safariHistory),
                                    StoreAccess::stateOf(paths.chromeHistory));
    shownOnly(g);
    return g;
}

void KnowsModel::shownOnly(Gathered &g)
{
    // Every text here came from another program's records and is only shown (clearing acts on
    // the records, never on these): cut and marked here, off the GUI thread, since a label
    // lays out all it is given and a record may hold a megabyte.
    for (Download &download : g.downloads) {
        download.app = shownLabel(download.app);
        download.from = shownLabel(download.from);
    }
    for (AppUsage &usage : g.appUsage)
        usage.app = shownLabel(usage.app);
    for (Visit &visit : g.visits) {
        visit.title = shownLabel(visit.title);
        visit.url = shownLabel(visit.url);
    }
    for (QString &network : g.wifi)
        network = shownLabel(network);
    for (QString &command : g.shellRecent)
        command = shownLabel(command);
    // The indexer's status is a few lines of its own: they stay lines.
    g.spotlight = visibleBody(shownPart(g.spotlight, kShownCodePoints * 5, 40));
}

QString KnowsModel::appUsageNote(StoreAccess::State state, const SQLResult &result)
{
    switch (state) {
    case StoreAccess::State::Missing:
        return onThisSystem(QStringLiteral("No app-usage database was found on this Mac."),
                            QStringLiteral("No app-usage database was found on this computer."));
    case StoreAccess::State::Unreadable:
        return StoreAccess::unreadableText(QStringLiteral("the app-usage database"));
    case StoreAccess::State::Readable:
        break;
    }
    if (!result.ok())
        // SQLite's own message, which may name the file's tables: kept to one short line.
        return QStringLiteral("The app-usage database could not be read: ") +
               result.error.left(200);
    return QStringLiteral("No app-usage data recorded.");
}

QString KnowsModel::historyNote(StoreAccess::State safari, StoreAccess::State chrome)
{
    if (safari == StoreAccess::State::Unreadable)
        return StoreAccess::unreadableText(QStringLiteral("Safari's history"));
    if (chrome == StoreAccess::State::Unreadable)
        return StoreAccess::unreadableText(QStringLiteral("Chrome's history"));
    if (safari == StoreAccess::State::Missing && chrome == StoreAccess::State::Missing)
        return onThisSystem(QStringLiteral("No browser history was found on this Mac."),
                            QStringLiteral("No browser history was found on this computer."));
    return QStringLiteral("No browser history recorded.");
}

QFuture<void> KnowsModel::reload()
{
    const int reload = ++m_reloads;
    setLoading(true);
    const KnowsPaths paths = m_paths;
    return Continuation::after(QtConcurrent::run(processPool(), [paths] { return gather(paths); }))
        .then(this, [this, reload](const Gathered &data) {
            // An older pass that ends late must not replace a newer one's records.
            if (reload != m_reloads)
                return;
            m_data = data;
            emit gathered();
            if (!m_hasLoaded) {
                m_hasLoaded = true;
                emit hasLoadedChanged();
            }
            setLoading(false);
        });
}

// Inspection

QStringList KnowsModel::inspectKeys()
{
    return {QStringLiteral("kMDItemDisplayName"),    QStringLiteral("kMDItemWhereFroms"),
            QStringLiteral("kMDItemDownloadedDate"), QStringLiteral("kMDItemLastUsedDate"),
            QStringLiteral("kMDItemUseCount"),       QStringLiteral("kMDItemContentCreationDate"),
            QStringLiteral("kMDItemContentType"),    QStringLiteral("kMDItemPhysicalSize")};
}

QString KnowsModel::inspectCommand(const QString &path)
{
    QStringList names;
    for (const QString &key : inspectKeys())
        names.append(QStringLiteral("-name ") + key);
    return QStringLiteral("mdls ") + names.join(u' ') + u' ' + shellQuoted(path) +
           QStringLiteral(" 2>/dev/null");
}

QString KnowsModel::label(const QString &spotlightKey)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("DisplayName"), QStringLiteral("Name")},
        {QStringLiteral("WhereFroms"), QStringLiteral("Downloaded from")},
        {QStringLiteral("DownloadedDate"), QStringLiteral("Downloaded on")},
        {QStringLiteral("LastUsedDate"), QStringLiteral("Last opened")},
        {QStringLiteral("UseCount"), QStringLiteral("Times opened")},
        {QStringLiteral("ContentCreationDate"), QStringLiteral("Created")},
        {QStringLiteral("ContentType"), QStringLiteral("Type")},
        {QStringLiteral("PhysicalSize"), QStringLiteral("Size on disk")},
    };
    return labels.value(spotlightKey, spotlightKey);
}

QList<KnowsModel::Field> KnowsModel::parseMdls(const QString &output)
{
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    QList<Field> fields;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        QStringList pieces;
        for (const QString &piece : {line.left(equals), line.mid(equals + 1)}) {
            if (!piece.isEmpty())
                pieces.append(trimmedBlanks(piece));
        }
        if (pieces.size() != 2)
            continue;
        const QString key = QString(pieces[0]).remove(QStringLiteral("kMDItem"));
        QString value = pieces[1];
        if (value == u"(null)")
            continue;
        if (value == u"(") {
            // A list printed over several lines, up to its closing parenthesis.
            while (i + 1 < lines.size()) {
                const QString &next = lines.at(++i);
                value += u'\n' + next;
                if (next.trimmed() == u")")
                    break;
            }
        }
        value.remove(QStringLiteral("(\n    "));
        value.remove(QStringLiteral("\n)"));
        value.remove(u'"');
        fields.append({label(key), value});
    }
    return fields;
}

QFuture<void> KnowsModel::inspect(const QString &path)
{
    const int inspection = ++m_inspections;
    m_inspectPath = path;
    m_inspectFields.clear();
    emit inspectChanged();
    const QString command = inspectCommand(path);
    return Continuation::after(
               QtConcurrent::run(processPool(), [command] { return runShell(command); }))
        .then(this, [this, inspection](const QString &output) {
            if (inspection != m_inspections)
                return;
            QList<Field> fields = parseMdls(output);
            if (fields.isEmpty())
                fields.append({QStringLiteral("Nothing indexed"),
                               QStringLiteral("Spotlight doesn't have any info saved about this "
                                              "file.")});
            for (Field &field : fields) {
                field.key = shownLabel(field.key);
                field.value = shownLabel(field.value);
            }
            m_inspectFields = fields;
            emit inspectChanged();
        });
}

// Clearing

QString KnowsModel::clearDownloadsCommand(const QString &path)
{
    return QStringLiteral("sqlite3 ") + shellQuoted(path) +
           QStringLiteral(" 'DELETE FROM LSQuarantineEvent;' 2>/dev/null; true");
}

QFuture<void> KnowsModel::clearDownloadHistory()
{
    // Looked at again first: a record whose folder is a link now, or lies below one, is not
    // this home's, and sqlite3 would empty whatever database the link leads to.
    const QString path = m_paths.downloads;
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [path] { return LinkFreePath::refusal(QFile::encodeName(path)); }))
        .then(this,
              [this, path](const QString &refused) -> QFuture<void> {
                  if (!refused.isEmpty()) {
                      setClearStatus(refused +
                                     QStringLiteral(", so the download history was not cleared."));
                      return reload();
                  }
                  setClearStatus(QString());
                  // Only an existing record is touched: sqlite3 would otherwise create an
                  // empty database.
                  QFuture<ShellResult> cleared = QFileInfo::exists(path)
                                                     ? runShellAsync(clearDownloadsCommand(path))
                                                     : QtFuture::makeReadyFuture(ShellResult{});
                  return Continuation::after(cleared)
                      .then(this, [this](const ShellResult &) { return reload(); })
                      .unwrap();
              })
        .unwrap();
}

void KnowsModel::setShellClearStatus(const QString &status)
{
    if (m_shellClearStatus == status)
        return;
    m_shellClearStatus = status;
    emit shellClearStatusChanged();
}

void KnowsModel::setClearStatus(const QString &status)
{
    if (m_clearStatus == status)
        return;
    m_clearStatus = status;
    emit clearStatusChanged();
}

QFuture<void> KnowsModel::clearShellHistory()
{
    // Emptied here, and only regular files: the shell's `: >` would wait for ever for a
    // reader of a named pipe. A missing file is not created.
    // A history that is a link, or has other names, is left as it is and named: emptying it
    // would empty another file.
    const QStringList histories{m_paths.zshHistory, m_paths.bashHistory};
    return Continuation::after(
               QtConcurrent::run(
                   workPool(),
                   [histories] {
                       QStringList left;
                       for (const QString &history : histories) {
                           const Emptying outcome = emptyRegularFile(history);
                           if (outcome == Emptying::Link)
                               left << prettyPath(history) + QStringLiteral(" is a link to "
                                                                            "another file");
                           else if (outcome == Emptying::OtherNames)
                               left << prettyPath(history) + QStringLiteral(" has other names");
                       }
                       return left;
                   }))
        .then(this,
              [this](const QStringList &left) {
                  setShellClearStatus(left.isEmpty()
                                          ? QString()
                                          : left.join(QStringLiteral("; ")) +
                                                QStringLiteral(", so it was left as it is."));
                  return reload();
              })
        .unwrap();
}

void KnowsModel::startReload()
{
    (void)reload();
}

void KnowsModel::startInspect(const QString &path)
{
    (void)inspect(path);
}

void KnowsModel::startClearDownloadHistory()
{
    (void)clearDownloadHistory();
}

void KnowsModel::startClearShellHistory()
{
    (void)clearShellHistory();
}
