#include "ImageProperties.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLoggingCategory>

#include <cmath>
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
            return text(comment->comment());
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
        break;
    default:
        return text(value.toString());
    }
    if (value.size() <= 0)
        return QByteArray();
    Exiv2::DataBuf buffer(value.size());
    value.copy(buffer.pData_, Exiv2::bigEndian);
    return QByteArray(reinterpret_cast<const char *>(buffer.pData_), buffer.size_);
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

void insertOnce(QVariantMap &map, const QString &block, const QString &key, const QVariant &value)
{
    QVariantMap inner = map.value(block).toMap();
    if (inner.contains(key))
        return;
    inner.insert(key, value);
    map.insert(block, inner);
}

void addExif(QVariantMap &map, const Exiv2::ExifData &exif)
{
    for (const Exiv2::Exifdatum &datum : exif) {
        const std::string group = datum.groupName();
        const std::string tag = datum.tagName();
        if (isPointer(tag))
            continue;
        if (group == "Image") {
            const QVariant value = variantOf(datum.value());
            insertOnce(map, kTiff, QString::fromStdString(tag), value);
            if (tag == "Orientation" && !map.contains(QStringLiteral("Orientation")))
                map.insert(QStringLiteral("Orientation"), value);
        } else if (group == "Photo" || group == "Iop") {
            QVariant value = variantOf(datum.value());
            // The ISO speed is always a list, even with one entry.
            if (tag == "ISOSpeedRatings" && value.typeId() == QMetaType::LongLong)
                value = QVariantList{value};
            insertOnce(map, kExif, QString::fromStdString(tag), value);
        } else if (group == "GPSInfo") {
            QString key = QString::fromStdString(tag);
            if (key.startsWith(QStringLiteral("GPS")))
                key = key.mid(3);
            const bool position =
                key == QStringLiteral("Latitude") || key == QStringLiteral("Longitude") ||
                key == QStringLiteral("DestLatitude") || key == QStringLiteral("DestLongitude");
            insertOnce(map, kGps, key,
                       position ? degrees(datum.value()) : variantOf(datum.value()));
        } else if (group == "Thumbnail" || group.rfind("SubImage", 0) == 0 ||
                   group.rfind("SubThumb", 0) == 0 || group.rfind("Image", 0) == 0) {
            continue; // other pictures in the file, not this one
        } else {
            insertOnce(map, QStringLiteral("{%1}").arg(QString::fromStdString(group)),
                       QString::fromStdString(tag), variantOf(datum.value()));
        }
    }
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
    for (const Exiv2::Xmpdatum &datum : xmp) {
        const QString key = QString::fromStdString(datum.groupName()) + u':' +
                            QString::fromStdString(datum.tagName());
        insertOnce(map, kXmp, key, variantOf(datum.value()));
    }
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
            }
        } catch (...) {
            qCDebug(lcImageMeta) << "unreadable metadata block in a HEIF image";
        }
    }
    source.type = QStringLiteral("public.heic");
    return source;
}
#endif

std::optional<ImageProperties::Source> readAny(const QString &path, const QByteArray *data)
{
    setUpExiv2();

    QByteArray head;
    if (data) {
        head = data->left(12);
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            head = file.read(12);
    }
#ifdef KORVANE_HAVE_HEIF
    if (looksLikeHeif(head)) {
        if (auto heif = readHeif(path, data)) {
            if (head.mid(8, 4) == "avif" || head.mid(8, 4) == "avis")
                heif->type = QStringLiteral("public.avif");
            return heif;
        }
    }
#else
    Q_UNUSED(looksLikeHeif)
#endif

    ImageProperties::Source source;
    bool recognised = false;
    bool broken = false;
    Exiv2::Image::AutoPtr image = openImage(path, data);
    if (image.get()) {
        recognised = true;
        source.type = typeIdentifier(QString::fromStdString(image->mimeType()));
        try {
            image->readMetadata();
            addExif(source.properties, image->exifData());
            addIptc(source.properties, image->iptcData());
            addXmp(source.properties, image->xmpData());
            setPixelSize(source.properties, image->pixelWidth(), image->pixelHeight());
        } catch (...) {
            // A broken or hostile file: whatever its metadata was, it reads as none.
            qCDebug(lcImageMeta) << "unreadable metadata in"
                                 << (data ? QStringLiteral("bytes") : path);
            source.properties.clear();
            broken = true;
        }
    }

    // Qt only for what exiv2 doesn't know or gave no size for; a file exiv2 found broken is
    // left alone, so Qt's decoder has no chance to complain about it either.
    if (!broken && !source.properties.contains(QStringLiteral("PixelWidth"))) {
        QtProbe probe;
        if (data) {
            QBuffer buffer;
            buffer.setData(*data); // shared, not copied
            if (buffer.open(QIODevice::ReadOnly))
                probe = probeWithQt(&buffer);
        } else {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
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

} // namespace ImageProperties

#pragma GCC diagnostic pop
