#include "ImageMeta.h"
#include "ImageProperties.h"
#include "RatioReporter.h"

#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

// A camera photo as cameras write them: a JPEG whose EXIF holds a Canon maker note of a few
// hundred entries (its own tags and the arrays exiv2 decodes into camera settings, shot info
// and file info), written here with exiv2. Read through the metadata reader (every group and
// field of the inspector), against exiv2 reading the file and converting every tag's raw value
// by its type (numbers, fractions, text), as the reader does, in the same run: neither side
// interprets a value into words. Photos read per second, both on one thread, each with its
// processor time.
namespace {

struct Photo
{
    QTemporaryDir dir;
    std::string path;
    long tags = 0;
};

// Removed with its folder at exit.
std::unique_ptr<Photo> photo;

// The photo, or an empty path when exiv2 could not write or read it back.
const Photo &samplePhoto()
{
    if (photo)
        return *photo;
    photo = std::make_unique<Photo>();
    const std::string path = photo->dir.filePath(QStringLiteral("camera.jpg")).toStdString();
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!image.save(QString::fromStdString(path), "JPEG", 85))
        return *photo;
    try {
        auto jpeg = Exiv2::ImageFactory::open(path);
        jpeg->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Canon";
        exif["Exif.Image.Model"] = "Canon EOS 5D Mark IV";
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:20:30";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
        // The arrays exiv2 spreads over tags of their own.
        const auto shorts = [](int count, int seed) {
            Exiv2::UShortValue value;
            for (int i = 0; i < count; ++i)
                value.value_.push_back(uint16_t((seed * 31 + i * 7) % 500));
            return value;
        };
        const std::pair<const char *, Exiv2::UShortValue> arrays[] = {
            {"Exif.Canon.CameraSettings", shorts(49, 1)},
            {"Exif.Canon.ShotInfo", shorts(34, 2)},
            {"Exif.Canon.0x0093", shorts(27, 3)},
            {"Exif.Canon.0x00a0", shorts(15, 4)}};
        for (const auto &[key, value] : arrays)
            exif[key].setValue(&value);
        exif["Exif.Canon.ImageType"] = "Canon EOS 5D Mark IV";
        exif["Exif.Canon.FirmwareVersion"] = "Firmware Version 1.2.4";
        exif["Exif.Canon.OwnerName"] = "A Photographer";
        // Tags of the maker note that exiv2 has no name for, as newer bodies write them; a
        // directory stays under the 256 entries exiv2 reads.
        for (int i = 0; i < 200; ++i) {
            char key[40];
            std::snprintf(key, sizeof key, "Exif.Canon.0x%04x", 0x4100 + i);
            exif[key] = uint32_t(i * 3);
        }
        jpeg->setExifData(exif);
        jpeg->writeMetadata();

        auto check = Exiv2::ImageFactory::open(path);
        check->readMetadata();
        photo->tags = check->exifData().count();
        photo->path = path;
    } catch (const Exiv2::AnyError &error) {
        std::fprintf(stderr, "exiv2 could not write the sample: %s\n", error.what());
    }
    return *photo;
}

// Every value in the reader's nested dictionaries: the read must bring back the whole
// note, not time a failed read of a few keys.
int fieldCount(const QVariantMap &map)
{
    int count = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        count += it.value().typeId() == QMetaType::QVariantMap ? fieldCount(it.value().toMap()) : 1;
    return count;
}

void BM_ImageProperties(benchmark::State &state)
{
    const Photo &p = samplePhoto();
    if (p.path.empty()) {
        state.SkipWithError("no sample photo");
        return;
    }
    const QString path = QString::fromStdString(p.path);
    int fields = 0;
    const CpuClock cpu;
    for (auto _ : state) {
        const auto source = ImageProperties::read(path);
        if (!source) {
            state.SkipWithError("the reader found no metadata");
            return;
        }
        fields = fieldCount(source->properties);
        benchmark::DoNotOptimize(source);
    }
    cpu.report(state, 1);
    state.counters["fields"] = fields;
    state.SetItemsProcessed(state.iterations());
}

// One raw value the way a reader keeps it: numbers and fractions as numbers, the rest as text.
struct RawValue
{
    std::vector<double> numbers;
    std::string text;
};

RawValue rawValue(const Exiv2::Value &value)
{
    RawValue raw;
    const long count = value.count();
    switch (value.typeId()) {
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::unsignedByte:
    case Exiv2::signedByte:
    case Exiv2::tiffIfd:
        for (long i = 0; i < count; ++i)
            raw.numbers.push_back(double(value.toLong(i)));
        break;
    case Exiv2::unsignedRational:
    case Exiv2::signedRational:
        for (long i = 0; i < count; ++i) {
            const Exiv2::Rational r = value.toRational(i);
            raw.numbers.push_back(r.second ? double(r.first) / r.second : 0.0);
        }
        break;
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        for (long i = 0; i < count; ++i)
            raw.numbers.push_back(double(value.toFloat(i)));
        break;
    default:
        raw.text = value.toString();
        break;
    }
    return raw;
}

void BM_Exiv2RawValues(benchmark::State &state)
{
    const Photo &p = samplePhoto();
    if (p.path.empty()) {
        state.SkipWithError("no sample photo");
        return;
    }
    long fields = 0;
    const CpuClock cpu;
    for (auto _ : state) {
        try {
            auto image = Exiv2::ImageFactory::open(p.path);
            image->readMetadata();
            std::vector<std::pair<std::string, RawValue>> values;
            for (const Exiv2::Exifdatum &datum : image->exifData())
                values.emplace_back(datum.key(), rawValue(datum.value()));
            fields = long(values.size());
            benchmark::DoNotOptimize(values);
        } catch (const Exiv2::AnyError &error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    cpu.report(state, 1);
    state.counters["fields"] = double(fields);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_ImageProperties)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_Exiv2RawValues)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

int main(int argc, char **argv)
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    std::printf("sample: JPEG with %ld EXIF tags (a Canon maker note among them)\n",
                samplePhoto().tags);
    const int status =
        runWithRatios(argc, argv, {{"BM_ImageProperties", "BM_Exiv2RawValues", "photos"}});
    photo.reset();
    return status;
}

#pragma GCC diagnostic pop
