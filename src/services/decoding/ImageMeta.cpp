#include "ImageMeta.h"

#include "Counted.h"
#include "Files.h"
#include "ImageProperties.h"
#include "SystemWords.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

std::optional<double> realValue(const QVariant &value)
{
    if (!isNumber(value))
        return std::nullopt;
    return value.toDouble();
}

std::optional<qint64> integerValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return value.toLongLong();
    const auto real = realValue(value);
    // A whole number that a signed 64-bit integer holds exactly.
    if (!real || !std::isfinite(*real) || *real != std::trunc(*real) || *real < -9.2e18 ||
        *real > 9.2e18)
        return std::nullopt;
    return qint64(*real);
}

std::optional<QString> textValue(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QVariantMap> dictionaryValue(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

// Fixed formats, never the user's locale (which the C library's printf follows once Qt
// has set it): "ƒ/1.8", not "ƒ/1,8".
QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Ordinal order by Unicode scalar values: capitals before small letters, no locale.
bool ordinalLess(const QString &a, const QString &b)
{
    return a.toUcs4() < b.toUcs4();
}

QString withoutBraces(const QString &key)
{
    QString name = key;
    if (name.startsWith(u'{'))
        name.remove(0, 1);
    if (name.endsWith(u'}'))
        name.chop(1);
    return name;
}

QStringList sortedKeys(const QVariantMap &map)
{
    QStringList keys = map.keys();
    std::sort(keys.begin(), keys.end(), ordinalLess);
    return keys;
}

// The GPS position with its references applied; altitude only when asked.
std::optional<ImageMeta::Coordinate> position(const QVariantMap &gps)
{
    const auto lat = realValue(gps.value(QStringLiteral("Latitude")));
    const auto lon = realValue(gps.value(QStringLiteral("Longitude")));
    if (!lat || !lon)
        return std::nullopt;
    const QString latRef =
        textValue(gps.value(QStringLiteral("LatitudeRef"))).value_or(QStringLiteral("N"));
    const QString lonRef =
        textValue(gps.value(QStringLiteral("LongitudeRef"))).value_or(QStringLiteral("E"));
    return ImageMeta::Coordinate{latRef == QStringLiteral("S") ? -*lat : *lat,
                                 lonRef == QStringLiteral("W") ? -*lon : *lon};
}

// Medium date and time in the user's locale, seconds included.
QString mediumDateTime(const QDateTime &moment)
{
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    if (!timeFormat.contains(u's')) {
        const qsizetype minutes = timeFormat.indexOf(QStringLiteral("mm"));
        if (minutes >= 0)
            timeFormat.insert(minutes + 2, QStringLiteral(":ss"));
    }
    const QDateTime local = moment.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
           locale.toString(local.time(), timeFormat);
}

} // namespace

ImageMeta::Section ImageMeta::fileSection(const QUrl &url)
{
    Section section{QStringLiteral("File"), {}};
    const QString path = url.toLocalFile();
    section.rows.append({QStringLiteral("Name"), QFileInfo(path).fileName()});
    section.rows.append({QStringLiteral("Folder"), QFileInfo(path).path()});
    const QFileInfo info(path);
    if (info.exists()) {
        section.rows.append({QStringLiteral("Size"), formatBytes(info.size())});
        if (const QDateTime created = info.birthTime(); created.isValid())
            section.rows.append({QStringLiteral("Created"), mediumDateTime(created)});
        if (const QDateTime modified = info.lastModified(); modified.isValid())
            section.rows.append({QStringLiteral("Modified"), mediumDateTime(modified)});
    }
    return section;
}

QVariantList ImageMetaSection::rowList() const
{
    QVariantList list;
    for (const ImageMetaRow &row : rows)
        list.append(QVariant::fromValue(row));
    return list;
}

ImageMeta ImageMeta::read(const QUrl &url)
{
    ImageMeta meta;
    meta.url = url;
    if (const auto source = ImageProperties::read(url.toLocalFile()))
        meta.fill(source->properties);
    return meta;
}

ImageMeta ImageMeta::read(const QByteArray &data, const QString &path)
{
    ImageMeta meta;
    meta.url = QUrl::fromLocalFile(path);
    if (const auto source = ImageProperties::read(data))
        meta.fill(source->properties);
    return meta;
}

void ImageMeta::fill(const QVariantMap &properties)
{
    width = integerValue(properties.value(QStringLiteral("PixelWidth")));
    height = integerValue(properties.value(QStringLiteral("PixelHeight")));

    if (const auto exif = dictionaryValue(properties, QStringLiteral("{Exif}"))) {
        dateTaken = textValue(exif->value(QStringLiteral("DateTimeOriginal")));
        const QVariant speeds = exif->value(QStringLiteral("ISOSpeedRatings"));
        if (speeds.typeId() == QMetaType::QVariantList) {
            const QVariantList list = speeds.toList();
            const bool allIntegers = std::all_of(list.begin(), list.end(), [](const QVariant &v) {
                return integerValue(v).has_value();
            });
            if (!list.isEmpty() && allIntegers)
                iso = integerValue(list.first());
        }
        exposure = realValue(exif->value(QStringLiteral("ExposureTime")));
        aperture = realValue(exif->value(QStringLiteral("FNumber")));
        focalLength = realValue(exif->value(QStringLiteral("FocalLength")));
        lens = textValue(exif->value(QStringLiteral("LensModel")));
    }
    if (const auto tiff = dictionaryValue(properties, QStringLiteral("{TIFF}"))) {
        cameraMake = textValue(tiff->value(QStringLiteral("Make")));
        cameraModel = textValue(tiff->value(QStringLiteral("Model")));
    }
    if (const auto gps = dictionaryValue(properties, QStringLiteral("{GPS}"))) {
        if (const auto where = position(*gps)) {
            latitude = where->latitude;
            longitude = where->longitude;
            altitude = realValue(gps->value(QStringLiteral("Altitude")));
        }
    }
}

std::optional<QString> ImageMeta::dimensions() const
{
    if (!width || !height)
        return std::nullopt;
    return QStringLiteral("%1 × %2").arg(*width).arg(*height);
}

std::optional<QString> ImageMeta::camera() const
{
    // Cameras pad both texts with blanks ("OLYMPUS IMAGING CORP.   "): each part is
    // trimmed before the two are joined.
    const auto trimmed = [](const QString &text) {
        qsizetype begin = 0;
        qsizetype end = text.size();
        const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
        while (begin < end && blank(text.at(begin)))
            ++begin;
        while (end > begin && blank(text.at(end - 1)))
            --end;
        return text.mid(begin, end - begin);
    };
    const QString make = cameraMake ? trimmed(*cameraMake) : QString();
    const QString model = cameraModel ? trimmed(*cameraModel) : QString();
    if (make.isEmpty() && model.isEmpty())
        return std::nullopt;
    if (make.isEmpty() || model.isEmpty())
        return make.isEmpty() ? model : make;
    // Most makers write their name into the model too ("Canon" and "Canon EOS 80D"; "NIKON
    // CORPORATION" and "NIKON D850"): the model alone then, not the name twice.
    const auto begins = [&model](const QString &name) {
        return model.startsWith(name, Qt::CaseInsensitive) &&
               (model.size() == name.size() || !model.at(name.size()).isLetterOrNumber());
    };
    const QString makeWord = make.section(u' ', 0, 0);
    if (begins(make) || begins(makeWord))
        return model;
    return make + u' ' + model;
}

std::optional<QString> ImageMeta::exposureSummary() const
{
    QStringList parts;
    if (aperture)
        parts.append(QStringLiteral("ƒ/") + fixed(*aperture, 1));
    if (exposure && std::isfinite(*exposure)) {
        if (*exposure >= 1.0) {
            parts.append(fixed(*exposure, 0) + u's');
        } else {
            // An exposure of zero (or next to it) has no reciprocal worth showing: left out.
            const double reciprocal = std::round(1.0 / *exposure);
            if (std::isfinite(reciprocal) && std::abs(reciprocal) < 9.2e18)
                parts.append(QStringLiteral("1/%1s").arg(qint64(reciprocal)));
        }
    }
    if (iso)
        parts.append(QStringLiteral("ISO %1").arg(*iso));
    if (focalLength)
        parts.append(fixed(*focalLength, 0) + QStringLiteral("mm"));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral("  ·  "));
}

QList<ImageMeta::Section> ImageMeta::fullSections(const QUrl &url)
{
    QList<Section> sections{fileSection(url)};
    if (const auto source = ImageProperties::read(url.toLocalFile()))
        sections += propertySections(source->properties, source->type);
    return sections;
}

QList<ImageMeta::Section> ImageMeta::fullSections(const QByteArray &data, const QString &name)
{
    QList<Section> sections{Section{
        QStringLiteral("File"),
        {{QStringLiteral("Name"), name}, {QStringLiteral("Size"), formatBytes(data.size())}}}};
    if (const auto source = ImageProperties::read(data))
        sections += propertySections(source->properties, source->type);
    return sections;
}

std::optional<ImageMeta::Coordinate> ImageMeta::coordinate(const QUrl &url)
{
    const auto source = ImageProperties::read(url.toLocalFile());
    if (!source)
        return std::nullopt;
    const auto gps = dictionaryValue(source->properties, QStringLiteral("{GPS}"));
    return gps ? position(*gps) : std::nullopt;
}

QList<ImageMeta::Section> ImageMeta::propertySections(const QVariantMap &properties,
                                                      const QString &typeIdentifier)
{
    QList<Row> imageRows;
    if (!typeIdentifier.isEmpty())
        // Type identifiers are a Mac's own words; elsewhere the format is named.
        imageRows.append(
            {QStringLiteral("Format"),
             onThisSystem(typeIdentifier, ImageProperties::formatName(typeIdentifier))});
    QList<Section> sections;
    for (const QString &key : sortedKeys(properties)) {
        const QString name = withoutBraces(key);
        const QVariant value = properties.value(key);
        if (value.typeId() == QMetaType::QVariantMap) {
            const QList<Row> rows = flatten(value.toMap(), QString());
            if (!rows.isEmpty())
                sections.append({name, rows});
        } else {
            imageRows.append({name, valueText(value)});
        }
    }
    if (!imageRows.isEmpty()) {
        std::stable_sort(imageRows.begin(), imageRows.end(),
                         [](const Row &a, const Row &b) { return ordinalLess(a.key, b.key); });
        sections.prepend({QStringLiteral("Image"), imageRows});
    }
    return sections;
}

QList<ImageMeta::Row> ImageMeta::flatten(const QVariantMap &dictionary, const QString &prefix)
{
    QList<Row> rows;
    for (const QString &key : sortedKeys(dictionary)) {
        const QString rowKey = prefix + withoutBraces(key);
        const QVariant value = dictionary.value(key);
        if (value.typeId() == QMetaType::QVariantMap)
            rows += flatten(value.toMap(), rowKey + QStringLiteral(" · "));
        else
            rows.append({rowKey, valueText(value)});
    }
    return rows;
}

QString ImageMeta::valueText(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (isNumber(value)) {
        const double number = value.toDouble();
        if (number == std::round(number) && std::abs(number) < 1e15)
            return QString::number(qint64(number));
        // As stored: every decimal of up to 15 digits reads back exactly (15.83567 stays
        // 15.83567, not 15.8357), while the noise of binary arithmetic past that (degrees
        // added up from minutes and seconds) is left out.
        return QString::number(number, 'g', 15);
    }
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList texts;
        for (const QVariant &element : value.toList())
            texts.append(valueText(element));
        return texts.join(QStringLiteral(", "));
    }
    case QMetaType::QByteArray:
        return counted(value.toByteArray().size(), QStringLiteral("byte"));
    case QMetaType::QVariantMap:
        return counted(value.toMap().size(), QStringLiteral("field"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    default:
        return value.toString();
    }
}
