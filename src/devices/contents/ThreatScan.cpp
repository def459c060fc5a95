#include "ThreatScan.h"

#include "Counted.h"
#include "SQLite.h"

#include <QRegularExpression>

#include <algorithm>

namespace ThreatScan {
namespace {

const QString kOpenQuote = QStringLiteral("\u201c");
const QString kCloseQuote = QStringLiteral("\u201d");

DeviceModelThreatFinding threatFinding(int severity, const QString &title, const QString &detail)
{
    DeviceModelThreatFinding finding;
    finding.severity = severity;
    finding.title = title;
    finding.detail = detail;
    return finding;
}

bool anyDomainContains(const QStringList &lowerDomains, const QString &fragment)
{
    return std::any_of(lowerDomains.cbegin(), lowerDomains.cend(),
                       [&](const QString &domain) { return domain.contains(fragment); });
}

} // namespace

const QStringList &monitoringIds()
{
    static const QStringList ids = {
        QStringLiteral("mspy"),   QStringLiteral("flexispy"),    QStringLiteral("cocospy"),
        QStringLiteral("spyzie"), QStringLiteral("hoverwatch"),  QStringLiteral("thetruthspy"),
        QStringLiteral("umobix"), QStringLiteral("xnspy"),       QStringLiteral("ikeymonitor"),
        QStringLiteral("spyera"), QStringLiteral("mobistealth"), QStringLiteral("clevguard"),
        QStringLiteral("spyic"),  QStringLiteral("hellospy"),    QStringLiteral("webwatcher"),
        QStringLiteral("eyezy"),  QStringLiteral("spapp"),       QStringLiteral("kidsguard"),
    };
    return ids;
}

const QStringList &jailbreakIds()
{
    static const QStringList ids = {
        QStringLiteral("saurik.cydia"),  QStringLiteral("coolstar.sileo"),
        QStringLiteral("xnu.undecimus"), QStringLiteral("opa334.dopamine"),
        QStringLiteral("checkra1n"),     QStringLiteral("unc0ver"),
        QStringLiteral("electra"),       QStringLiteral("com.tigisoftware.filza"),
        QStringLiteral("zbra"),
    };
    return ids;
}

bool isProfileFile(const QString &relativePath)
{
    static const QString folder = QStringLiteral("Library/ConfigurationProfiles/");
    if (!relativePath.startsWith(folder, Qt::CaseInsensitive))
        return false;
    const QStringView name = QStringView(relativePath).sliced(folder.size());
    if (name.contains(u'/'))
        return false;
    return name.compare(u"MDM.plist", Qt::CaseInsensitive) == 0 ||
           (name.startsWith(u"profile-", Qt::CaseInsensitive) &&
            name.endsWith(u".stub", Qt::CaseInsensitive));
}

bool isSystemDomain(const QString &domain)
{
    // Apps' containers and groups (AppDomain-, AppDomainGroup-, AppDomainPlugin-) hold what
    // each app writes for itself; every other domain is the system's own.
    return !domain.startsWith(u"AppDomain", Qt::CaseInsensitive);
}

std::optional<bool> hasProfileFiles(const BackupSources &sources)
{
    // A natively decrypted backup: its decrypted file list, asked for the folder only.
    if (sources.isNative()) {
        const SQLResult rows = SQLite::untrustedQuery(
            *sources.nativeManifestDB,
            QStringLiteral("SELECT domain, relativePath FROM Files WHERE relativePath LIKE "
                           "'Library/ConfigurationProfiles/%'"));
        if (!rows.ok())
            return std::nullopt;
        return std::any_of(rows.rows.cbegin(), rows.rows.cend(), [](const QStringList &row) {
            return row.size() >= 2 && isSystemDomain(row.at(0)) && isProfileFile(row.at(1));
        });
    }
    const BackupFileList *list =
        sources.decryptedPath ? sources.extracted.get() : sources.manifest.get();
    if (!list)
        return std::nullopt;
    for (qsizetype i = 0; i < list->size(); ++i) {
        if (isProfileFile(list->relativePath(i)) && isSystemDomain(list->domain(i)))
            return true;
    }
    return false;
}

DeviceModelThreatFinding monitoringFinding(const QString &id)
{
    return threatFinding(
        0, QStringLiteral("Possible stalkerware: ") + kOpenQuote + id + kCloseQuote,
        QStringLiteral("An app matching known monitoring/stalkerware ") + kOpenQuote + id +
            kCloseQuote +
            QStringLiteral(" is present. Investigate and remove it from the device, and change "
                           "passwords."));
}

DeviceModelThreatFinding jailbreakFinding(const QString &id)
{
    return threatFinding(1, QStringLiteral("Jailbreak artifact: ") + kOpenQuote + id + kCloseQuote,
                         QStringLiteral("The device appears jailbroken (found ") + kOpenQuote + id +
                             kCloseQuote +
                             QStringLiteral("). Jailbreaking disables key iOS protections and "
                                            "makes spyware easier to hide."));
}

DeviceModelThreatFinding profileFinding()
{
    return threatFinding(
        1, QStringLiteral("Configuration profile / MDM present"),
        QStringLiteral("A configuration or MDM profile is installed. Profiles can route traffic, "
                       "install trusted certificates or restrict the device. Remove any you "
                       "didn't add: Settings \u25b8 General \u25b8 VPN & Device Management."));
}

DeviceModelThreatFinding safariFinding(qint64 count)
{
    return threatFinding(
        1, QStringLiteral("Configuration-profile downloads in Safari"),
        countedAgreeing(count, QStringLiteral("page"),
                        QStringLiteral(" that installs a device profile was visited. "),
                        QStringLiteral(" that install a device profile were visited. ")) +
            QStringLiteral("Profile installs are a common way spyware/"
                           "monitoring gets onto a phone."));
}

DeviceModelThreatFinding messagesFinding(qint64 count)
{
    return threatFinding(1, QStringLiteral("Profile links in Messages"),
                         countedAgreeing(count, QStringLiteral("message"),
                                         QStringLiteral(" contains"), QStringLiteral(" contain")) +
                             QStringLiteral(" a link to a configuration profile, a common trick "
                                            "for getting people to install something they "
                                            "shouldn't."));
}

QList<DeviceModelThreatFinding> domainFindings(const QStringList &lowerDomains)
{
    QList<DeviceModelThreatFinding> findings;
    for (const QString &id : monitoringIds()) {
        if (anyDomainContains(lowerDomains, id))
            findings.append(monitoringFinding(id));
    }
    for (const QString &id : jailbreakIds()) {
        if (anyDomainContains(lowerDomains, id))
            findings.append(jailbreakFinding(id));
    }
    return findings;
}

std::optional<qint64> positiveCount(const SQLResult &result)
{
    if (!result.ok() || result.rows.isEmpty() || result.rows.constFirst().isEmpty())
        return std::nullopt;
    const QString &cell = result.rows.constFirst().constFirst();
    // Digits only, an optional sign before them: no blanks, no fraction.
    static const QRegularExpression decimal(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!decimal.match(cell).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 count = cell.toLongLong(&ok);
    if (!ok || count <= 0)
        return std::nullopt;
    return count;
}

Result scan(const QStringList &lowerDomains, const BackupSources &sources,
            const std::optional<BackupQueries::Database> &safariHistory,
            const std::optional<BackupQueries::Database> &messages)
{
    Result result;
    // Every backup lists some domain: none means the names weren't read.
    if (lowerDomains.isEmpty())
        result.notChecked.append(QStringLiteral("Monitoring and jailbreak apps (the backup's "
                                                "domains weren't read)"));
    result.findings = domainFindings(lowerDomains);
    const std::optional<bool> profiles = hasProfileFiles(sources);
    if (!profiles)
        result.notChecked.append(QStringLiteral("Configuration profiles (the backup's file list "
                                                "couldn't be read)"));
    else if (*profiles)
        result.findings.append(profileFinding());
    const auto count = [&](const std::optional<BackupQueries::Database> &db, const QString &sql,
                           const QString &title) -> std::optional<qint64> {
        if (!db) {
            result.notChecked.append(title + QStringLiteral(" (not in this backup, or its file "
                                                            "couldn't be reached)"));
            return std::nullopt;
        }
        const SQLResult counted = BackupQueries::run(*db, sql);
        if (!counted.ok()) {
            result.notChecked.append(title + QStringLiteral(" (it couldn't be read)"));
            return std::nullopt;
        }
        return positiveCount(counted);
    };
    if (const auto pages = count(safariHistory, kSafariCountSql, QStringLiteral("Safari history")))
        result.findings.append(safariFinding(*pages));
    if (const auto links = count(messages, kMessagesCountSql, QStringLiteral("Messages")))
        result.findings.append(messagesFinding(*links));
    std::stable_sort(result.findings.begin(), result.findings.end(),
                     [](const DeviceModelThreatFinding &a, const DeviceModelThreatFinding &b) {
                         return a.severity < b.severity;
                     });
    return result;
}

QString statusText(qsizetype findings, const QStringList &notChecked)
{
    const QString unread = notChecked.isEmpty() ? QString()
                                                : QStringLiteral("Not checked: ") +
                                                      notChecked.join(QStringLiteral(", ")) + u'.';
    if (findings == 0) {
        if (unread.isEmpty())
            return QStringLiteral("No known threats found in this backup.");
        if (notChecked.size() >= kChecks)
            return QStringLiteral("Nothing could be checked: ") +
                   notChecked.join(QStringLiteral(", ")) + u'.';
        // What wasn't read found nothing: that is no clean result.
        return QStringLiteral("No known threats found in what could be read. ") + unread;
    }
    return counted(findings, QStringLiteral("potential issue")) +
           QStringLiteral(" found. Review the security scan.") +
           (unread.isEmpty() ? QString() : u' ' + unread);
}

} // namespace ThreatScan
