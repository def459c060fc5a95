#include "Plist.h"

#include "Files.h"
#include "PlistShape.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace Plist {
namespace {

// Real plists nest a handful of levels; a deeper tree is hostile and would only exhaust
// the stack.
constexpr int kMaxDepth = PlistShape::kMaxDepth;

struct PlistFree
{
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Plist dates count seconds from 2001-01-01 00:00:00 UTC.
const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

std::optional<QVariant> toVariant(plist_t node, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        // libplist keeps every integer as 64 unsigned bits; negative integers come back as
        // their two's complement, so reading them as signed restores them.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        return QVariant(QString::fromUtf8(text, text ? qsizetype(length) : 0));
    }
    case PLIST_KEY: {
        char *text = nullptr;
        plist_get_key_val(node, &text);
        QString key = QString::fromUtf8(text);
        std::free(text);
        return QVariant(key);
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        return QVariant(QByteArray(bytes, bytes ? qsizetype(length) : 0));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        const qint64 ms = qint64(seconds) * 1000 + micros / 1000;
        return QVariant(referenceDate().addMSecs(ms));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant::fromValue(Uid{value});
    }
    case PLIST_ARRAY: {
        QVariantList list;
        list.reserve(plist_array_get_size(node));
        // Walked with an iterator: libplist finds an item by its index by counting from the
        // first one, so reading a parsed array of 40,000 items by index took 4 s.
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        if (!iter)
            return std::nullopt;
        bool ok = true;
        for (;;) {
            plist_t value = nullptr;
            plist_array_next_item(node, iter, &value);
            if (!value)
                break;
            auto item = toVariant(value, depth + 1);
            if (!item) {
                ok = false;
                break;
            }
            list.append(std::move(*item));
        }
        std::free(iter);
        if (!ok)
            return std::nullopt;
        return QVariant(list);
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return std::nullopt;
        bool ok = true;
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            auto item = toVariant(value, depth + 1);
            if (item && key)
                map.insert(QString::fromUtf8(key), std::move(*item));
            std::free(key);
            if (!item) {
                ok = false;
                break;
            }
        }
        std::free(iter);
        if (!ok)
            return std::nullopt;
        // XML has no uid type: archives written as XML carry each reference as a
        // one-entry "CF$UID" dictionary.
        if (map.size() == 1 && map.firstKey() == QLatin1String("CF$UID") &&
            map.first().metaType().id() == QMetaType::LongLong && map.first().toLongLong() >= 0)
            return QVariant::fromValue(Uid{quint64(map.first().toLongLong())});
        return QVariant(map);
    }
    case PLIST_NONE:
        break;
    }
    return std::nullopt;
}

bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

plist_t fromVariant(const QVariant &value, int depth)
{
    if (depth > kMaxDepth)
        return nullptr;
    const int id = value.metaType().id();
    if (id == qMetaTypeId<Uid>())
        return plist_new_uid(value.value<Uid>().value);
    if (isIntegerType(id)) {
        if (id == QMetaType::ULongLong || id == QMetaType::ULong)
            return plist_new_uint(value.toULongLong());
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    }
    switch (id) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return nullptr;
        const qint64 ms = referenceDate().msecsTo(date);
        const qint64 seconds = ms / 1000;
        const qint64 micros = (ms % 1000) * 1000;
        if (seconds < std::numeric_limits<int32_t>::min() ||
            seconds > std::numeric_limits<int32_t>::max())
            return nullptr;
        return plist_new_date(int32_t(seconds), int32_t(micros));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistPtr array(plist_new_array());
        for (const QVariant &item : value.toList()) {
            plist_t node = fromVariant(item, depth + 1);
            if (!node)
                return nullptr;
            plist_array_append_item(array.get(), node);
        }
        return array.release();
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PlistPtr dict(plist_new_dict());
        const QVariantMap map = id == QMetaType::QVariantMap ? value.toMap() : [&] {
            QVariantMap sorted;
            const QVariantHash hash = value.toHash();
            for (auto it = hash.begin(); it != hash.end(); ++it)
                sorted.insert(it.key(), it.value());
            return sorted;
        }();
        for (auto it = map.begin(); it != map.end(); ++it) {
            plist_t node = fromVariant(it.value(), depth + 1);
            if (!node)
                return nullptr;
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), node);
        }
        return dict.release();
    }
    default:
        return nullptr;
    }
}

} // namespace

std::optional<QVariant> parse(const QByteArray &bytes, QString *why)
{
    if (bytes.isEmpty() || bytes.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return std::nullopt;
    // libplist recurses without a limit and asserts on some bytes: what it must not see is
    // refused, or mended, before it sees it.
    PlistShape::Verdict verdict = PlistShape::Verdict::Readable;
    const std::optional<QByteArray> readable = PlistShape::readable(bytes, &verdict);
    if (!readable) {
        if (why)
            *why = PlistShape::reason(verdict, bytes.size());
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(readable->constData(), uint32_t(readable->size()), &root);
    if (!root)
        return std::nullopt;
    PlistPtr owner(root);
    return toVariant(root, 0);
}

std::optional<QVariant> readFile(const QString &path)
{
    return readFile(QFile::encodeName(path));
}

std::optional<QVariant> readFile(const QByteArray &nativePath)
{
    QFile file;
    if (!openRegularFile(file, nativePath))
        return std::nullopt;
    const std::optional<QByteArray> bytes = readWholeFile(file.handle(), maxFileBytes);
    return bytes ? parse(*bytes) : std::nullopt;
}

QByteArray toBinary(const QVariant &root)
{
    PlistPtr node(fromVariant(root, 0));
    if (!node)
        return {};
    char *out = nullptr;
    uint32_t length = 0;
    plist_to_bin(node.get(), &out, &length);
    QByteArray bytes(out, out ? qsizetype(length) : 0);
    plist_to_bin_free(out);
    return bytes;
}

QByteArray toXml(const QVariant &root)
{
    PlistPtr node(fromVariant(root, 0));
    if (!node)
        return {};
    char *out = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.get(), &out, &length);
    QByteArray bytes(out, out ? qsizetype(length) : 0);
    plist_to_xml_free(out);
    return bytes;
}

} // namespace Plist
