#include "MirrorOwners.h"

#include "FolderMirrorPlan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>

#include <algorithm>

namespace MirrorOwners {

namespace {

constexpr int kOwnersFormat = 1;
// Enough names for any real list of folders; past it a source is refused, not looped over.
constexpr int kNameAttempts = 1000;

const QString kFormatKey = QStringLiteral("format");
const QString kFoldersKey = QStringLiteral("folders");
const QString kNameKey = QStringLiteral("name");
const QString kSourceKey = QStringLiteral("source");
const QString kSourceBytesKey = QStringLiteral("sourceBytes");
const QString kComputerKey = QStringLiteral("computer");
const QString kMountsKey = QStringLiteral("mounts");
const QString kMountBytesKey = QStringLiteral("mountBytes");
const QString kSourceMountKey = QStringLiteral("sourceMount");

// A drive formatted for another system may not tell "Documents" from "documents": two
// names that differ only so are one folder there.
QString sameFolderKey(const QString &name)
{
    return name.toCaseFolded();
}

QByteArray sourceOf(const QJsonObject &entry)
{
    if (entry.value(kSourceKey).isString())
        return entry.value(kSourceKey).toString().toUtf8();
    if (!entry.value(kSourceBytesKey).isString())
        return {};
    const auto decoded =
        QByteArray::fromBase64Encoding(entry.value(kSourceBytesKey).toString().toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

// A path that is not valid text is kept as its bytes, so it is never taken for a look-alike.
bool isText(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QList<QByteArray> mountsIn(const QJsonObject &entry)
{
    QList<QByteArray> mounts;
    const QJsonArray texts = entry.value(kMountsKey).toArray();
    for (const QJsonValue &value : texts) {
        if (value.isString())
            mounts.append(value.toString().toUtf8());
    }
    const QJsonArray encoded = entry.value(kMountBytesKey).toArray();
    for (const QJsonValue &value : encoded) {
        const auto decoded = QByteArray::fromBase64Encoding(
            value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (value.isString() && decoded)
            mounts.append(*decoded);
    }
    // Outside data: a path that could lead out of the source is dropped.
    mounts.removeIf([](const QByteArray &path) { return !isUsableMountPath(path); });
    return mounts;
}

void putMounts(QJsonObject &entry, const QList<QByteArray> &mounts)
{
    QJsonArray texts;
    QJsonArray encoded;
    for (const QByteArray &path : mounts) {
        if (isText(path))
            texts.append(QString::fromUtf8(path));
        else
            encoded.append(QString::fromLatin1(path.toBase64()));
    }
    entry.remove(kMountsKey);
    entry.remove(kMountBytesKey);
    if (!texts.isEmpty())
        entry.insert(kMountsKey, texts);
    if (!encoded.isEmpty())
        entry.insert(kMountBytesKey, encoded);
}

QJsonObject entryFor(const Owner &owner)
{
    QJsonObject entry{{kNameKey, owner.name}, {kComputerKey, owner.computer}};
    if (isText(owner.source))
        entry.insert(kSourceKey, QString::fromUtf8(owner.source));
    else
        entry.insert(kSourceBytesKey, QString::fromLatin1(owner.source.toBase64()));
    putMounts(entry, owner.mounts);
    if (owner.sourceMount)
        entry.insert(kSourceMountKey, true);
    return entry;
}

bool isEntryOf(const QJsonObject &entry, const QString &name, const QByteArray &source,
               const QString &computer)
{
    return entry.value(kNameKey).toString() == name && !source.isEmpty() &&
           sourceOf(entry) == source && !computer.isEmpty() &&
           entry.value(kComputerKey).toString() == computer;
}

} // namespace

std::optional<Record> parse(const QByteArray &bytes, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("it is not a list of folders"));
    Record record;
    record.document = document.object();
    const QJsonValue format = record.document.value(kFormatKey);
    if (!format.isDouble() || format.toDouble() != kOwnersFormat)
        return fail(QStringLiteral("it was written in a format this version doesn't know"));
    const QJsonValue folders = record.document.value(kFoldersKey);
    if (!folders.isArray())
        return fail(QStringLiteral("it is not a list of folders"));
    const QJsonArray entries = folders.toArray();
    for (const QJsonValue &value : entries) {
        if (!value.isObject())
            return fail(QStringLiteral("one of its entries is not a folder"));
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(kNameKey).toString();
        if (!FolderMirrorPlan::isUsableFolderName(name))
            continue;
        record.owners.append({name, sourceOf(entry), entry.value(kComputerKey).toString(),
                              mountsIn(entry), entry.value(kSourceMountKey).toBool()});
    }
    return record;
}

QByteArray serialize(const Record &record, const QList<Owner> &added)
{
    QJsonObject document = record.document;
    QJsonArray folders = document.value(kFoldersKey).toArray();
    for (const Owner &owner : added)
        folders.append(entryFor(owner));
    document.insert(kFormatKey, kOwnersFormat);
    document.insert(kFoldersKey, folders);
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

bool isUsableMountPath(const QByteArray &path)
{
    if (path.isEmpty() || path.startsWith('/') || path.contains('\0'))
        return false;
    const QList<QByteArray> parts = path.split('/');
    return std::all_of(parts.cbegin(), parts.cend(), [](const QByteArray &part) {
        return !part.isEmpty() && part != "." && part != "..";
    });
}

std::optional<QList<QByteArray>> mountsOf(const Record &record, const QString &name,
                                          const QByteArray &source, const QString &computer)
{
    const QJsonArray entries = record.document.value(kFoldersKey).toArray();
    for (const QJsonValue &value : entries) {
        if (isEntryOf(value.toObject(), name, source, computer))
            return mountsIn(value.toObject());
    }
    return std::nullopt;
}

bool sourceWasMount(const Record &record, const QString &name, const QByteArray &source,
                    const QString &computer)
{
    const QJsonArray entries = record.document.value(kFoldersKey).toArray();
    for (const QJsonValue &value : entries) {
        if (isEntryOf(value.toObject(), name, source, computer))
            return value.toObject().value(kSourceMountKey).toBool();
    }
    return false;
}

QByteArray withMounts(const Record &record, const QString &name, const QByteArray &source,
                      const QString &computer, const QList<QByteArray> &mounts, bool sourceMount)
{
    QJsonObject document = record.document;
    QJsonArray entries = document.value(kFoldersKey).toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject entry = entries.at(i).toObject();
        if (!isEntryOf(entry, name, source, computer))
            continue;
        putMounts(entry, mounts);
        if (sourceMount)
            entry.insert(kSourceMountKey, true);
        else
            entry.remove(kSourceMountKey);
        entries.replace(i, entry);
        break;
    }
    document.insert(kFormatKey, kOwnersFormat);
    document.insert(kFoldersKey, entries);
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

std::optional<QString> targetFor(const QString &sourcePath, const QByteArray &canonicalSource,
                                 const QString &computer, const QList<Owner> &owners,
                                 const QSet<QString> &taken,
                                 const std::function<bool(const QString &)> &isFree, bool *claimed)
{
    QSet<QString> takenKeys;
    for (const QString &name : taken)
        takenKeys.insert(sameFolderKey(name));
    for (const Owner &owner : owners) {
        if (!owner.source.isEmpty() && owner.source == canonicalSource &&
            !owner.computer.isEmpty() && owner.computer == computer &&
            !takenKeys.contains(sameFolderKey(owner.name))) {
            if (claimed)
                *claimed = false;
            return owner.name;
        }
    }
    QSet<QString> owned;
    for (const Owner &owner : owners)
        owned.insert(sameFolderKey(owner.name));
    const QSet<QString> reserved{sameFolderKey(QString::fromLatin1(kRecordName)),
                                 sameFolderKey(QString::fromLatin1(kRecordDraftName))};
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString name = FolderMirrorPlan::nameCandidate(sourcePath, attempt);
        const QString key = sameFolderKey(name);
        // The record's own names are never a copy's folder.
        if (!FolderMirrorPlan::isUsableFolderName(name) || reserved.contains(key) ||
            owned.contains(key) || takenKeys.contains(key) || !isFree(name))
            continue;
        if (claimed)
            *claimed = true;
        return name;
    }
    return std::nullopt;
}

QString thisComputer()
{
    const QByteArray machine = QSysInfo::machineUniqueId();
    if (!machine.isEmpty())
        return QString::fromLatin1(machine);
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("this computer") : host;
}

} // namespace MirrorOwners
