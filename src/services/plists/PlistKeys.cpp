#include "PlistKeys.h"

#include "Files.h"
#include "Plist.h"
#include "PlistShape.h"

#include <QDateTime>
#include <QFile>
#include <QXmlStreamReader>

#include <sys/stat.h>
#include <unistd.h>

namespace PlistKeys {
namespace {

// Passes over the element whose start tag the reader has just read, with all it holds. Each
// level is only counted, so a value of three million nested arrays costs its first levels
// and no more: false when it goes deeper than a parse takes (depth is the element's own), or
// the bytes are no XML.
bool skipXmlElement(QXmlStreamReader &xml, int depth, bool *tooDeep)
{
    int open = 1;
    while (open > 0) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (depth + open > PlistShape::kMaxDepth) {
                *tooDeep = true;
                return false;
            }
            ++open;
            break;
        case QXmlStreamReader::EndElement:
            --open;
            break;
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
    return true;
}

// The keys asked for of a parsed top dictionary, of the kinds the streamed reader keeps too,
// so a file reads the same whichever way it is read.
QVariantMap pickedKeys(const QVariantMap &map, const QStringList &keys)
{
    QVariantMap values;
    for (const QString &key : keys) {
        const auto it = map.constFind(key);
        if (it == map.constEnd())
            continue;
        const int kind = it->typeId();
        if (kind == QMetaType::QString || kind == QMetaType::QDateTime || kind == QMetaType::Bool)
            values.insert(key, *it);
    }
    return values;
}

Listed streamedListing(int fd, const QStringList &keys)
{
    Listed listed;
    QFile file;
    if (::lseek(fd, 0, SEEK_SET) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        listed.unreadable = true;
        return listed;
    }
    listed.values = streamedXml(&file, keys, &listed.why);
    listed.unreadable = !listed.values;
    return listed;
}

} // namespace

std::optional<QVariantMap> streamedXml(QIODevice *device, const QStringList &keys, QString *why)
{
    // The levels of a value: <plist>, <dict>, then the value itself.
    constexpr int kValueDepth = 3;
    QXmlStreamReader xml(device);
    // Up to the first element: a document type that declares entities is refused, as a parse
    // refuses it (their expansion is the reader's to bound, not ours to rely on).
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
        if (xml.tokenType() == QXmlStreamReader::DTD &&
            (!xml.entityDeclarations().isEmpty() || xml.text().contains(u"<!ENTITY"))) {
            if (why)
                *why = PlistShape::reason(PlistShape::Verdict::DeclaresEntities, 0);
            return std::nullopt;
        }
    }
    if (xml.tokenType() != QXmlStreamReader::StartElement || xml.name() != u"plist")
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != u"dict")
        return std::nullopt;
    QVariantMap values;
    bool tooDeep = false;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key")
            return std::nullopt;
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement())
            return std::nullopt; // a key without a value
        const QString kind = xml.name().toString();
        const bool kept = keys.contains(key);
        if (kept && kind == u"string") {
            values.insert(key, xml.readElementText());
        } else if (kept && kind == u"date") {
            QDateTime date =
                QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODate).toUTC();
            if (date.isValid())
                values.insert(key, date);
        } else {
            // Booleans are empty elements; a value of a kind no row shows, or of a key not
            // asked for, is passed over.
            if (kept && (kind == u"true" || kind == u"false"))
                values.insert(key, kind == u"true");
            if (!skipXmlElement(xml, kValueDepth, &tooDeep))
                break;
        }
    }
    if (tooDeep && why)
        *why = PlistShape::reason(PlistShape::Verdict::TooDeep, 0);
    if (tooDeep || xml.hasError())
        return std::nullopt;
    return values;
}

Listed fromDescriptor(int fd, const QStringList &keys, qint64 wholeBytes)
{
    Listed listed;
    struct stat info = {};
    char head[8] = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || readAt(fd, head, sizeof head, 0) < 0) {
        listed.unreadable = true;
        return listed;
    }
    const qint64 size = info.st_size;
    const bool binary = QByteArrayView(head, sizeof head) == QByteArrayView("bplist00");
    if (size > kMaxBytes || (binary && size > kBinaryWholeBytes)) {
        listed.tooLargeBytes = size;
        return listed;
    }
    if (!binary && size > wholeBytes)
        return streamedListing(fd, keys);
    // A file that grew since it was looked at is not read.
    const std::optional<QByteArray> bytes =
        readWholeFile(fd, binary ? kBinaryWholeBytes : wholeBytes);
    if (!bytes) {
        listed.unreadable = true;
        return listed;
    }
    const std::optional<QVariant> root = Plist::parse(*bytes, &listed.why);
    // XML past a parse's bounds may still be read as it streams, which keeps only the keys.
    if (!root && !binary && !listed.why.isEmpty())
        return streamedListing(fd, keys);
    if (!root || root->typeId() != QMetaType::QVariantMap) {
        listed.unreadable = true;
        return listed;
    }
    listed.values = pickedKeys(root->toMap(), keys);
    return listed;
}

Listed fromFile(const QString &path, const QStringList &keys)
{
    return fromFile(QFile::encodeName(path), keys);
}

Listed fromFile(const QByteArray &nativePath, const QStringList &keys)
{
    QFile file;
    if (!openRegularFile(file, nativePath))
        return {};
    return fromDescriptor(file.handle(), keys);
}

QString note(const QString &name, const Listed &listed)
{
    if (listed.tooLargeBytes > 0)
        return name + QStringLiteral(" too large to list (") + formatBytes(listed.tooLargeBytes) +
               u')';
    if (!listed.unreadable)
        return {};
    QString text = name + QStringLiteral(" can't be read");
    if (!listed.why.isEmpty())
        text += QStringLiteral(" (") + listed.why + u')';
    return text;
}

} // namespace PlistKeys
