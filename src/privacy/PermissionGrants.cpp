#include "PermissionGrants.h"

#include "HomeFolder.h"
#include "SQLite.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

QString PermissionGrant::clientName() const
{
    return PermissionGrants::clientDisplayName(client);
}

namespace PermissionGrants {

namespace {

const QHash<QString, QString> &serviceNames()
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("kTCCServiceCamera"), QStringLiteral("Camera")},
        {QStringLiteral("kTCCServiceMicrophone"), QStringLiteral("Microphone")},
        {QStringLiteral("kTCCServiceScreenCapture"), QStringLiteral("Screen Recording")},
        {QStringLiteral("kTCCServiceAccessibility"), QStringLiteral("Accessibility")},
        {QStringLiteral("kTCCServiceSystemPolicyAllFiles"), QStringLiteral("Full Disk Access")},
        {QStringLiteral("kTCCServiceSystemPolicyDesktopFolder"), QStringLiteral("Desktop")},
        {QStringLiteral("kTCCServiceSystemPolicyDocumentsFolder"), QStringLiteral("Documents")},
        {QStringLiteral("kTCCServiceSystemPolicyDownloadsFolder"), QStringLiteral("Downloads")},
        {QStringLiteral("kTCCServiceListenEvent"), QStringLiteral("Input Monitoring")},
        {QStringLiteral("kTCCServiceAppleEvents"), QStringLiteral("Automation")},
        {QStringLiteral("kTCCServiceLocation"), QStringLiteral("Location")},
        {QStringLiteral("kTCCServiceAddressBook"), QStringLiteral("Contacts")},
        {QStringLiteral("kTCCServiceCalendar"), QStringLiteral("Calendar")},
        {QStringLiteral("kTCCServicePhotos"), QStringLiteral("Photos")},
        {QStringLiteral("kTCCServiceReminders"), QStringLiteral("Reminders")},
        {QStringLiteral("kTCCServiceMediaLibrary"), QStringLiteral("Media & Apple Music")},
        {QStringLiteral("kTCCServiceSpeechRecognition"), QStringLiteral("Speech Recognition")},
        {QStringLiteral("kTCCServiceMotion"), QStringLiteral("Motion & Fitness")},
        {QStringLiteral("kTCCServiceUbiquity"), QStringLiteral("iCloud")},
        {QStringLiteral("kTCCServicePostEvent"), QStringLiteral("Send Keystrokes")},
    };
    return names;
}

const QString kTccPath = QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db");

} // namespace

QStringList databases(const QString &home, const QString &systemRoot)
{
    return {home + kTccPath, systemRoot + kTccPath};
}

bool isGranted(const QString &value, Column column)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok)
        return false;
    return column == Column::AuthValue ? number >= 2 : number == 1;
}

QList<Grant> read(const QString &database)
{
    Column column = Column::AuthValue;
    SQLResult result =
        SQLite::query(database, QStringLiteral("SELECT service, client, auth_value FROM access"));
    if (!result.ok()) {
        column = Column::Allowed;
        result =
            SQLite::query(database, QStringLiteral("SELECT service, client, allowed FROM access"));
    }
    QList<Grant> grants;
    if (result.columns.size() < 3)
        return grants;
    for (const QStringList &row : std::as_const(result.rows)) {
        if (row.size() < 3)
            continue;
        grants.append({row[0], row[1], isGranted(row[2], column)});
    }
    return grants;
}

QList<Grant> load(const QStringList &databases)
{
    QList<Grant> grants;
    QSet<QString> seen;
    for (const QString &database : databases) {
        if (!QFileInfo::exists(database))
            continue;
        for (const Grant &grant : read(database)) {
            // Keyed by the pair: the bare concatenation of id() could join two different pairs.
            const QString key = grant.service + QChar(0) + grant.client;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            grants.append(grant);
        }
    }
    return grants;
}

QList<Grant> load()
{
    return load(databases(homeFolder()));
}

QString label(const QString &service)
{
    const auto found = serviceNames().constFind(service);
    if (found != serviceNames().cend())
        return *found;
    QString name = service;
    return name.remove(QStringLiteral("kTCCService"));
}

QString clientDisplayName(const QString &client)
{
    if (!client.startsWith(u'/'))
        return client;
    return client.section(u'/', -1);
}

} // namespace PermissionGrants
