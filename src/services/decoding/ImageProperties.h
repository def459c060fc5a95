#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The metadata of an image's first picture as one dictionary, laid out the way the rest of
// the app expects it: "PixelWidth", "PixelHeight" and "Orientation" at the top level, then
// nested dictionaries "{TIFF}" (main image directory), "{Exif}", "{GPS}" (keys without the
// "GPS" prefix, positions in degrees), "{IPTC}", "{XMP}" (keys "prefix:name") and one per maker
// note group. Numbers are qint64 or double, rationals are divided out (a zero denominator
// leaves the value as its raw text), lists are QVariantList, opaque bytes QByteArray.
//
// Formats: everything exiv2 reads (JPEG, PNG, TIFF, WebP, GIF, BMP, the usual camera raws,
// HEIC and AVIF), HEIF files through libheif when it is present; images exiv2 does not know
// but Qt can read still give their pixel size.
namespace ImageProperties {

struct Source
{
    QVariantMap properties;
    // A uniform type identifier where one is known ("public.jpeg"), else the MIME type.
    QString type;
};

// Reading a file or bytes. Nothing when the input is not an image at all; metadata that
// cannot be read (corrupt, truncated, hostile) reads as no metadata. Never throws, prints
// nothing, decodes no pixels. Safe on any thread.
[[nodiscard]] std::optional<Source> read(const QString &path);
[[nodiscard]] std::optional<Source> read(const QByteArray &data);

// A tag's value as stored in bytes of no declared type (or packed bytes), read the way its
// tag defines it: FileSource and SceneType by the meaning of their number ("Digital still
// camera", "Directly photographed"), ComponentsConfiguration as its list of components ("Y",
// "Cb", "Cr", "-") and CFAPattern as its list of colours ("Red", "Green", ...), each value
// without a defined meaning as its number; the XP tags as their UTF-16 text and any
// "...Version" of ASCII digits as text. Other values come back unchanged.
[[nodiscard]] QVariant knownValue(const QString &tag, const QVariant &raw);

// A format's everyday name ("JPEG", "Canon raw (CR2)") from the type a Source carries; a type
// without one comes back as it is.
[[nodiscard]] QString formatName(const QString &type);

} // namespace ImageProperties
