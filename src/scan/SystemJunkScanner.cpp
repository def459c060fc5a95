#include "SystemJunkScanner.h"

#include "DriveTrashes.h"
#include "Files.h"
#include "HomeFolder.h"
#include "LinkFreePath.h"
#include "ListedItem.h"
#include "NativePath.h"
#include "PlistKeys.h"
#include "ScannerSupport.h"
#include "Shell.h"
#include "SystemRoot.h"
#include "SystemWords.h"
#include "UserFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QVariantMap>

#include <algorithm>

namespace {

using Action = ScanItem::Action;
using Risk = ScanItem::Risk;

constexpr qint64 kMinAppCacheBytes = 5'000'000;
constexpr qint64 kMinContainerCacheBytes = 50'000'000; // strictly larger is listed
constexpr qint64 kInstallerAgeSeconds = 30 * 24 * 60 * 60;

const QStringList &skippedCacheNames()
{
    // These have lists of their own (the tool caches and the AI caches, which list them with
    // their own advice) or hold data that is not a plain cache. A folder is listed once only.
    static const QStringList names = {
        QStringLiteral("com.apple.dt.Xcode"),
        QStringLiteral("ms-playwright"),
        QStringLiteral("Homebrew"),
        QStringLiteral("Yarn"),
        QStringLiteral("CloudKit"),
        QStringLiteral("pip"),
        QStringLiteral("CocoaPods"),
        QStringLiteral("go-build"),
        QStringLiteral("Cypress"),
        QStringLiteral("electron"),
        QStringLiteral("torch"),
        QStringLiteral("com.anthropic.claudefordesktop"),
        QStringLiteral("com.anthropic.claudefordesktop.ShipIt"),
    };
    return names;
}

// Sandboxed apps whose whole data folder the tool caches list offers already.
const QStringList &skippedContainerNames()
{
    static const QStringList names = {QStringLiteral("com.docker.docker")};
    return names;
}

struct BackupInfo
{
    QString deviceName;
    QString note;
};

BackupInfo readBackupInfo(const QString &backupFolder)
{
    BackupInfo info{QFileInfo(backupFolder).fileName(),
                    QStringLiteral("a full iPhone/iPad backup")};
    // Only the keys the row shows, through the bounded reader the backup lists use: an
    // Info.plist may be a hundred megabytes of XML, or a few hundred kilobytes that expand to
    // gigabytes. One that can't be read leaves the folder's name and the plain note.
    const PlistKeys::Listed listed =
        PlistKeys::fromFile(QDir(backupFolder).filePath(QStringLiteral("Info.plist")),
                            {QStringLiteral("Device Name"), QStringLiteral("Display Name"),
                             QStringLiteral("Last Backup Date")});
    if (!listed.values)
        return info;
    const QVariantMap &dict = *listed.values;
    for (const char *key : {"Device Name", "Display Name"}) {
        const QVariant value = dict.value(QString::fromLatin1(key));
        if (value.typeId() == QMetaType::QString) {
            info.deviceName = value.toString();
            break;
        }
    }
    const QVariant date = dict.value(QStringLiteral("Last Backup Date"));
    if (date.typeId() == QMetaType::QDateTime && date.toDateTime().isValid()) {
        info.note = QStringLiteral("last backed up ") +
                    QLocale::system().toString(date.toDateTime().toLocalTime().date(),
                                               QStringLiteral("MMM d, yyyy"));
    }
    return info;
}

bool isOldInstaller(const QString &path, const QDateTime &now)
{
    static const QStringList extensions = {QStringLiteral("dmg"), QStringLiteral("pkg"),
                                           QStringLiteral("iso")};
    if (!extensions.contains(QFileInfo(path).suffix().toLower()))
        return false;
    const std::optional<QDateTime> modified = modificationDate(path);
    if (!modified || !modified->isValid())
        return false;
    return modified->secsTo(now) > kInstallerAgeSeconds;
}

} // namespace

SystemJunkRoots SystemJunkRoots::current()
{
    return {homeFolder(), systemRootPath(QStringLiteral("/Library")), trashFolder(),
            QDateTime::currentDateTime()};
}

QString emptyTrashRowId()
{
    return QStringLiteral("empty-trash");
}

namespace {

// The Trash folder that holds the "files" folder trash.
QByteArray trashHolding(QByteArray trash)
{
    while (trash.size() > 1 && trash.endsWith('/'))
        trash.chop(1);
    return trash.left(std::max<qsizetype>(trash.lastIndexOf('/'), 1));
}

// The rows that empty the Trash of each drive mounted below home: the app moved the user's
// items there, and they take the drive's space until that Trash is emptied. Sized as emptying
// counts what it removed: the files' sizes, by descriptor, nothing mounted inside entered.
void addDriveTrashes(QList<ScanItem> &rows, const QString &home)
{
    for (const DriveTrashes::OnDrive &drive : DriveTrashes::below(QFile::encodeName(home))) {
        const TrashFolder::Held &trash = drive.trash;
        if (!trash.refusal.isEmpty()) {
            addRefused(rows, QStringLiteral("Trash"), LinkFreePath::shownPath(trash.path),
                       trash.refusal);
            continue;
        }
        std::vector<std::string> trashed;
        int error = 0;
        if (!DescriptorWalk::readNames(trash.files.get(), trashed, &error) || trashed.empty())
            continue;
        const auto listedFiles = ListedItem::ofDescriptor(trash.files.get());
        if (!drive.drive || !listedFiles)
            continue;
        const qint64 bytes = TrashFolder::storedBytes(trash);
        const QByteArray files = trash.path + "/files";
        ScanItem item;
        item.setFoundPath(files);
        // Emptied later only if the same drive and the same Trash are there then.
        item.listed = listedFiles;
        item.listedDrive = DriveTrashes::Listed{drive.top, *drive.drive,
                                                DriveTrashes::fileSystemUuid(drive.drive->device)};
        item.contents = ListedItem::entriesOf(trash.files.get());
        item.id = emptyTrashRowId() + u':' + NativePath::key(files);
        item.title = QStringLiteral("Empty the Trash");
        item.subtitle = LinkFreePath::shownPath(files) +
                        QStringLiteral("  ·  this is permanent, unlike everything else in Korvane");
        // Even a Trash of empty files is one to empty.
        item.bytes = std::max<qint64>(bytes, 1);
        item.group = QStringLiteral("Trash");
        item.action = ScanItem::Action::Command;
        item.permanent = true;
        item.risk = ScanItem::Risk::Caution;
        rows.append(item);
    }
}

} // namespace

bool emptiesATrash(const QString &rowId)
{
    return rowId == emptyTrashRowId() || rowId.startsWith(emptyTrashRowId() + u':');
}

EmptiedTrash emptyTrash(const ScanItem &row)
{
    EmptiedTrash emptied;
    if (!row.listed || !row.contents) {
        emptied.refusal = ListedItem::notLookedAt(QStringLiteral("the Trash"));
        return emptied;
    }
    const QByteArray files = row.pathBytes();
    // Found again by the drive rule alone, which the same drive mounted again passes.
    const TrashFolder::Held held =
        row.listedDrive ? DriveTrashes::openListed(*row.listedDrive, *row.listed)
                        : DriveTrashes::openListedAt(trashHolding(files), *row.listed);
    if (!held.usable()) {
        emptied.refusal =
            held.refusal.isEmpty() ? ListedItem::notTheOneListed(files) : held.refusal;
        return emptied;
    }
    // Only what was listed: an item trashed since (by this very clean, or by the user while the
    // list waited) was never shown as going for good.
    emptied.removal = TrashFolder::emptyListed(held, *row.contents);
    return emptied;
}

QList<ScanItem> scanSystemJunk(const SystemJunkRoots &roots)
{
    const QDir home(roots.home);
    const QDir library(home.filePath(QStringLiteral("Library")));
    const QDir systemLibrary(roots.systemLibrary);
    const QString needsPassword = QStringLiteral("needs your password");
    const QString logsGroup = QStringLiteral("Logs & diagnostics");
    QList<ScanItem> rows;

    // Application caches.
    qsizetype cachesLeftOut = 0;
    QString refused;
    const QString caches = library.filePath(QStringLiteral("Caches"));
    for (const QString &entry : shallowEntries(caches, &cachesLeftOut, &refused)) {
        const QString name = QFileInfo(entry).fileName();
        if (skippedCacheNames().contains(name) || diskUsageBytes(entry) < kMinAppCacheBytes)
            continue;
        addLocation(rows, {entry,
                           name,
                           QStringLiteral("Application caches"),
                           QStringLiteral("cache, rebuilt on demand"),
                           Action::Trash,
                           {},
                           Risk::Safe});
    }
    addLeftOut(rows, QStringLiteral("Application caches"), cachesLeftOut);
    addRefused(rows, QStringLiteral("Application caches"), caches, refused);

    // Logs, crash reports and saved window state. The crash reports sit inside the user logs
    // and are listed as well, each with its own size.
    addLocation(rows, {library.filePath(QStringLiteral("Logs")),
                       QStringLiteral("User logs"),
                       logsGroup,
                       std::nullopt,
                       Action::Trash,
                       {},
                       Risk::Safe});
    addLocation(rows, {library.filePath(QStringLiteral("Logs/DiagnosticReports")),
                       QStringLiteral("Crash & diagnostic reports"),
                       logsGroup,
                       std::nullopt,
                       Action::Trash,
                       {},
                       Risk::Safe});
    const QString systemLogs = systemLibrary.filePath(QStringLiteral("Logs"));
    addLocation(rows, {systemLogs, QStringLiteral("System logs (admin)"), logsGroup, needsPassword,
                       Action::Admin, removeEntriesCommand(systemLogs), Risk::Caution});
    addLocation(rows, {library.filePath(QStringLiteral("Saved Application State")),
                       QStringLiteral("Saved application state"),
                       logsGroup,
                       QStringLiteral("windows reopen fresh"),
                       Action::Trash,
                       {},
                       Risk::Safe});

    // Caches of sandboxed apps; only the big ones are worth a row.
    qsizetype containersLeftOut = 0;
    const QString containers = library.filePath(QStringLiteral("Containers"));
    for (const QString &container : shallowEntries(containers, &containersLeftOut, &refused)) {
        if (skippedContainerNames().contains(QFileInfo(container).fileName()))
            continue;
        const QString caches = container + QStringLiteral("/Data/Library/Caches");
        if (diskUsageBytes(caches) <= kMinContainerCacheBytes)
            continue;
        addLocation(rows, {caches,
                           QFileInfo(container).fileName(),
                           QStringLiteral("Sandboxed app caches"),
                           QStringLiteral("cache"),
                           Action::Trash,
                           {},
                           Risk::Safe});
    }
    addLeftOut(rows, QStringLiteral("Sandboxed app caches"), containersLeftOut);
    addRefused(rows, QStringLiteral("Sandboxed app caches"), containers, refused);

    addLocation(rows, {library.filePath(
                           QStringLiteral("Containers/com.apple.mail/Data/Library/Mail Downloads")),
                       QStringLiteral("Mail downloads"),
                       QStringLiteral("Mail"),
                       QStringLiteral("saved attachments, take a look first"),
                       Action::Trash,
                       {},
                       Risk::Caution});

    // Device backups, named after the device when the backup says which one it is.
    qsizetype backupsLeftOut = 0;
    const QString backupsGroup = onThisSystem(QStringLiteral("Device backups on this Mac"),
                                              QStringLiteral("Device backups on this computer"));
    const QString backups =
        library.filePath(QStringLiteral("Application Support/MobileSync/Backup"));
    for (const QString &backup : shallowEntries(backups, &backupsLeftOut, &refused)) {
        const BackupInfo info = readBackupInfo(backup);
        addLocation(rows, {backup,
                           QStringLiteral("Backup of ") + info.deviceName,
                           backupsGroup,
                           info.note,
                           Action::Trash,
                           {},
                           Risk::Caution});
    }
    addLeftOut(rows, backupsGroup, backupsLeftOut);
    addRefused(rows, backupsGroup, backups, refused);

    // The macOS ~/Downloads and the one this system names for it, as one group.
    qsizetype downloadsLeftOut = 0;
    const QString downloadsGroup = QStringLiteral("Installer leftovers in Downloads");
    QList<std::pair<QString, QString>> downloadsRefused;
    for (const QString &downloads : UserFolders::paths({UserFolder::Downloads}, roots.home)) {
        QString why;
        for (const QString &entry : shallowEntries(downloads, &downloadsLeftOut, &why)) {
            if (!isOldInstaller(entry, roots.now))
                continue;
            addLocation(rows, {entry,
                               QFileInfo(entry).fileName(),
                               downloadsGroup,
                               QStringLiteral("installer, 30+ days old"),
                               Action::Trash,
                               {},
                               Risk::Caution});
        }
        downloadsRefused.append({downloads, why});
    }
    addLeftOut(rows, downloadsGroup, downloadsLeftOut);
    for (const auto &[downloads, why] : std::as_const(downloadsRefused))
        addRefused(rows, downloadsGroup, downloads, why);

    addLocation(rows,
                {library.filePath(QStringLiteral("Caches/com.apple.QuickLook.thumbnailcache")),
                 QStringLiteral("QuickLook thumbnails"),
                 QStringLiteral("System caches"),
                 std::nullopt,
                 Action::Trash,
                 {},
                 Risk::Safe});
    addLocation(rows, {systemLibrary.filePath(QStringLiteral("Caches/com.apple.ATS")),
                       QStringLiteral("Font caches (admin)"), QStringLiteral("System caches"),
                       needsPassword, Action::Admin, QStringLiteral("atsutil databases -remove"),
                       Risk::Caution});

    // The Trash is emptied for good rather than moved anywhere. du counts the block of an
    // empty folder on some file systems, so an empty Trash is no row either. A Trash whose
    // folders are links or mounts (or lie below one) is not emptied of what they lead to.
    const TrashFolder::Held trash =
        TrashFolder::open(trashHolding(QFile::encodeName(QDir::cleanPath(roots.trash))), false);
    if (!trash.refusal.isEmpty()) {
        addRefused(rows, QStringLiteral("Trash"), roots.trash, trash.refusal);
        addDriveTrashes(rows, roots.home);
        return rows;
    }
    std::vector<std::string> trashed;
    int error = 0;
    const bool trashEmpty =
        !trash.usable() ||
        (DescriptorWalk::readNames(trash.files.get(), trashed, &error) && trashed.empty());
    const qint64 trashBytes = trashEmpty ? 0 : diskUsageBytes(roots.trash);
    if (trashBytes >= 1) {
        ScanItem item;
        item.id = emptyTrashRowId();
        item.title = QStringLiteral("Empty the Trash");
        item.subtitle = prettyPath(roots.trash) +
                        QStringLiteral("  ·  this is permanent, unlike everything else in Korvane");
        item.path = roots.trash;
        item.listed = ListedItem::ofDescriptor(trash.files.get());
        item.contents = ListedItem::entriesOf(trash.files.get());
        item.bytes = trashBytes;
        item.group = QStringLiteral("Trash");
        item.action = Action::Command;
        item.permanent = true;
        item.risk = Risk::Caution;
        rows.append(item);
    }
    addDriveTrashes(rows, roots.home);
    return rows;
}
