#include "ImageProperties.h"

#include "Files.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>
#include <QSet>
#include <QSize>
#include <QStringDecoder>
#include <QSysInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <iconv.h>
#include <iterator>
#include <memory>
#include <mutex>

// exiv2 0.27 still hands out std::auto_ptr; that is its business, not a fault of ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#ifdef KORVANE_HAVE_HEIF
#include <libheif/heif.h>
#endif

Q_LOGGING_CATEGORY(lcImageMeta, "korvane.imagemeta", QtInfoMsg)

namespace {

const QString kTiff = QStringLiteral("{TIFF}");
const QString kExif = QStringLiteral("{Exif}");
const QString kGps = QStringLiteral("{GPS}");
const QString kIptc = QStringLiteral("{IPTC}");
const QString kXmp = QStringLiteral("{XMP}");

std::mutex xmpMutex;

void lockXmp(void *, bool lock)
{
    if (lock)
        xmpMutex.lock();
    else
        xmpMutex.unlock();
}

// Once per process: exiv2 keeps quiet (its warnings would land in every screen test), reads
// HEIF-family files, and its XMP toolkit is set up for use from several threads.
void setUpExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
        Exiv2::XmpParser::initialize(lockXmp, nullptr);
    });
}

QString text(const std::string &s)
{
    QString result = QString::fromUtf8(s.data(), qsizetype(s.size()));
    while (result.endsWith(QChar(0)))
        result.chop(1);
    return result;
}

// A rational as a number, or nothing when its denominator is zero.
template<typename Pair> std::optional<double> ratio(const Pair &r)
{
    if (r.second == 0)
        return std::nullopt;
    return double(r.first) / double(r.second);
}

template<typename Pair> std::optional<QVariantList> ratios(const Exiv2::Value &value)
{
    const auto *typed = dynamic_cast<const Exiv2::ValueType<Pair> *>(&value);
    if (!typed)
        return std::nullopt;
    QVariantList list;
    for (const Pair &r : typed->value_) {
        const auto number = ratio(r);
        if (!number)
            return std::nullopt;
        list.append(*number);
    }
    return list;
}

QVariant listOrSingle(const QVariantList &list)
{
    if (list.size() == 1)
        return list.first();
    return list;
}

// The value's bytes as stored.
QByteArray storedBytes(const Exiv2::Value &value)
{
    if (value.size() <= 0)
        return QByteArray();
    Exiv2::DataBuf buffer(value.size());
    value.copy(buffer.pData_, Exiv2::bigEndian);
    return QByteArray(reinterpret_cast<const char *>(buffer.pData_), buffer.size_);
}

// Text meant to be read: no control characters other than tab and line breaks.
std::optional<QString> readableText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u < 0xA0))
            return std::nullopt;
    }
    return text;
}

// The same of valid UTF-8.
std::optional<QString> readableText(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return readableText(decoded);
}

// A comment's body without the zero bytes and blanks writers pad it with.
QByteArray unpadded(QByteArray body)
{
    while (body.endsWith('\0') || body.endsWith(' '))
        body.chop(1);
    return body;
}

// UCS-2 text, in either byte order. exiv2 hands the bytes over in big-endian order when they
// are in the file's own order, but some writers store the comment little-endian whatever the
// file's order: a byte-order mark decides, else the order in which the high bytes are zero
// more often (Latin text has a zero high byte in every character).
std::optional<QString> ucs2Text(QByteArray body)
{
    body.chop(body.size() % 2);
    bool little = false;
    if (body.startsWith("\xFF\xFE")) {
        little = true;
        body.remove(0, 2);
    } else if (body.startsWith("\xFE\xFF")) {
        body.remove(0, 2);
    } else {
        qsizetype zeroFirst = 0;
        qsizetype zeroSecond = 0;
        for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
            zeroFirst += body.at(i) == 0;
            zeroSecond += body.at(i + 1) == 0;
        }
        little = zeroSecond > zeroFirst;
    }
    QString text;
    text.reserve(body.size() / 2);
    for (qsizetype i = 0; i + 1 < body.size(); i += 2) {
        const char16_t high = quint8(body.at(little ? i + 1 : i));
        const char16_t low = quint8(body.at(little ? i : i + 1));
        text.append(QChar(char16_t(high << 8 | low)));
    }
    while (text.endsWith(QChar(0)) || text.endsWith(u' '))
        text.chop(1);
    // UCS-2 has no surrogates: one left alone is no text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isSurrogate()) {
            if (!text.at(i).isHighSurrogate() || i + 1 >= text.size() ||
                !text.at(i + 1).isLowSurrogate())
                return std::nullopt;
            ++i;
        }
    }
    return readableText(text);
}

// bytes in the character set named as iconv knows it; none when they are no text in it.
std::optional<QString> convertedText(const QByteArray &bytes, const char *charset)
{
    iconv_t converter = iconv_open("UTF-8", charset);
    if (converter == iconv_t(-1))
        return std::nullopt;
    QByteArray in = bytes;
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char *inAt = in.data();
    size_t inLeft = size_t(in.size());
    char *outAt = out.data();
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
    // The shift back to the initial state that a stateful set (ISO-2022-JP) may need.
    const bool ended =
        done != size_t(-1) && iconv(converter, nullptr, nullptr, &outAt, &outLeft) != size_t(-1);
    iconv_close(converter);
    if (!ended || inLeft != 0)
        return std::nullopt;
    out.truncate(out.size() - qsizetype(outLeft));
    return readableText(out);
}

// Japanese text as cameras write it for the "JIS" set: in the 7-bit form with escape sequences
// (ISO-2022-JP), or as Shift_JIS or EUC-JP bytes; plain ASCII is all three.
std::optional<QString> jisText(const QByteArray &body)
{
    if (body.contains('\x1B'))
        return convertedText(body, "ISO-2022-JP");
    if (auto text = readableText(body))
        return text;
    if (auto text = convertedText(body, "SHIFT_JIS"))
        return text;
    return convertedText(body, "EUC-JP");
}

// A comment (the user comment, the GPS processing method): eight bytes naming its character
// set, then the text in it. Text in a set it can be read in comes back as text; anything else
// (control bytes, bytes that are no text in the named set, an unknown set) as the stored
// bytes, which read as binary rather than as a row of control characters.
QVariant commentOf(const Exiv2::CommentValue &comment)
{
    const QByteArray stored = storedBytes(comment);
    if (stored.size() <= 8)
        return QString();
    std::optional<QString> text;
    switch (comment.charsetId()) {
    case Exiv2::CommentValue::unicode:
        text = ucs2Text(stored.mid(8));
        break;
    case Exiv2::CommentValue::jis:
        text = jisText(unpadded(stored.mid(8)));
        break;
    case Exiv2::CommentValue::ascii:
    case Exiv2::CommentValue::undefined: {
        // Mostly ASCII or UTF-8; bytes that are no UTF-8 are Latin-1 text where they make
        // readable text (an accented letter from an older writer).
        const QByteArray body = unpadded(stored.mid(8));
        text = readableText(body);
        if (!text)
            text = readableText(QString::fromLatin1(body));
        break;
    }
    default:
        break;
    }
    if (!text)
        return stored;
    return *text;
}

// One exiv2 value the way the dictionary holds it.
QVariant variantOf(const Exiv2::Value &value)
{
    const long count = value.count();
    switch (value.typeId()) {
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::tiffIfd:
    case Exiv2::unsignedByte:
    case Exiv2::signedByte: {
        // Long byte arrays are packed texts or blobs (XP tags, versions): bytes, not numbers.
        if ((value.typeId() == Exiv2::unsignedByte || value.typeId() == Exiv2::signedByte) &&
            count > 4)
            break;
        QVariantList list;
        for (long i = 0; i < count; ++i)
            list.append(qint64(value.toLong(i)));
        return listOrSingle(list);
    }
    case Exiv2::unsignedRational:
    case Exiv2::signedRational: {
        const auto list = value.typeId() == Exiv2::unsignedRational
                              ? ratios<Exiv2::URational>(value)
                              : ratios<Exiv2::Rational>(value);
        if (!list || list->isEmpty())
            return text(value.toString()); // malformed: shown as stored, never divided
        return listOrSingle(*list);
    }
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble: {
        QVariantList list;
        for (long i = 0; i < count; ++i)
            list.append(QString::fromStdString(value.toString(i)).toDouble());
        return listOrSingle(list);
    }
    case Exiv2::comment:
        if (const auto *comment = dynamic_cast<const Exiv2::CommentValue *>(&value))
            return commentOf(*comment);
        return text(value.toString());
    case Exiv2::xmpBag:
    case Exiv2::xmpSeq:
    case Exiv2::xmpAlt: {
        QVariantList list;
        for (long i = 0; i < count; ++i)
            list.append(text(value.toString(i)));
        return list;
    }
    case Exiv2::langAlt:
        return text(value.toString(0));
    case Exiv2::undefined:
        // Comment-like values are undefined bytes too: a character-code prefix, then the
        // text (the user comment, the GPS processing method).
        if (const auto *comment = dynamic_cast<const Exiv2::CommentValue *>(&value))
            return commentOf(*comment);
        break;
    default:
        return text(value.toString());
    }
    return storedBytes(value);
}

// Degrees, minutes and seconds as degrees; the raw text when a part can't be read.
QVariant degrees(const Exiv2::Value &value)
{
    QVariant parts = variantOf(value);
    if (parts.typeId() == QMetaType::Double)
        return parts;
    const QVariantList list = parts.toList();
    if (parts.typeId() != QMetaType::QVariantList || list.isEmpty() || list.size() > 3)
        return parts;
    double result = 0;
    double scale = 1;
    for (const QVariant &part : list) {
        result += part.toDouble() / scale;
        scale *= 60;
    }
    return result;
}

// The GPS time of day, stored as hours, minutes and seconds in UTC, as a clock reads it
// ("13:03:42.79 UTC"); the numbers as they are when they make no time of day.
QVariant gpsTime(const QVariant &parts)
{
    const QVariantList list = parts.toList();
    if (parts.typeId() != QMetaType::QVariantList || list.size() != 3)
        return parts;
    const double hours = list.at(0).toDouble();
    const double minutes = list.at(1).toDouble();
    const double seconds = list.at(2).toDouble();
    const bool wholeClock = hours == std::floor(hours) && minutes == std::floor(minutes);
    if (!wholeClock || hours < 0 || hours >= 24 || minutes < 0 || minutes >= 60 || seconds < 0 ||
        seconds >= 61 || !std::isfinite(seconds))
        return parts;
    // Seconds as stored (42.79 stays 42.79), two digits before the point.
    QString secondsText = QString::number(seconds, 'g', 15);
    if (secondsText.contains(u'e'))
        return parts;
    if (seconds < 10)
        secondsText.prepend(u'0');
    return QStringLiteral("%1:%2:%3 UTC")
        .arg(int(hours), 2, 10, QChar(u'0'))
        .arg(int(minutes), 2, 10, QChar(u'0'))
        .arg(secondsText);
}

bool isPointer(const std::string &tag)
{
    static const char *const pointers[] = {"ExifTag",
                                           "GPSTag",
                                           "InteroperabilityTag",
                                           "SubIFDs",
                                           "StripOffsets",
                                           "StripByteCounts",
                                           "TileOffsets",
                                           "TileByteCounts",
                                           "JPEGInterchangeFormat",
                                           "JPEGInterchangeFormatLength"};
    for (const char *pointer : pointers) {
        if (tag == pointer)
            return true;
    }
    return false;
}

// The dictionaries of the groups while a file is read; each goes into the result once,
// at the end, so a group of thousands of tags (maker notes) is built in linear time.
class Groups
{
public:
    void insertOnce(const QString &block, const QString &key, const QVariant &value)
    {
        QVariantMap &inner = m_groups[block];
        if (!inner.contains(key))
            inner.insert(key, value);
    }
    void setTopOnce(const QString &key, const QVariant &value)
    {
        if (!m_top.contains(key))
            m_top.insert(key, value);
    }
    // Adds every group to map; a group already there keeps its keys.
    void addTo(QVariantMap &map)
    {
        for (auto it = m_top.cbegin(); it != m_top.cend(); ++it) {
            if (!map.contains(it.key()))
                map.insert(it.key(), it.value());
        }
        for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
            QVariantMap merged = map.value(it.key()).toMap();
            if (merged.isEmpty()) {
                map.insert(it.key(), std::move(it.value()));
                continue;
            }
            for (auto entry = it->cbegin(); entry != it->cend(); ++entry) {
                if (!merged.contains(entry.key()))
                    merged.insert(entry.key(), entry.value());
            }
            map.insert(it.key(), merged);
        }
        m_groups.clear();
        m_top.clear();
    }

private:
    QHash<QString, QVariantMap> m_groups;
    QVariantMap m_top;
};

// Version tags ("0230") are four undefined bytes of ASCII digits: text, not bytes.
QVariant versionText(const QVariant &value)
{
    if (value.typeId() != QMetaType::QByteArray)
        return value;
    const QByteArray bytes = value.toByteArray();
    for (const char c : bytes) {
        if (c < 0x20 || c > 0x7E)
            return value;
    }
    return QString::fromLatin1(bytes);
}

QVariant exifValue(const std::string &tag, const Exiv2::Value &value)
{
    return ImageProperties::knownValue(QString::fromStdString(tag), variantOf(value));
}

void addExif(QVariantMap &map, const Exiv2::ExifData &exif)
{
    Groups groups;
    for (const Exiv2::Exifdatum &datum : exif) {
        const std::string group = datum.groupName();
        const std::string tag = datum.tagName();
        if (isPointer(tag))
            continue;
        if (group == "Image") {
            const QVariant value = exifValue(tag, datum.value());
            groups.insertOnce(kTiff, QString::fromStdString(tag), value);
            if (tag == "Orientation")
                groups.setTopOnce(QStringLiteral("Orientation"), value);
        } else if (group == "Photo" || group == "Iop") {
            QVariant value = exifValue(tag, datum.value());
            // The ISO speed is always a list, even with one entry.
            if (tag == "ISOSpeedRatings" && value.typeId() == QMetaType::LongLong)
                value = QVariantList{value};
            groups.insertOnce(kExif, QString::fromStdString(tag), value);
        } else if (group == "GPSInfo") {
            QString key = QString::fromStdString(tag);
            if (key.startsWith(QStringLiteral("GPS")))
                key = key.mid(3);
            const bool position =
                key == QStringLiteral("Latitude") || key == QStringLiteral("Longitude") ||
                key == QStringLiteral("DestLatitude") || key == QStringLiteral("DestLongitude");
            QVariant value = position ? degrees(datum.value()) : exifValue(tag, datum.value());
            if (key == QStringLiteral("TimeStamp"))
                value = gpsTime(value);
            groups.insertOnce(kGps, key, value);
        } else if (group == "Thumbnail" || group.rfind("SubImage", 0) == 0 ||
                   group.rfind("SubThumb", 0) == 0 || group.rfind("Image", 0) == 0) {
            continue; // other pictures in the file, not this one
        } else {
            groups.insertOnce(QStringLiteral("{%1}").arg(QString::fromStdString(group)),
                              QString::fromStdString(tag), exifValue(tag, datum.value()));
        }
    }
    groups.addTo(map);
}

void addIptc(QVariantMap &map, const Exiv2::IptcData &iptc)
{
    QVariantMap block = map.value(kIptc).toMap();
    for (const Exiv2::Iptcdatum &datum : iptc) {
        const QString key = QString::fromStdString(datum.tagName());
        const QVariant value = variantOf(datum.value());
        // Repeatable fields (keywords) collect into a list.
        if (block.contains(key)) {
            QVariant existing = block.value(key);
            QVariantList list = existing.typeId() == QMetaType::QVariantList
                                    ? existing.toList()
                                    : QVariantList{existing};
            list.append(value);
            block.insert(key, list);
        } else {
            block.insert(key, value);
        }
    }
    if (!block.isEmpty())
        map.insert(kIptc, block);
}

void addXmp(QVariantMap &map, const Exiv2::XmpData &xmp)
{
    Groups groups;
    for (const Exiv2::Xmpdatum &datum : xmp) {
        const QString key = QString::fromStdString(datum.groupName()) + u':' +
                            QString::fromStdString(datum.tagName());
        groups.insertOnce(kXmp, key, variantOf(datum.value()));
    }
    groups.addTo(map);
}

QString typeIdentifier(const QString &mime)
{
    static const QMap<QString, QString> identifiers{
        {QStringLiteral("image/jpeg"), QStringLiteral("public.jpeg")},
        {QStringLiteral("image/png"), QStringLiteral("public.png")},
        {QStringLiteral("image/tiff"), QStringLiteral("public.tiff")},
        {QStringLiteral("image/heic"), QStringLiteral("public.heic")},
        {QStringLiteral("image/heif"), QStringLiteral("public.heif")},
        {QStringLiteral("image/avif"), QStringLiteral("public.avif")},
        {QStringLiteral("image/gif"), QStringLiteral("com.compuserve.gif")},
        {QStringLiteral("image/webp"), QStringLiteral("org.webmproject.webp")},
        {QStringLiteral("image/bmp"), QStringLiteral("com.microsoft.bmp")},
        {QStringLiteral("image/x-ms-bmp"), QStringLiteral("com.microsoft.bmp")},
        {QStringLiteral("image/jp2"), QStringLiteral("public.jpeg-2000")},
        {QStringLiteral("image/x-photoshop"), QStringLiteral("com.adobe.photoshop-image")},
        {QStringLiteral("image/x-canon-cr2"), QStringLiteral("com.canon.cr2-raw-image")},
        {QStringLiteral("image/x-canon-crw"), QStringLiteral("com.canon.crw-raw-image")},
        {QStringLiteral("image/x-nikon-nef"), QStringLiteral("com.nikon.raw-image")},
        {QStringLiteral("image/x-sony-arw"), QStringLiteral("com.sony.arw-raw-image")},
        {QStringLiteral("image/x-olympus-orf"), QStringLiteral("com.olympus.raw-image")},
        {QStringLiteral("image/x-fuji-raf"), QStringLiteral("com.fuji.raw-image")},
        {QStringLiteral("image/x-panasonic-rw2"), QStringLiteral("com.panasonic.rw2-raw-image")},
        {QStringLiteral("image/x-portable-anymap"), QStringLiteral("public.pbm")},
    };
    return identifiers.value(mime, mime);
}

void setPixelSize(QVariantMap &map, qint64 width, qint64 height)
{
    if (width > 0 && height > 0) {
        map.insert(QStringLiteral("PixelWidth"), width);
        map.insert(QStringLiteral("PixelHeight"), height);
    }
}

// Qt reads only the header for the size; used when the metadata doesn't carry it.
struct QtProbe
{
    bool readable = false;
    QSize size;
    QString format;
};

QtProbe probeWithQt(QIODevice *device)
{
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    QtProbe probe;
    probe.readable = reader.canRead();
    if (probe.readable) {
        probe.format = QString::fromLatin1(reader.format());
        probe.size = reader.size();
    }
    return probe;
}

// exiv2 opens the image; null when it doesn't recognise it at all.
Exiv2::Image::AutoPtr openImage(const QString &path, const QByteArray *data)
{
    try {
        if (data)
            return Exiv2::ImageFactory::open(
                reinterpret_cast<const Exiv2::byte *>(data->constData()), long(data->size()));
        return Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()), false);
    } catch (...) {
        return Exiv2::Image::AutoPtr();
    }
}

const QString kRdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString kXml = QStringLiteral("http://www.w3.org/XML/1998/namespace");

// The packet with every repeated property of the described resource dropped: the XMP
// toolkit rejects a packet whose property appears twice (as an attribute and an element,
// or in two descriptions), which image editors often write. The first occurrence stays.
QString withoutRepeatedProperties(const QString &packet)
{
    QXmlStreamReader reader(packet);
    QString out;
    QXmlStreamWriter writer(&out);
    QSet<QString> seen;
    int descriptionDepth = -1; // depth of the open rdf:Description, if any
    int depth = 0;
    const auto key = [](QStringView uri, QStringView name) {
        return uri.toString() + u'\n' + name.toString();
    };
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid)
            return {};
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const bool isDescription =
                reader.namespaceUri() == kRdf && reader.name() == QLatin1String("Description");
            if (descriptionDepth >= 0 && depth == descriptionDepth + 1) {
                // A property written as an element.
                if (seen.contains(key(reader.namespaceUri(), reader.name()))) {
                    reader.skipCurrentElement();
                    --depth;
                    continue;
                }
                seen.insert(key(reader.namespaceUri(), reader.name()));
            }
            if (isDescription && descriptionDepth < 0) {
                descriptionDepth = depth;
                writer.writeStartElement(reader.namespaceUri().toString(),
                                         reader.name().toString());
                for (const QXmlStreamNamespaceDeclaration &ns : reader.namespaceDeclarations())
                    writer.writeNamespace(ns.namespaceUri().toString(), ns.prefix().toString());
                for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                    const bool property = attribute.namespaceUri() != kRdf &&
                                          attribute.namespaceUri() != kXml &&
                                          !attribute.namespaceUri().isEmpty();
                    if (property) {
                        const QString k = key(attribute.namespaceUri(), attribute.name());
                        if (seen.contains(k))
                            continue;
                        seen.insert(k);
                    }
                    writer.writeAttribute(attribute);
                }
                continue;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == descriptionDepth)
                descriptionDepth = -1;
            --depth;
        }
        writer.writeCurrentToken(reader);
    }
    return reader.hasError() ? QString() : out;
}

// A packet the toolkit refused, read again without its repeated properties.
Exiv2::XmpData decodedXmp(const std::string &packet)
{
    Exiv2::XmpData xmp;
    const QString cleaned = withoutRepeatedProperties(QString::fromStdString(packet));
    if (cleaned.isEmpty() || Exiv2::XmpParser::decode(xmp, cleaned.toStdString()) != 0)
        return {};
    return xmp;
}

// Each block read on its own, so one that fails leaves the others.
void readBlocks(Exiv2::Image &image, QVariantMap &properties)
{
    try {
        addExif(properties, image.exifData());
    } catch (...) {
    }
    try {
        addIptc(properties, image.iptcData());
    } catch (...) {
    }
    try {
        if (image.xmpData().empty() && !image.xmpPacket().empty())
            addXmp(properties, decodedXmp(image.xmpPacket()));
        else
            addXmp(properties, image.xmpData());
    } catch (...) {
    }
    try {
        setPixelSize(properties, image.pixelWidth(), image.pixelHeight());
    } catch (...) {
    }
}

constexpr qsizetype kHeaderBytes = 64 * 1024;

QByteArray readHead(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return {};
    return file.read(kHeaderBytes);
}

quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16) |
           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
}

std::optional<QSize> sizeOf(quint32 width, quint32 height)
{
    if (width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF)
        return QSize(int(width), int(height));
    return std::nullopt;
}

// The boxes inside bytes [begin, end) of an ISO media file: type and the range of each
// one's content. Stops at the first box that doesn't fit (a cut file).
QList<std::pair<QByteArray, std::pair<qsizetype, qsizetype>>> boxes(const QByteArray &bytes,
                                                                    qsizetype begin, qsizetype end)
{
    QList<std::pair<QByteArray, std::pair<qsizetype, qsizetype>>> found;
    qsizetype at = begin;
    while (end - at >= 8 && found.size() < 4096) {
        quint64 size = bigEndian32(bytes, at);
        qsizetype header = 8;
        if (size == 1) {
            if (end - at < 16)
                break;
            size = (quint64(bigEndian32(bytes, at + 8)) << 32) | bigEndian32(bytes, at + 12);
            header = 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        if (size < quint64(header) || size > quint64(end - at))
            break;
        found.append({bytes.mid(at + 4, 4), {at + header, at + qsizetype(size)}});
        at += qsizetype(size);
    }
    return found;
}

// The size of the primary image of a HEIF-family file from its metadata box, which comes
// before the image data: the image spatial extent ("ispe") property associated with the
// primary item. (A grid's tiles have extents of their own, so the first one is no answer.)
std::optional<QSize> heifPrimarySize(const QByteArray &bytes)
{
    for (const auto &[type, range] : boxes(bytes, 0, bytes.size())) {
        if (type != "meta" || range.second - range.first < 4)
            continue;
        std::optional<quint32> primary;
        QList<std::pair<qsizetype, qsizetype>> properties; // ispe contents, or empty ranges
        QList<qsizetype> ipmaAt;
        qsizetype ipmaEnd = 0;
        for (const auto &[inner, innerRange] : boxes(bytes, range.first + 4, range.second)) {
            const auto [from, to] = innerRange;
            if (inner == "pitm" && to - from >= 6) {
                primary = bytes[from] == 0
                              ? quint32(quint8(bytes[from + 4]) << 8 | quint8(bytes[from + 5]))
                          : to - from >= 8 ? bigEndian32(bytes, from + 4)
                                           : 0;
            } else if (inner == "iprp") {
                for (const auto &[part, partRange] : boxes(bytes, from, to)) {
                    if (part == "ipco") {
                        for (const auto &[property, propertyRange] :
                             boxes(bytes, partRange.first, partRange.second))
                            properties.append(property == "ispe"
                                                  ? propertyRange
                                                  : std::pair<qsizetype, qsizetype>{0, 0});
                    } else if (part == "ipma") {
                        ipmaAt.append(partRange.first);
                        ipmaEnd = partRange.second;
                    }
                }
            }
        }
        if (!primary || ipmaAt.isEmpty())
            return std::nullopt;
        // ipma: version and flags, an entry count, then per entry the item, a count and
        // that many property indexes (1-based; 7 or 15 bits after an "essential" bit).
        qsizetype at = ipmaAt.first();
        if (ipmaEnd - at < 8)
            return std::nullopt;
        const int version = quint8(bytes[at]);
        const bool wideIndex = (quint8(bytes[at + 3]) & 1) != 0;
        const quint32 entries = bigEndian32(bytes, at + 4);
        at += 8;
        for (quint32 e = 0; e < entries; ++e) {
            const int itemBytes = version < 1 ? 2 : 4;
            if (ipmaEnd - at < itemBytes + 1)
                return std::nullopt;
            const quint32 item = itemBytes == 2
                                     ? quint32(quint8(bytes[at]) << 8 | quint8(bytes[at + 1]))
                                     : bigEndian32(bytes, at);
            at += itemBytes;
            const int count = quint8(bytes[at++]);
            for (int a = 0; a < count; ++a) {
                const int indexBytes = wideIndex ? 2 : 1;
                if (ipmaEnd - at < indexBytes)
                    return std::nullopt;
                const int index = wideIndex
                                      ? (quint8(bytes[at]) & 0x7F) << 8 | quint8(bytes[at + 1])
                                      : quint8(bytes[at]) & 0x7F;
                at += indexBytes;
                if (item != *primary || index < 1 || index > properties.size())
                    continue;
                const auto [from, to] = properties.at(index - 1);
                if (to - from >= 12)
                    return sizeOf(bigEndian32(bytes, from + 4), bigEndian32(bytes, from + 8));
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// The pixel size from a PNG's header chunk or from a HEIF-family file's metadata box; both
// sit before the image data.
std::optional<QSize> headerPixelSize(const QByteArray &head)
{
    if (head.size() >= 24 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR")
        return sizeOf(bigEndian32(head, 16), bigEndian32(head, 20));
    if (head.size() >= 12 && head.mid(4, 4) == "ftyp")
        return heifPrimarySize(head);
    return std::nullopt;
}

// Enough of a file's start for its signature and an ISO media file's list of brands.
constexpr qsizetype kBrandBytes = 64;

// JPEG XL: its container's signature box, or a bare code stream.
bool looksLikeJpegXl(const QByteArray &head)
{
    return head.startsWith(QByteArrayLiteral("\0\0\0\x0cJXL \r\n\x87\n")) ||
           head.startsWith("\xff\x0a");
}

// An ISO media file whose brand is no still picture (a video, a sound): exiv2 opens any ISO
// media file, and calls what it can't name a "generic" image.
bool isIsoMediaButNoPicture(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    static const QByteArrayList pictures{"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1",
                                         "mif2", "msf1", "miaf", "avif", "avis", "crx ", "jxl "};
    // The major brand, then the compatible ones after the minor version, as far as read.
    const qsizetype end = std::min<qsizetype>(head.size(), bigEndian32(head, 0));
    for (qsizetype at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
        if (pictures.contains(head.mid(at, 4)))
            return false;
    }
    return true;
}

bool looksLikeHeif(const QByteArray &head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    static const QByteArrayList brands{"heic", "heix", "hevc", "hevx", "heim",
                                       "heis", "mif1", "msf1", "avif", "avis"};
    return brands.contains(head.mid(8, 4));
}

#ifdef KORVANE_HAVE_HEIF
// HEIF through libheif: exiv2 0.27 misses the Exif of many HEIF layouts (grid images among
// them, which is how phones store photos), so the Exif and XMP blocks are taken out here and
// only parsed by exiv2.
std::optional<ImageProperties::Source> readHeif(const QString &path, const QByteArray *data)
{
    using ContextPtr = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
    using HandlePtr = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
    ContextPtr context(heif_context_alloc(), &heif_context_free);
    if (!context)
        return std::nullopt;
    const heif_error opened =
        data ? heif_context_read_from_memory_without_copy(context.get(), data->constData(),
                                                          size_t(data->size()), nullptr)
             : heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(),
                                           nullptr);
    if (opened.code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    HandlePtr handle(rawHandle, &heif_image_handle_release);

    ImageProperties::Source source;
    setPixelSize(source.properties, heif_image_handle_get_width(handle.get()),
                 heif_image_handle_get_height(handle.get()));

    const int blocks = heif_image_handle_get_number_of_metadata_blocks(handle.get(), nullptr);
    QList<heif_item_id> ids(std::max(blocks, 0));
    if (blocks > 0)
        heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), nullptr, ids.data(), blocks);
    for (heif_item_id id : ids) {
        const QByteArray type = heif_image_handle_get_metadata_type(handle.get(), id);
        const QByteArray contentType =
            heif_image_handle_get_metadata_content_type(handle.get(), id);
        const size_t size = heif_image_handle_get_metadata_size(handle.get(), id);
        if (size == 0 || size > size_t(64) * 1024 * 1024)
            continue;
        QByteArray block(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_metadata(handle.get(), id, block.data()).code != heif_error_Ok)
            continue;
        try {
            if (type == "Exif" && block.size() >= 4) {
                // Four bytes of big-endian offset from their end to the TIFF header.
                const quint32 offset = (quint32(quint8(block[0])) << 24) |
                                       (quint32(quint8(block[1])) << 16) |
                                       (quint32(quint8(block[2])) << 8) | quint32(quint8(block[3]));
                if (offset > quint32(block.size() - 4))
                    continue;
                const qsizetype start = 4 + qsizetype(offset);
                Exiv2::ExifData exif;
                Exiv2::ExifParser::decode(
                    exif, reinterpret_cast<const Exiv2::byte *>(block.constData() + start),
                    uint32_t(block.size() - start));
                addExif(source.properties, exif);
            } else if (type == "mime" && contentType == "application/rdf+xml") {
                Exiv2::XmpData xmp;
                if (Exiv2::XmpParser::decode(xmp, block.toStdString()) == 0)
                    addXmp(source.properties, xmp);
                else
                    addXmp(source.properties, decodedXmp(block.toStdString()));
            }
        } catch (...) {
            qCDebug(lcImageMeta) << "unreadable metadata block in a HEIF image";
        }
    }
    source.type = QStringLiteral("public.heic");
    return source;
}
#endif

// exiv2 walks some formats a byte or a chunk at a time (a JPEG's markers, a PNG's chunks): a
// 2 GiB "photo" of zeros behind a JPEG's first marker held a worker for 42 s. The metadata of
// the formats it reads lies at their start, so a larger file is read through this much of its
// head only (a file that big is seldom a picture, and a picture's blocks come first).
constexpr qint64 kMetadataBytes = qint64(32) << 20;

std::optional<ImageProperties::Source> readAny(const QString &path, const QByteArray *data)
{
    setUpExiv2();

    QByteArray head;
    // A pipe or device where an image is expected would block every reader below.
    QFile file;
    if (data) {
        head = data->left(kBrandBytes);
    } else {
        if (!openRegularFile(file, path))
            return std::nullopt;
        head = file.read(kBrandBytes);
    }
#ifdef KORVANE_HAVE_HEIF
    if (looksLikeHeif(head)) {
        if (auto heif = readHeif(path, data)) {
            if (head.mid(8, 4) == "avif" || head.mid(8, 4) == "avis")
                heif->type = QStringLiteral("public.avif");
            return heif;
        }
    }
#endif

    ImageProperties::Source source;
    bool recognised = false;
    if (looksLikeJpegXl(head)) {
        source.type = QStringLiteral("public.jpeg-xl");
        recognised = true;
    }
    if (isIsoMediaButNoPicture(head))
        return std::nullopt;
    // Read only now, when exiv2 is the reader: a movie or a HEIF costs no such read.
    QByteArray bounded;
    if (!data && file.size() > kMetadataBytes && file.seek(0))
        bounded = file.read(kMetadataBytes);
    Exiv2::Image::AutoPtr image = openImage(path, bounded.isEmpty() ? data : &bounded);
    if (image.get()) {
        recognised = true;
        try {
            image->readMetadata();
        } catch (...) {
            // A truncated or damaged file: the blocks read before the fault (they come
            // before the image data) are kept; the rest reads as none.
            qCDebug(lcImageMeta) << "metadata cut short in"
                                 << (data ? QStringLiteral("bytes") : path);
        }
        // The HEIF family by our own sniffing: exiv2 learns what such a file is only while
        // reading it, and reports a field it never set when that read failed early.
        if (looksLikeJpegXl(head))
            source.type = QStringLiteral("public.jpeg-xl");
        else if (looksLikeHeif(head))
            source.type = head.mid(8, 3) == "avi" ? QStringLiteral("public.avif")
                                                  : QStringLiteral("public.heic");
        else
            source.type = typeIdentifier(QString::fromStdString(image->mimeType()));
        readBlocks(*image, source.properties);
    }

    // The size from the image's own header when the metadata gave none: read by us, since
    // the header comes first and survives a cut. (For the HEIF family always: exiv2 gives
    // the first extent it meets, a grid's tile.) Qt is asked only about files exiv2 doesn't
    // know at all: its decoders print their complaints about damaged files, and screens
    // count every message.
    if (!source.properties.contains(QStringLiteral("PixelWidth")) || looksLikeHeif(head)) {
        const QByteArray start = data ? data->left(kHeaderBytes) : readHead(path);
        if (const auto size = headerPixelSize(start)) {
            source.properties.remove(QStringLiteral("PixelWidth"));
            source.properties.remove(QStringLiteral("PixelHeight"));
            setPixelSize(source.properties, size->width(), size->height());
            // Known by its header even when exiv2 gave up on it.
            if (!recognised)
                source.type = looksLikeHeif(start)
                                  ? (start.mid(8, 3) == "avi" ? QStringLiteral("public.avif")
                                                              : QStringLiteral("public.heic"))
                                  : QStringLiteral("public.png");
            recognised = true;
        }
    }
    if (!recognised && !source.properties.contains(QStringLiteral("PixelWidth"))) {
        QtProbe probe;
        if (data) {
            QBuffer buffer;
            buffer.setData(*data); // shared, not copied
            if (buffer.open(QIODevice::ReadOnly))
                probe = probeWithQt(&buffer);
        } else {
            QFile file;
            if (openRegularFile(file, path))
                probe = probeWithQt(&file);
        }
        if (probe.readable) {
            if (!recognised)
                source.type = typeIdentifier(QStringLiteral("image/") + probe.format);
            recognised = true;
            if (probe.size.isValid())
                setPixelSize(source.properties, probe.size.width(), probe.size.height());
        }
    }
    if (!recognised)
        return std::nullopt;
    return source;
}

} // namespace

namespace ImageProperties {

std::optional<Source> read(const QString &path)
{
    return readAny(path, nullptr);
}

std::optional<Source> read(const QByteArray &data)
{
    return readAny(QString(), &data);
}

namespace {

// The meaning the standard gives a value of one of these tags, where it gives one.
std::optional<QString> meaningOf(const QString &tag, qint64 value)
{
    if (tag == u"FileSource") {
        switch (value) {
        case 0:
            return QStringLiteral("Other");
        case 1:
            return QStringLiteral("Film scanner");
        case 2:
            return QStringLiteral("Reflection print scanner");
        case 3:
            return QStringLiteral("Digital still camera");
        default:
            return std::nullopt;
        }
    }
    if (tag == u"SceneType")
        return value == 1 ? std::optional<QString>(QStringLiteral("Directly photographed"))
                          : std::nullopt;
    if (tag == u"ComponentsConfiguration") {
        static const char *const components[] = {"-", "Y", "Cb", "Cr", "R", "G", "B"};
        if (value >= 0 && value < qint64(std::size(components)))
            return QString::fromLatin1(components[value]);
        return std::nullopt;
    }
    if (tag == u"CFAPattern") {
        static const char *const colours[] = {"Red",     "Green",  "Blue", "Cyan",
                                              "Magenta", "Yellow", "White"};
        if (value >= 0 && value < qint64(std::size(colours)))
            return QString::fromLatin1(colours[value]);
        return std::nullopt;
    }
    return std::nullopt;
}

// Each value by its meaning, or as its number where it has none.
QVariantList meanings(const QString &tag, const QList<qint64> &values)
{
    QVariantList list;
    for (const qint64 value : values) {
        const auto meaning = meaningOf(tag, value);
        list.append(meaning ? QVariant(*meaning) : QVariant(value));
    }
    return list;
}

} // namespace

QVariant knownValue(const QString &tag, const QVariant &raw)
{
    if (raw.typeId() != QMetaType::QByteArray)
        return raw;
    const QByteArray bytes = raw.toByteArray();
    if ((tag == u"FileSource" || tag == u"SceneType") && bytes.size() == 1) {
        const qint64 value = quint8(bytes.at(0));
        const auto meaning = meaningOf(tag, value);
        return meaning ? QVariant(*meaning) : QVariant(value);
    }
    if (tag == u"ComponentsConfiguration") {
        QList<qint64> components;
        for (const char c : bytes)
            components.append(quint8(c));
        return meanings(tag, components);
    }
    if (tag == u"CFAPattern" && bytes.size() > 4) {
        // Columns and rows as two 16-bit numbers in the file's byte order, then one colour
        // per cell: the order is the one whose product fits the cells.
        const auto at = [&bytes](int i) { return quint32(quint8(bytes.at(i))); };
        const quint32 cells = quint32(bytes.size() - 4);
        const bool big = ((at(0) << 8 | at(1)) * (at(2) << 8 | at(3))) == cells;
        const bool little = ((at(1) << 8 | at(0)) * (at(3) << 8 | at(2))) == cells;
        if (!big && !little)
            return raw;
        QList<qint64> colours;
        for (qsizetype i = 4; i < bytes.size(); ++i)
            colours.append(quint8(bytes.at(i)));
        return meanings(tag, colours);
    }
    if (tag.startsWith(u"XP") && bytes.size() % 2 == 0) {
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                          bytes.size() / 2);
        // Little-endian UTF-16, as Windows writes these; QString holds host order.
        if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
            for (QChar &c : text)
                c = QChar(char16_t((c.unicode() >> 8) | (c.unicode() << 8)));
        while (text.endsWith(QChar(0)))
            text.chop(1);
        return text;
    }
    if (tag.endsWith(u"Version"))
        return versionText(raw);
    return raw;
}

QString formatName(const QString &type)
{
    static const QMap<QString, QString> names{
        {QStringLiteral("public.jpeg"), QStringLiteral("JPEG")},
        {QStringLiteral("public.png"), QStringLiteral("PNG")},
        {QStringLiteral("public.tiff"), QStringLiteral("TIFF")},
        {QStringLiteral("public.heic"), QStringLiteral("HEIC")},
        {QStringLiteral("public.heif"), QStringLiteral("HEIF")},
        {QStringLiteral("public.avif"), QStringLiteral("AVIF")},
        {QStringLiteral("com.compuserve.gif"), QStringLiteral("GIF")},
        {QStringLiteral("org.webmproject.webp"), QStringLiteral("WebP")},
        {QStringLiteral("com.microsoft.bmp"), QStringLiteral("BMP")},
        {QStringLiteral("public.jpeg-2000"), QStringLiteral("JPEG 2000")},
        {QStringLiteral("public.jpeg-xl"), QStringLiteral("JPEG XL")},
        {QStringLiteral("com.adobe.photoshop-image"), QStringLiteral("Photoshop (PSD)")},
        {QStringLiteral("com.canon.cr2-raw-image"), QStringLiteral("Canon raw (CR2)")},
        {QStringLiteral("com.canon.crw-raw-image"), QStringLiteral("Canon raw (CRW)")},
        {QStringLiteral("com.nikon.raw-image"), QStringLiteral("Nikon raw (NEF)")},
        {QStringLiteral("com.sony.arw-raw-image"), QStringLiteral("Sony raw (ARW)")},
        {QStringLiteral("com.olympus.raw-image"), QStringLiteral("Olympus raw (ORF)")},
        {QStringLiteral("com.fuji.raw-image"), QStringLiteral("Fujifilm raw (RAF)")},
        {QStringLiteral("com.panasonic.rw2-raw-image"), QStringLiteral("Panasonic raw (RW2)")},
        {QStringLiteral("public.pbm"), QStringLiteral("Netpbm")},
    };
    return names.value(type, type);
}

} // namespace ImageProperties

#pragma GCC diagnostic pop
