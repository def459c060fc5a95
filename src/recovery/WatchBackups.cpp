#include "WatchBackups.h"

#include "BackupDiscovery.h"
#include "BackupPath.h"
#include "SQLite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace WatchBackups {

namespace {

struct WatchKind
{
    const char *key;
    const char *label;
    const char *detail;
    const char *icon;
};

const WatchKind kWatchKinds[] = {
    {"HealthDomain", "Health & activity",
     "Heart rate, steps, workouts, sleep and the rest of your health history", "heart.fill"},
    {"nano", "Watch apps & faces", "Data synced from apps and watch faces on your Apple Watch",
     "applewatch"},
    {"watch", "Watch system", "Watch settings, pairing and system data", "gearshape.fill"},
    {"workout", "Workouts", "Recorded workouts and routes", "figure.run"},
    {"activity", "Activity rings", "Move, Exercise and Stand history", "flame.fill"},
    {"gizmo", "Family Setup", "Data for a Watch set up for a family member", "person.2.fill"},
    {"carousel", "Watch layout", "Your app grid and complications", "square.grid.3x3.fill"},
};

std::optional<QString> watchTextKey(const std::optional<QVariantMap> &map, const char *key)
{
    if (!map)
        return std::nullopt;
    const QVariant value = map->value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QDateTime> watchDateKey(const std::optional<QVariantMap> &map, const char *key)
{
    if (!map)
        return std::nullopt;
    const QVariant value = map->value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime();
}

bool holdsBackupPlists(const QString &folder)
{
    return BackupPath::entry(folder, QStringLiteral("Info.plist")) == BackupPath::Entry::Regular ||
           BackupPath::entry(folder, QStringLiteral("Manifest.plist")) ==
               BackupPath::Entry::Regular;
}

// Why a backup folder's file list was not opened, as the end of a sentence.
QString fileListMissingText(const QString &backupFolder)
{
    struct stat info
    {
    };
    const QByteArray path = QFile::encodeName(backupFolder + QStringLiteral("/Manifest.db"));
    if (::lstat(path.constData(), &info) != 0)
        return errno == ENOENT ? QStringLiteral("it has no Manifest.db.")
                               : QStringLiteral("its Manifest.db couldn't be reached.");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("its Manifest.db is a link to a file elsewhere, and only the "
                              "backup's own files are read.");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("its Manifest.db is not a regular file.");
    // The file itself is in place: what stops it is what opening it says.
    errno = 0;
    const BackupPath::Fd opened =
        BackupPath::openRegular(backupFolder, QStringLiteral("Manifest.db"));
    const int error = errno;
    if (!opened.ok() && (error == EACCES || error == EPERM))
        return QStringLiteral("its Manifest.db can't be read: permission denied.");
    if (!opened.ok() && error == ELOOP)
        return QStringLiteral("the way to its Manifest.db passes through a link, and only the "
                              "backup's own files are read.");
    if (!opened.ok())
        return QStringLiteral("its Manifest.db couldn't be opened (") +
               QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(").");
    // Opened, but no longer where it was looked up: it was moved or replaced meanwhile.
    return QStringLiteral("its Manifest.db changed while it was opened.");
}

} // namespace

QString backupRoot(const QString &home)
{
    return home + QStringLiteral("/Library/Application Support/MobileSync/Backup");
}

std::optional<WatchBackup> record(const QString &folder)
{
    // Read beneath the backup folder (a link there never sends the read elsewhere), and only
    // the keys the row shows: a large plist is not parsed whole.
    const BackupDiscovery::ListedKeys infoKeys = BackupDiscovery::listedKeys(
        folder, QStringLiteral("Info.plist"),
        {QStringLiteral("Device Name"), QStringLiteral("Display Name"),
         QStringLiteral("Last Backup Date"), QStringLiteral("Product Type"),
         QStringLiteral("Product Version")});
    const BackupDiscovery::ListedKeys manifestKeys =
        BackupDiscovery::listedKeys(folder, QStringLiteral("Manifest.plist"),
                                    {QStringLiteral("Date"), QStringLiteral("IsEncrypted")});
    const auto &info = infoKeys.values;
    const auto &manifest = manifestKeys.values;
    // A backup whose plists are there but too large to list, or unreadable, is still one: its
    // row says which can't be read rather than the backup vanishing from the list.
    const QString note = BackupDiscovery::listNote(infoKeys, manifestKeys);
    if (!info && !manifest && note.isEmpty())
        return std::nullopt;
    WatchBackup backup;
    backup.note = note;
    backup.id = folder;
    backup.path = folder;
    backup.deviceName =
        watchTextKey(info, "Device Name")
            .value_or(watchTextKey(info, "Display Name").value_or(QStringLiteral("iPhone")));
    backup.date = watchDateKey(info, "Last Backup Date");
    if (!backup.date)
        backup.date = watchDateKey(manifest, "Date");
    backup.product = watchTextKey(info, "Product Type").value_or(QString());
    backup.iosVersion = watchTextKey(info, "Product Version").value_or(QString());
    if (manifest) {
        const QVariant encrypted = manifest->value(QStringLiteral("IsEncrypted"));
        backup.encrypted = encrypted.typeId() == QMetaType::Bool && encrypted.toBool();
    }
    return backup;
}

QList<WatchBackup> findBackups(const QString &root)
{
    QList<WatchBackup> backups;
    const QStringList names =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        if (name.startsWith(u'.'))
            continue;
        if (auto backup = record(root + u'/' + name))
            backups.append(*backup);
    }
    std::stable_sort(backups.begin(), backups.end(),
                     [](const WatchBackup &a, const WatchBackup &b) {
                         if (!b.date)
                             return a.date.has_value();
                         return a.date && *a.date > *b.date;
                     });
    return backups;
}

std::optional<QString> locate(const QString &picked)
{
    const QString folder = QDir::cleanPath(picked);
    if (holdsBackupPlists(folder))
        return folder;
    const QStringList names = QDir(folder).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString &name : names) {
        if (BackupPath::entry(folder + u'/' + name, QStringLiteral("Manifest.plist")) ==
            BackupPath::Entry::Regular)
            return folder + u'/' + name;
    }
    return std::nullopt;
}

QList<WatchItem> itemsFromDomainCounts(const QHash<QString, qint64> &counts)
{
    QList<WatchItem> items;
    for (const WatchKind &kind : kWatchKinds) {
        const QString key = QString::fromLatin1(kind.key).toLower();
        qint64 files = 0;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            if (it.key().toLower().contains(key))
                files += it.value();
        }
        if (files > 0)
            items.append({QString::fromLatin1(kind.key), QString::fromUtf8(kind.label),
                          QString::fromUtf8(kind.detail), files, QString::fromLatin1(kind.icon)});
    }
    return items;
}

std::optional<QHash<QString, qint64>> domainCounts(const QString &backupFolder, QString *why)
{
    const auto manifest = BackupPath::realFile(backupFolder, QStringLiteral("Manifest.db"));
    if (!manifest) {
        if (why)
            *why = fileListMissingText(backupFolder);
        return std::nullopt;
    }
    // Counted by the database engine: a backup lists up to millions of files.
    const SQLResult result = SQLite::untrustedQuery(
        *manifest, QStringLiteral("SELECT domain, COUNT(*) FROM Files GROUP BY domain"), {},
        SQLite::Links::Refuse);
    if (!result.ok()) {
        if (why)
            *why = QStringLiteral("its Manifest.db couldn't be read as a file list (") +
                   result.error + QStringLiteral(").");
        return std::nullopt;
    }
    QHash<QString, qint64> counts;
    for (const QStringList &row : result.rows) {
        if (row.size() >= 2)
            counts.insert(row.at(0), row.at(1).toLongLong());
    }
    return counts;
}

} // namespace WatchBackups

bool WatchBackups::isOpenedIn(const std::optional<QString> &deviceBackupPath, const QString &path)
{
    if (!deviceBackupPath || deviceBackupPath->isEmpty() || path.isEmpty())
        return false;
    const QString open = QDir::cleanPath(*deviceBackupPath);
    const QString mine = QDir::cleanPath(path);
    return open == mine || QFileInfo(open).fileName() == QFileInfo(mine).fileName();
}
