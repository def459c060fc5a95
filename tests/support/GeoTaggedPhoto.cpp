#include "GeoTaggedPhoto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cmath>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// Degrees, minutes and hundredths of seconds as three rationals.
void setAngle(Exiv2::ExifData &exif, const char *key, double degrees)
{
    if (!std::isfinite(degrees)) {
        Exiv2::ValueType<double> value;
        value.value_.push_back(degrees);
        exif.add(Exiv2::ExifKey(key), &value);
        return;
    }
    const double magnitude = std::abs(degrees);
    const auto whole = uint32_t(magnitude);
    const double minutesExact = (magnitude - whole) * 60;
    const auto minutes = uint32_t(minutesExact);
    const auto hundredths = uint32_t(std::llround((minutesExact - minutes) * 60 * 100));
    Exiv2::URationalValue value;
    value.value_ = {{whole, 1}, {minutes, 1}, {hundredths, 100}};
    exif[key] = value;
}

} // namespace

bool writeGeoTaggedJpeg(const QString &path, const std::optional<PhotoPosition> &position, int side)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(qHash(path) % 360), 160, 200));
    if (!image.save(path, "JPEG"))
        return false;
    if (!position)
        return true;
    try {
        auto file = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        file->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Acme";
        exif["Exif.GPSInfo.GPSLatitudeRef"] = position->latitude < 0 ? "S" : "N";
        setAngle(exif, "Exif.GPSInfo.GPSLatitude", position->latitude);
        exif["Exif.GPSInfo.GPSLongitudeRef"] = position->longitude < 0 ? "W" : "E";
        setAngle(exif, "Exif.GPSInfo.GPSLongitude", position->longitude);
        if (position->altitude) {
            exif["Exif.GPSInfo.GPSAltitudeRef"] = uint8_t(*position->altitude < 0 ? 1 : 0);
            exif["Exif.GPSInfo.GPSAltitude"] =
                Exiv2::URational(uint32_t(std::abs(*position->altitude) * 10), 10);
        }
        file->setExifData(exif);
        file->writeMetadata();
    } catch (const Exiv2::Error &) {
        return false;
    }
    return true;
}

#pragma GCC diagnostic pop

QByteArray paddedJpeg(const QByteArray &jpeg, int padding)
{
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg.at(at)) == 0xFF &&
           (uchar(jpeg.at(at + 1)) & 0xF0) == 0xE0)
        at += 2 + ((uchar(jpeg.at(at + 2)) << 8) | uchar(jpeg.at(at + 3)));
    QByteArray segment("\xFF\xFE", 2);
    segment.append(char((padding + 2) >> 8)).append(char((padding + 2) & 0xFF));
    segment.append(QByteArray(padding, ' '));
    return jpeg.left(at) + segment + jpeg.mid(at);
}
