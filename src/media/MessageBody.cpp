#include "MessageBody.h"

#include "Plist.h"

#include <QSet>
#include <QStringDecoder>
#include <QVariantMap>

namespace MessageBody {

namespace {

// Strict UTF-8: invalid sequences give none instead of replacement characters.
std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

quint64 littleEndian(const QByteArray &bytes, qsizetype from, int count)
{
    quint64 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(from + i));
    return value;
}

// How deep a chain of references may go: a real message body is a handful of levels.
constexpr int kMaxDepth = 16;

// The object a keyed archive reference points at, with references followed; none for a
// reference out of range or a chain that goes round.
std::optional<QVariant> resolve(const QVariantList &objects, QVariant value)
{
    QSet<quint64> seen;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        if (value.typeId() != qMetaTypeId<Plist::Uid>())
            return value;
        const quint64 index = value.value<Plist::Uid>().value;
        if (index >= quint64(objects.size()) || seen.contains(index))
            return std::nullopt;
        seen.insert(index);
        value = objects.at(qsizetype(index));
    }
    return std::nullopt;
}

QString className(const QVariantList &objects, const QVariantMap &object)
{
    const auto cls = resolve(objects, object.value(QStringLiteral("$class")));
    if (!cls || cls->typeId() != QMetaType::QVariantMap)
        return {};
    return cls->toMap().value(QStringLiteral("$classname")).toString();
}

// A string object: a plain string, or an NSString/NSMutableString dictionary with its text
// under "NS.string".
std::optional<QString> stringOf(const QVariantList &objects, const QVariant &value)
{
    const auto object = resolve(objects, value);
    if (!object)
        return std::nullopt;
    if (object->typeId() == QMetaType::QString)
        return object->toString();
    if (object->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = object->toMap();
    const QString cls = className(objects, map);
    if (cls != QStringLiteral("NSString") && cls != QStringLiteral("NSMutableString"))
        return std::nullopt;
    const auto text = resolve(objects, map.value(QStringLiteral("NS.string")));
    if (!text || text->typeId() != QMetaType::QString)
        return std::nullopt;
    return text->toString();
}

} // namespace

std::optional<qsizetype> firstIndex(const QByteArray &pattern, const QByteArray &bytes)
{
    if (pattern.size() > bytes.size())
        return std::nullopt;
    const qsizetype at = bytes.indexOf(pattern);
    return at < 0 ? std::nullopt : std::optional<qsizetype>(at);
}

std::optional<QString> typedStreamString(const QByteArray &b)
{
    const auto p = firstIndex(QByteArrayLiteral("NSString"), b);
    if (!p)
        return std::nullopt;
    const qsizetype i = b.indexOf('+', *p + 8);
    if (i < 0)
        return std::nullopt;
    // All arithmetic in 64 bits: a 32-bit length near its top must not wrap round.
    const qint64 n = b.size();
    if (qint64(i) + 1 >= n)
        return std::nullopt;
    const quint8 marker = quint8(b.at(i + 1));
    qint64 length = 0;
    qint64 start = 0;
    if (marker == 0x81) {
        if (qint64(i) + 3 >= n)
            return std::nullopt;
        length = qint64(littleEndian(b, i + 2, 2));
        start = qint64(i) + 4;
    } else if (marker == 0x82) {
        if (qint64(i) + 5 >= n)
            return std::nullopt;
        length = qint64(littleEndian(b, i + 2, 4));
        start = qint64(i) + 6;
    } else {
        length = marker;
        start = qint64(i) + 2;
    }
    if (length == 0 || start + length > n)
        return std::nullopt;
    return strictUtf8(b.mid(qsizetype(start), qsizetype(length)));
}

std::optional<QString> keyedArchiveString(const QByteArray &body)
{
    const auto root = Plist::parse(body);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap archive = root->toMap();
    const QVariant objectsValue = archive.value(QStringLiteral("$objects"));
    const QVariant top = archive.value(QStringLiteral("$top"));
    if (objectsValue.typeId() != QMetaType::QVariantList || top.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantList objects = objectsValue.toList();
    const QVariantMap topMap = top.toMap();
    const QVariant rootRef = topMap.contains(QStringLiteral("root"))
                                 ? topMap.value(QStringLiteral("root"))
                                 : topMap.value(QStringLiteral("$0"));
    const auto object = resolve(objects, rootRef);
    if (!object)
        return std::nullopt;
    if (object->typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = object->toMap();
        const QString cls = className(objects, map);
        if (cls == QStringLiteral("NSAttributedString") ||
            cls == QStringLiteral("NSMutableAttributedString")) {
            if (auto text = nonEmpty(stringOf(objects, map.value(QStringLiteral("NSString")))))
                return text;
            return std::nullopt;
        }
    }
    return nonEmpty(stringOf(objects, rootRef));
}

std::optional<QString> bodyText(const QByteArray &body)
{
    if (auto text = nonEmpty(typedStreamString(body)))
        return text;
    return keyedArchiveString(body);
}

} // namespace MessageBody
