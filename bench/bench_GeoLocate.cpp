#include "BenchChild.h"
#include "GeoModel.h"
#include "RatioReporter.h"
#include "Shell.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

// The photo map's reading of 6,000 geotagged JPEGs in the Pictures folder (search, one
// metadata read per file in parallel, grouping), against exiv2 finding and reading the
// positions of the same files: find handing them to the exiv2 tool when it is installed,
// else a search here and the exiv2 library one file after another. Files per second on both
// sides, each with the threads that did the work and its processor time (the tool's included).
namespace {

constexpr int kFiles = 6000;

const QString &home()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString base = dir.path();
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString first = base + QStringLiteral("/first.jpg");
        image.save(first, "JPEG");
        for (int i = 0; i < kFiles; ++i) {
            const QString folder = QStringLiteral("%1/Pictures/%2").arg(base).arg(i / 500);
            QDir().mkpath(folder);
            const QString file = QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(i);
            QFile::copy(first, file);
            auto jpeg = Exiv2::ImageFactory::open(file.toStdString());
            jpeg->readMetadata();
            Exiv2::ExifData exif;
            exif["Exif.Image.Make"] = "Acme";
            exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
            exif["Exif.GPSInfo.GPSLatitudeRef"] = i % 2 ? "S" : "N";
            exif["Exif.GPSInfo.GPSLatitude"] =
                std::to_string(i % 80) + "/1 " + std::to_string(i % 60) + "/1 1234/100";
            exif["Exif.GPSInfo.GPSLongitudeRef"] = i % 3 ? "W" : "E";
            exif["Exif.GPSInfo.GPSLongitude"] =
                std::to_string(i % 170) + "/1 " + std::to_string(i % 59) + "/1 567/100";
            jpeg->setExifData(exif);
            jpeg->writeMetadata();
        }
        return base;
    }();
    return path;
}

bool haveExiv2Tool()
{
    return BenchChild::installed(QStringLiteral("exiv2"));
}

void BM_GeoLocateFiles(benchmark::State &state)
{
    const QString &base = home();
    (void)GeoModel::locateFiles(base); // warm the file cache
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        const GeoModel::Located located = GeoModel::locateFiles(base);
        if (located.points.size() != kFiles)
            state.SkipWithError("not every file was located");
        benchmark::DoNotOptimize(GeoModel::groupPlaces(located.points));
    }
    cpu.report(state, meter.threads());
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_Exiv2(benchmark::State &state)
{
    const QString &base = home();
    const bool tool = haveExiv2Tool();
    state.SetLabel(tool ? "exiv2 tool" : "exiv2 library, one file after another");
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        if (tool) {
            // One exiv2 run per folder's worth of files, as find -exec ... + hands them over.
            const QString output = BenchChild::shell(
                QStringLiteral("find ") + shellQuoted(base + QStringLiteral("/Pictures")) +
                QStringLiteral(" -type f -name '*.jpg' -exec exiv2 -q -Pv -K "
                               "Exif.GPSInfo.GPSLatitude -K Exif.GPSInfo.GPSLongitude {} +"),
                BenchChild::Expect::Output);
            benchmark::DoNotOptimize(output);
        } else {
            // The same search first, as the photo map makes it.
            QStringList paths;
            QDirIterator found(base + QStringLiteral("/Pictures"), {QStringLiteral("*.jpg")},
                               QDir::Files, QDirIterator::Subdirectories);
            while (found.hasNext())
                paths.append(found.next());
            for (const QString &path : std::as_const(paths)) {
                auto image = Exiv2::ImageFactory::open(path.toStdString());
                image->readMetadata();
                benchmark::DoNotOptimize(
                    image->exifData().findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude")));
                benchmark::DoNotOptimize(
                    image->exifData().findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSLongitude")));
            }
        }
    }
    cpu.report(state, meter.threads());
    state.SetItemsProcessed(state.iterations() * kFiles);
}

} // namespace

BENCHMARK(BM_GeoLocateFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Exiv2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    return runWithRatios(argc, argv, {{"BM_GeoLocateFiles", "BM_Exiv2", "files"}});
}

#pragma GCC diagnostic pop
