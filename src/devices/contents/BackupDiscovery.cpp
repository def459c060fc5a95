#include "BackupDiscovery.h"

#include "BackupPath.h"
#include "Files.h"
#include "HomeFolder.h"
#include "PlistKeys.h"
#include "VisibleText.h"
#include "Volumes.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <sys/stat.h>

namespace BackupDiscovery {
namespace {

bool isRegularFile(const QString &path)
{
    struct stat st
    {
    };
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool holdsManifest(const QString &folder)
{
    return isRegularFile(folder + QStringLiteral("/Manifest.db"));
}

// The folders right inside folder, links left out, in name order.
QStringList subfolders(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
}

void collect(const QString &folder, int depth, int maxDepth, QStringList &found)
{
    if (holdsManifest(folder)) {
        found.append(folder);
        return;
    }
    if (depth >= maxDepth)
        return;
    for (const QString &name : subfolders(folder))
        collect(folder + u'/' + name, depth + 1, maxDepth, found);
}

// A name of the backup's own, as far as a list row holds it: the property list is outside
// text, and a text item lays out all it is given.
std::optional<QString> text(const QVariantMap &dict, const char *key)
{
    const QVariant value = dict.value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return shownPart(value.toString());
}

} // namespace

QStringList searchRoots()
{
    return {homeFolder() + QStringLiteral("/Library/Application Support/MobileSync/Backup"),
            archiveDriveRoot() + QStringLiteral("/DeviceArchives")};
}

QStringList backupFolders(const QString &root, int maxDepth)
{
    QStringList found;
    if (QFileInfo(root).isDir())
        collect(root, 0, maxDepth, found);
    return found;
}

std::optional<QString> backupFolderIn(const QString &folder)
{
    const QStringList found = backupFolders(folder, 1);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

ListedKeys listedKeys(const QString &folder, const QString &name, const QStringList &keys)
{
    const BackupPath::Fd fd = BackupPath::openRegular(folder, name);
    // Only a regular file of the folder's own is listed at all (a link there is no part of
    // it).
    if (!fd.ok())
        return {};
    return PlistKeys::fromDescriptor(fd.get(), keys);
}

QString listNote(const ListedKeys &info, const ListedKeys &manifest)
{
    QStringList notes;
    for (const QString &note : {PlistKeys::note(QStringLiteral("Info.plist"), info),
                                PlistKeys::note(QStringLiteral("Manifest.plist"), manifest)}) {
        if (!note.isEmpty())
            notes.append(note);
    }
    return notes.join(QStringLiteral(", "));
}

Found read(const QString &folder)
{
    Found found;
    DeviceModelBackupRef &ref = found.ref;
    ref.folder = folder;
    ref.listed = ListedItem::ofPath(QFile::encodeName(folder));
    ref.name = QFileInfo(folder).fileName();
    const ListedKeys infoKeys =
        listedKeys(folder, QStringLiteral("Info.plist"),
                   {QStringLiteral("Device Name"), QStringLiteral("Display Name"),
                    QStringLiteral("Product Name"), QStringLiteral("Product Type"),
                    QStringLiteral("Product Version"), QStringLiteral("Last Backup Date")});
    const ListedKeys manifestKeys =
        listedKeys(folder, QStringLiteral("Manifest.plist"), {QStringLiteral("IsEncrypted")});
    ref.note = listNote(infoKeys, manifestKeys);
    if (const auto &info = infoKeys.values) {
        if (const auto name = text(*info, "Device Name"))
            ref.name = *name;
        else if (const auto display = text(*info, "Display Name"))
            ref.name = *display;
        ref.product =
            text(*info, "Product Name").value_or(text(*info, "Product Type").value_or(QString()));
        ref.version = text(*info, "Product Version").value_or(QString());
        const QVariant date = info->value(QStringLiteral("Last Backup Date"));
        if (date.typeId() == QMetaType::QDateTime && date.toDateTime().isValid()) {
            found.lastBackup = date.toDateTime();
            ref.date = mediumDate(date.toDateTime().toLocalTime().date());
        }
    }
    if (const auto &manifest = manifestKeys.values) {
        const QVariant encrypted = manifest->value(QStringLiteral("IsEncrypted"));
        ref.encrypted = encrypted.typeId() == QMetaType::Bool && encrypted.toBool();
    }
    return found;
}

void sortByDate(QList<Found> &found)
{
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        if (!a.lastBackup || !b.lastBackup)
            return a.lastBackup.has_value() && !b.lastBackup.has_value();
        return *a.lastBackup > *b.lastBackup;
    });
}

QString mediumDate(const QDate &date)
{
    // Qt has no medium date style: the locale's long form without the weekday and with
    // abbreviated month names comes closest ("dddd, MMMM d, yyyy" becomes "MMM d, yyyy").
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("\\s*d{4}[,\\s]*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

} // namespace BackupDiscovery

QString DeviceModelBackupRef::subtitle() const
{
    // Each piece is cut already; the line is cut as a whole to what a row holds.
    QStringList pieces;
    if (!product.isEmpty())
        pieces.append(product);
    if (!version.isEmpty())
        pieces.append(QStringLiteral("iOS ") + version);
    if (!date.isEmpty())
        pieces.append(date);
    if (encrypted)
        pieces.append(QStringLiteral("encrypted"));
    if (!note.isEmpty())
        pieces.append(note);
    return shownPart(pieces.join(QStringLiteral("  \u00b7  ")));
}
