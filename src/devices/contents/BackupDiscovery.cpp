#include "BackupDiscovery.h"

#include "BackupPath.h"
#include "Files.h"
#include "HomeFolder.h"
#include "Plist.h"
#include "VisibleText.h"
#include "Volumes.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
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

// The values of keys in the top dictionary of an XML plist, read as the file streams by: only
// those values are kept (texts, dates, Booleans), everything else is passed over. None when the
// bytes are no XML plist with a dictionary at its top.
std::optional<QVariantMap> streamedXmlKeys(QIODevice *device, const QStringList &keys)
{
    QXmlStreamReader xml(device);
    if (!xml.readNextStartElement() || xml.name() != u"plist")
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != u"dict")
        return std::nullopt;
    QVariantMap values;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key")
            return std::nullopt;
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement())
            return std::nullopt; // a key without a value
        if (!keys.contains(key)) {
            xml.skipCurrentElement();
            continue;
        }
        const QString kind = xml.name().toString();
        if (kind == u"string") {
            values.insert(key, xml.readElementText());
        } else if (kind == u"date") {
            QDateTime date =
                QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODate).toUTC();
            if (date.isValid())
                values.insert(key, date);
        } else if (kind == u"true" || kind == u"false") {
            values.insert(key, kind == u"true");
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement(); // of a kind no row shows
        }
    }
    if (xml.hasError())
        return std::nullopt;
    return values;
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
    ListedKeys listed;
    struct stat info = {};
    BackupPath::Fd fd = BackupPath::openRegular(folder, name, &info);
    // Only a regular file of the folder's own is listed at all (a link there is no part of
    // it); whatever stops the read of one from here on leaves it unread.
    if (!fd.ok())
        return listed;
    listed.unreadable = true;
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return listed;
    const qint64 size = info.st_size;
    const bool binary = file.peek(8) == QByteArrayLiteral("bplist00");
    if (size > kMaxListedBytes || (binary && size > kWholeBytes)) {
        listed.unreadable = false;
        listed.tooLargeBytes = size;
        return listed;
    }
    if (size > kWholeBytes) {
        listed.values = streamedXmlKeys(&file, keys);
        listed.unreadable = !listed.values;
        return listed;
    }
    const QByteArray bytes = file.read(kWholeBytes + 1);
    if (bytes.size() > kWholeBytes)
        return listed; // grew since it was looked at
    const auto root = Plist::parse(bytes);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return listed;
    const QVariantMap map = root->toMap();
    QVariantMap values;
    for (const QString &key : keys) {
        const auto it = map.constFind(key);
        if (it != map.constEnd())
            values.insert(key, *it);
    }
    listed.values = values;
    listed.unreadable = false;
    return listed;
}

QString tooLargeNote(const QString &name, qint64 bytes)
{
    return name + QStringLiteral(" too large to list (") + formatBytes(bytes) + u')';
}

QString listNote(const ListedKeys &info, const ListedKeys &manifest)
{
    QStringList notes;
    const auto note = [&notes](const QString &name, const ListedKeys &listed) {
        if (listed.tooLargeBytes > 0)
            notes.append(tooLargeNote(name, listed.tooLargeBytes));
        else if (listed.unreadable)
            notes.append(name + QStringLiteral(" can't be read"));
    };
    note(QStringLiteral("Info.plist"), info);
    note(QStringLiteral("Manifest.plist"), manifest);
    return notes.join(QStringLiteral(", "));
}

Found read(const QString &folder)
{
    Found found;
    DeviceModelBackupRef &ref = found.ref;
    ref.folder = folder;
    ref.name = QFileInfo(folder).fileName();
    const ListedKeys infoKeys = listedKeys(
        folder, QStringLiteral("Info.plist"),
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
