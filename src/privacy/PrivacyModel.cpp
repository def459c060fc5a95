#include "PrivacyModel.h"

#include "Continuation.h"
#include "Counted.h"
#include "DataLogsTool.h"
#include "Files.h"
#include "Module.h"
#include "PermissionGrants.h"
#include "PermissionsModel.h"
#include "RecordingsTool.h"
#include "SaveAs.h"
#include "SystemWords.h"
#include "TrashError.h"
#include "VariantList.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QFile>
#include <QUrl>
#include <QtConcurrent>

#include <algorithm>
#include <memory>

Q_LOGGING_CATEGORY(lcPrivacy, "korvane.privacy")

namespace {

const QString kFirewallLog = QStringLiteral("/var/log/appfirewall.log");

QStringList nonEmptyLines(const QString &output)
{
    return output.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

QVariantList PrivacyServiceGroup::grantsVariant() const
{
    return toVariantList(grants);
}

int PrivacyServiceGroup::allowedCount() const
{
    return int(std::count_if(grants.cbegin(), grants.cend(),
                             [](const PermissionGrant &grant) { return grant.allowed; }));
}

PrivacyModel::PrivacyModel(QObject *parent) : QObject(parent)
{
    m_inventory = new ScanListModel(
        Module::Privacy,
        onThisSystem(
            QStringLiteral("Where macOS and apps keep information about you: location history, "
                           "advertising, analytics, behavioral activity, and recent-item trails. "
                           "Nothing is checked off automatically, since this is your data. Reading "
                           "it needs Full Disk Access."),
            QStringLiteral(
                "Where your system and apps keep information about you: location "
                "history, advertising, analytics, behavioral activity, and recent-item "
                "trails. Nothing is checked off automatically, since this is your data.")),
        {},
        [this](const ScanOptionsMap &) {
            const PrivacyScanner::Roots roots = m_roots;
            return QtConcurrent::run(processPool(), [roots] {
                return PrivacyScanner::items(PrivacyScanner::sources(roots));
            });
        },
        this);
    m_inventory->setSymbol(Modules::symbol(Module::Privacy));
    // What the inventory removed (the reports folder, the recordings) leaves the lists below
    // it: they are read again, so no row stands for a file that is gone.
    connect(m_inventory, &ScanListModel::reclaimedTotalChanged, this,
            [this] { (void)loadExtras(); });
    m_inventory->setTint(Modules::color(Module::Privacy));
    m_advisor = new AdvisorModel(this);
}

QVariantList PrivacyModel::grantsVariant() const
{
    return toVariantList(m_grants);
}

QVariantList PrivacyModel::serviceGroupsVariant() const
{
    return toVariantList(m_serviceGroups);
}

QVariantList PrivacyModel::recordingsVariant() const
{
    return toVariantList(m_recordings);
}

QVariantList PrivacyModel::dataLogsVariant() const
{
    return toVariantList(m_dataLogs);
}

void PrivacyModel::setFirewallLines(const QStringList &lines)
{
    if (m_firewallLines == lines)
        return;
    m_firewallLines = lines;
    emit firewallLinesChanged();
}

void PrivacyModel::setClipboard(const ClipboardInfo &info)
{
    if (m_clipboard == info)
        return;
    m_clipboard = info;
    emit clipboardChanged();
}

void PrivacyModel::setPermissionStatus(const QString &status)
{
    if (m_permissionStatus == status)
        return;
    m_permissionStatus = status;
    emit permissionStatusChanged();
}

void PrivacyModel::setFileStatus(const QString &status)
{
    if (m_fileStatus == status)
        return;
    m_fileStatus = status;
    emit fileStatusChanged();
}

// Grants and groups

PrivacyModel::ServiceGroup PrivacyModel::group(const QString &rawService,
                                               const QList<Grant> &grants)
{
    ServiceGroup group;
    group.service = PermissionGrants::label(rawService);
    group.rawService = rawService;
    group.settingsURL = settingsURL(rawService);
    group.grants = grants;
    std::stable_sort(group.grants.begin(), group.grants.end(), [](const Grant &a, const Grant &b) {
        return a.clientName() < b.clientName();
    });
    return group;
}

QList<PrivacyModel::ServiceGroup> PrivacyModel::groups(const QList<Grant> &grants)
{
    QStringList order;
    QHash<QString, QList<Grant>> byService;
    for (const Grant &grant : grants) {
        if (!byService.contains(grant.service))
            order.append(grant.service);
        byService[grant.service].append(grant);
    }
    QList<ServiceGroup> result;
    for (const QString &service : std::as_const(order))
        result.append(group(service, byService.value(service)));
    // Most allowed grants first; equal counts by display name, so the order is stable.
    std::stable_sort(result.begin(), result.end(),
                     [](const ServiceGroup &a, const ServiceGroup &b) {
                         if (a.allowedCount() != b.allowedCount())
                             return a.allowedCount() > b.allowedCount();
                         return a.service < b.service;
                     });
    return result;
}

QString PrivacyModel::statusText(bool fdaGranted, const QList<Grant> &grants, int groupCount)
{
    if (!fdaGranted)
        return QStringLiteral("Grant Full Disk Access to read and manage app permissions.");
    const auto allowed = std::count_if(grants.cbegin(), grants.cend(),
                                       [](const Grant &grant) { return grant.allowed; });
    return QStringLiteral("%1 across %2.")
        .arg(counted(allowed, QStringLiteral("active grant")),
             counted(groupCount, QStringLiteral("permission")));
}

QString PrivacyModel::settingsURL(const QString &rawService)
{
    static const QHash<QString, QString> anchors = {
        {QStringLiteral("kTCCServiceCamera"), QStringLiteral("Privacy_Camera")},
        {QStringLiteral("kTCCServiceMicrophone"), QStringLiteral("Privacy_Microphone")},
        {QStringLiteral("kTCCServiceScreenCapture"), QStringLiteral("Privacy_ScreenCapture")},
        {QStringLiteral("kTCCServiceAccessibility"), QStringLiteral("Privacy_Accessibility")},
        {QStringLiteral("kTCCServiceSystemPolicyAllFiles"), QStringLiteral("Privacy_AllFiles")},
        {QStringLiteral("kTCCServiceListenEvent"), QStringLiteral("Privacy_ListenEvent")},
        {QStringLiteral("kTCCServiceAppleEvents"), QStringLiteral("Privacy_Automation")},
        {QStringLiteral("kTCCServiceLocation"), QStringLiteral("Privacy_LocationServices")},
        {QStringLiteral("kTCCServiceAddressBook"), QStringLiteral("Privacy_Contacts")},
        {QStringLiteral("kTCCServiceCalendar"), QStringLiteral("Privacy_Calendars")},
        {QStringLiteral("kTCCServicePhotos"), QStringLiteral("Privacy_Photos")},
        {QStringLiteral("kTCCServiceReminders"), QStringLiteral("Privacy_Reminders")},
        {QStringLiteral("kTCCServiceSystemPolicyDesktopFolder"),
         QStringLiteral("Privacy_DesktopFolder")},
        {QStringLiteral("kTCCServiceSystemPolicyDocumentsFolder"),
         QStringLiteral("Privacy_DocumentsFolder")},
        {QStringLiteral("kTCCServiceSystemPolicyDownloadsFolder"),
         QStringLiteral("Privacy_DownloadsFolder")},
        {QStringLiteral("kTCCServiceMediaLibrary"), QStringLiteral("Privacy_Media")},
    };
    return QStringLiteral("x-apple.systempreferences:com.apple.preference.security?") +
           anchors.value(rawService, QStringLiteral("Privacy"));
}

void PrivacyModel::openSettings(const QString &rawService) const
{
    openLink(settingsURL(rawService));
}

void PrivacyModel::openLink(const QString &link) const
{
    PermissionsModel::openSettings(link);
}

QFuture<void> PrivacyModel::loadPermissions()
{
    const int load = ++m_permissionLoads;
    const bool granted = PermissionsModel::checkFullDiskAccess();
    const QStringList databases = PermissionGrants::databases(m_roots.home, m_roots.system);
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [databases] { return PermissionGrants::load(databases); }))
        .then(this, [this, load, granted](const QList<Grant> &grants) {
            // A load overtaken by a newer one leaves the newer one's results alone.
            if (load != m_permissionLoads)
                return;
            if (m_fdaGranted != granted) {
                m_fdaGranted = granted;
                emit fdaGrantedChanged();
            }
            if (m_grants != grants) {
                m_grants = grants;
                emit grantsChanged();
            }
            const QList<ServiceGroup> grouped = groups(m_grants);
            if (m_serviceGroups != grouped) {
                m_serviceGroups = grouped;
                emit serviceGroupsChanged();
            }
            if (!m_loadedPermissions) {
                m_loadedPermissions = true;
                emit loadedPermissionsChanged();
            }
            setPermissionStatus(statusText(m_fdaGranted, m_grants, int(m_serviceGroups.size())));
        });
}

QString PrivacyModel::revokeCommand(const Grant &grant)
{
    QString service = grant.service;
    service.remove(QStringLiteral("kTCCService"));
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    if (!plain.match(service).hasMatch())
        return {};
    return QStringLiteral("tccutil reset ") + service + u' ' + shellQuoted(grant.client) +
           QStringLiteral(" 2>&1");
}

QString PrivacyModel::revokeFailure(const QString &output)
{
    // The end of what the tool said, on one line and at most 80 characters; when that cuts
    // it, the cut falls between words and says so, rather than in the middle of one.
    QString said = output.simplified();
    if (said.size() > kRevokeOutputLength) {
        said = said.right(kRevokeOutputLength);
        const qsizetype space = said.indexOf(u' ');
        if (space >= 0 && space + 1 < said.size())
            said = said.mid(space + 1);
        said.prepend(u'…');
    }
    return QStringLiteral("Could not revoke it automatically. Open Settings to change it. ") + said;
}

QFuture<void> PrivacyModel::revoke(const Grant &grant)
{
    setPermissionStatus(QStringLiteral("Revoking ") + PermissionGrants::label(grant.service) +
                        QStringLiteral(" for ") + grant.clientName() + QStringLiteral("…"));
    const QString command = revokeCommand(grant);
    QFuture<ShellResult> run = command.isEmpty()
                                   ? QtFuture::makeReadyFuture(ShellResult{
                                         1, QStringLiteral("This permission has an unusual name.")})
                                   : runShellAsync(command);
    auto result = std::make_shared<ShellResult>();
    return Continuation::after(run)
        .then(this,
              [this, result](const ShellResult &outcome) {
                  *result = outcome;
                  return loadPermissions();
              })
        .unwrap()
        .then(this, [this, result] {
            if (result->status != 0)
                setPermissionStatus(revokeFailure(result->output));
        });
}

void PrivacyModel::startRevoke(const PermissionGrant &grant)
{
    (void)revoke(grant);
}

// Firewall

QString PrivacyModel::firewallLogPath() const
{
    return m_roots.system + kFirewallLog;
}

QString PrivacyModel::unifiedLogCommand()
{
    // "command": zsh has a builtin named log, which would answer instead of the tool.
    return QStringLiteral("command log show --last 30m --predicate 'process == \"socketfilterfw\"' "
                          "--style compact 2>/dev/null | tail -n 40");
}

QStringList PrivacyModel::firewallActivity(const QString &logPath)
{
    // Its last lines, read here with a bound and only from a regular file.
    bool fromStart = false;
    if (const auto bytes = readFileTail(logPath, kFirewallReadLimit, &fromStart)) {
        const QStringList lines = nonEmptyLines(lastLines(*bytes, kFirewallLines, fromStart));
        if (!lines.isEmpty())
            return lines;
    }
    return nonEmptyLines(runShell(unifiedLogCommand()));
}

// Clipboard, recordings and reports

QFuture<void> PrivacyModel::loadExtras()
{
    const int load = ++m_extrasLoads;
    setClipboard(ClipboardTool::read());
    const QStringList recordingFolders = RecordingsTool::folders(m_roots.home);
    const QStringList logFolders = DataLogsTool::folders(m_roots.home, m_roots.system);
    struct Found
    {
        QList<Recording> recordings;
        QList<DataLog> logs;
        QStringList refused;
    };
    return Continuation::after(
               QtConcurrent::run(workPool(),
                                 [recordingFolders, logFolders] {
                                     Found found;
                                     found.recordings =
                                         RecordingsTool::list(recordingFolders, &found.refused);
                                     found.logs = DataLogsTool::list(logFolders, &found.refused);
                                     return found;
                                 }))
        .then(this, [this, load](const Found &found) {
            if (load != m_extrasLoads)
                return;
            // A folder left unread for a link in its place is said, not shown as empty, and
            // stays said when a clear finds nothing to move.
            m_refusedFolders = found.refused.isEmpty()
                                   ? QString()
                                   : found.refused.join(QStringLiteral(". ")) +
                                         QStringLiteral(", so nothing in it is listed or moved "
                                                        "to the Trash.");
            if (!m_refusedFolders.isEmpty())
                setFileStatus(m_refusedFolders);
            m_recordings = found.recordings;
            emit recordingsChanged();
            m_dataLogs = found.logs;
            emit dataLogsChanged();
            if (!m_extrasLoaded) {
                m_extrasLoaded = true;
                emit extrasLoadedChanged();
            }
        });
}

void PrivacyModel::refreshClipboard()
{
    setClipboard(ClipboardTool::read());
}

void PrivacyModel::clearClipboard()
{
    setClipboard(ClipboardTool::clear());
}

namespace {

// A reason as one clause, its full stop left off.
QString clause(QString reason)
{
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return reason;
}

} // namespace

void PrivacyModel::trashEntry(QByteArray path, std::optional<ListedItem::Identity> listed,
                              QString name, std::function<void()> removed)
{
    // By the file's own bytes: its shown path may name a look-alike, or nothing; and only the
    // file listed there. A move that did not happen (the file gone or replaced since the list
    // was made) keeps its row and says why.
    Continuation::after(moveListedToTrash(path, listed))
        .then(this, [removed] { removed(); })
        .onFailed(this, [this, name](const TrashError &error) {
            setFileStatus(QStringLiteral("Couldn't move %1 to the Trash: %2.")
                              .arg(name, clause(error.message())));
        });
}

void PrivacyModel::deleteRecording(const QString &id)
{
    const auto found = std::find_if(m_recordings.cbegin(), m_recordings.cend(),
                                    [&](const Recording &r) { return r.id == id; });
    if (found == m_recordings.cend())
        return;
    setFileStatus(m_refusedFolders);
    trashEntry(found->nativePath, found->listed, found->name, [this, id] {
        if (m_recordings.removeIf([&](const Recording &r) { return r.id == id; }) > 0)
            emit recordingsChanged();
    });
}

void PrivacyModel::deleteDataLog(const QString &id)
{
    const auto found = std::find_if(m_dataLogs.cbegin(), m_dataLogs.cend(),
                                    [&](const DataLog &log) { return log.id == id; });
    if (found == m_dataLogs.cend())
        return;
    setFileStatus(m_refusedFolders);
    trashEntry(found->nativePath, found->listed, found->name, [this, id] {
        if (m_dataLogs.removeIf([&](const DataLog &log) { return log.id == id; }) > 0)
            emit dataLogsChanged();
    });
}

void PrivacyModel::clearDataLogs()
{
    setFileStatus(m_refusedFolders);
    // One move after another; the ones that fail stay listed and are counted in the status.
    const bool running = !m_clearQueue.isEmpty();
    for (const DataLog &log : std::as_const(m_dataLogs)) {
        if (!m_clearQueue.contains(log))
            m_clearQueue.append(log);
    }
    if (!running)
        trashNextDataLog();
}

void PrivacyModel::trashNextDataLog()
{
    if (m_clearQueue.isEmpty()) {
        if (m_clearFailures == 1)
            setFileStatus(
                QStringLiteral("1 report couldn't be moved to the Trash: %1.").arg(m_clearReason));
        else if (m_clearFailures > 1)
            setFileStatus(
                QStringLiteral("%1 reports couldn't be moved to the Trash; the first: %2.")
                    .arg(m_clearFailures)
                    .arg(m_clearReason));
        m_clearFailures = 0;
        m_clearReason.clear();
        return;
    }
    const DataLog log = m_clearQueue.first();
    const auto next = [this] {
        m_clearQueue.removeFirst();
        trashNextDataLog();
    };
    const auto removed = [this, id = log.id, next] {
        if (m_dataLogs.removeIf([&](const DataLog &l) { return l.id == id; }) > 0)
            emit dataLogsChanged();
        next();
    };
    // A report gone or replaced since the list was made stays listed, counted with its reason.
    Continuation::after(moveListedToTrash(log.nativePath, log.listed))
        .then(this, removed)
        .onFailed(this, [this, next](const TrashError &error) {
            if (++m_clearFailures == 1)
                m_clearReason = clause(error.message());
            next();
        });
}

void PrivacyModel::readDataLog(const QString &id)
{
    // Only a listed report, read by its own bytes and found by its id: the shown path of a
    // name that is not text names a look-alike or nothing, and a text name may read the same.
    const auto found = std::find_if(m_dataLogs.cbegin(), m_dataLogs.cend(),
                                    [&](const DataLog &log) { return log.id == id; });
    if (found == m_dataLogs.cend()) {
        emit shownDataLogRead(id, QStringLiteral("Couldn't read this report."));
        return;
    }
    const QByteArray native = found->nativePath;
    Continuation::after(QtConcurrent::run(workPool(), [native] {
        return visibleBody(
            shownLines(DataLogsTool::read(native, kReportReadLimit), kShownReportLineCodePoints));
    })).then(this, [this, id](const QString &text) { emit shownDataLogRead(id, text); });
}

// Report

QString PrivacyModel::report(const QDateTime &now) const
{
    QString text;
    const auto line = [&text](const QString &value) {
        text += value;
        text += u'\n';
    };
    line(QStringLiteral("# Korvane privacy report"));
    line(QLocale().toString(now, QLocale::ShortFormat));
    line(QString());
    line(QStringLiteral("## What is collected"));
    for (const ScanItem &row : m_inventory->items())
        line(QStringLiteral("- ") + row.title + QStringLiteral(": ") + row.subtitle);
    line(QString());
    line(QStringLiteral("## Apps with sensitive permissions"));
    for (const ServiceGroup &group : m_serviceGroups) {
        if (group.allowedCount() == 0)
            continue;
        line(QStringLiteral("### ") + group.service);
        for (const Grant &grant : group.grants) {
            if (grant.allowed)
                line(QStringLiteral("- ") + grant.clientName());
        }
    }
    const QString analysis = m_advisor->output();
    if (!analysis.isEmpty()) {
        line(QString());
        line(QStringLiteral("## Local AI analysis"));
        line(QString());
        text += analysis;
    }
    return text;
}

QString PrivacyModel::report() const
{
    return report(QDateTime::currentDateTime());
}

QFuture<bool> PrivacyModel::saveReport(const QUrl &location)
{
    const QString path = location.isLocalFile() ? location.toLocalFile() : location.toString();
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(false);
    return Continuation::after(saveLater(path, report().toUtf8()))
        .then(this, [this](const QString &problem) {
            setFileStatus(problem.isEmpty()
                              ? QString()
                              : QStringLiteral("Couldn't save the report: ") + problem);
            return problem.isEmpty();
        });
}

// Screen sequences

void PrivacyModel::appear()
{
    QFuture<void> scan =
        m_inventory->items().isEmpty() ? m_inventory->scan() : QtFuture::makeReadyFuture();
    Continuation::after(scan)
        .then(this,
              [this] {
                  return m_loadedPermissions ? QtFuture::makeReadyFuture() : loadPermissions();
              })
        .unwrap()
        .then(this, [this] { return m_extrasLoaded ? QtFuture::makeReadyFuture() : loadExtras(); })
        .unwrap();
}

void PrivacyModel::rescan()
{
    const QString logPath = firewallLogPath();
    Continuation::after(m_inventory->scan())
        .then(this, [this] { return loadPermissions(); })
        .unwrap()
        .then(this,
              [logPath] {
                  return QtConcurrent::run(processPool(), &PrivacyModel::firewallActivity, logPath);
              })
        .unwrap()
        .then(this, [this](const QStringList &lines) { setFirewallLines(lines); });
}
