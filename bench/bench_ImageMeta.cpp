#include "ImageMeta.h"
#include "ImageProperties.h"
#include "RatioReporter.h"

#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

// A photo whose one group holds about 6,500 tags (as some cameras' maker notes do), read
// through the metadata reader, against exiv2 reading the same file alone. Building the
// groups must stay linear: the reader should cost a small multiple of exiv2's own read.
namespace {

constexpr int kTags = 6500;

QString samplePath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("many-tags.png"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(file);
        auto png = Exiv2::ImageFactory::open(file.toStdString());
        png->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Acme";
        for (int i = 0; i < kTags; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "Exif.Image.0x%04x", 0x4000 + i);
            exif[key] = uint16_t(i);
        }
        png->setExifData(exif);
        png->writeMetadata();
        return file;
    }();
    return path;
}

void BM_ImageMetaManyTags(benchmark::State &state)
{
    const QString path = samplePath();
    for (auto _ : state) {
        const auto source = ImageProperties::read(path);
        benchmark::DoNotOptimize(source);
    }
    state.SetBytesProcessed(state.iterations());
}

void BM_Exiv2Alone(benchmark::State &state)
{
    const std::string path = samplePath().toStdString();
    for (auto _ : state) {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        benchmark::DoNotOptimize(image->exifData().count());
    }
    state.SetBytesProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_ImageMetaManyTags)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Exiv2Alone)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    return runWithRatios(argc, argv, {{"BM_ImageMetaManyTags", "BM_Exiv2Alone"}});
}

#pragma GCC diagnostic pop
