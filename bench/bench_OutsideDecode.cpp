#include "BenchChild.h"
#include "PeakMemory.h"
#include "DecoderBombs.h"
#include "DecodeWorkers.h"
#include "ImageDecode.h"
#include "OutsideDecode.h"
#include "RatioReporter.h"
#include "Shell.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <cstdio>
#include <numeric>
#include <optional>
#include <sys/resource.h>

// The decoding process against decoding in the app's own process, in the same run:
// - tiles (160 pixels) of 1,000 camera photos (12-megapixel JPEGs of a camera's size and
//   grain), as many at once as the app's pool has processes, through the decoding process and
//   then by the same decoder in this process: what handing each picture to another process
//   and its pixels back costs;
// - files that claim or hold far more work than they look like, each in a run of this program
//   of its own: the processor time the decoding process spent on it and the peak memory of
//   this program and its decoding processes together, and meanwhile how long an ordinary
//   picture's tile and metadata took to answer.
namespace {

constexpr int kTiles = 1000;
constexpr int kPhotos = 8;
constexpr int kTileSide = 160;

// A camera's photo: smooth light with the grain of a sensor, as JPEG at a camera's quality.
QByteArray cameraPhoto(int seed)
{
    QImage image(4032, 3024, QImage::Format_RGB32);
    QRandomGenerator noise{quint32(seed)};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(noise.bounded(24)) - 12;
            line[x] = qRgb(std::clamp(x * 255 / 4032 + grain, 0, 255),
                           std::clamp(y * 255 / 3024 + grain, 0, 255),
                           std::clamp(120 + seed * 10 + grain, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    writer.write(image);
    return bytes;
}

struct Photos
{
    QTemporaryDir dir;
    QStringList paths;
    qint64 bytes = 0;
};

const Photos &photos()
{
    static Photos *made = [] {
        auto *p = new Photos;
        for (int i = 0; i < kPhotos; ++i) {
            const QByteArray bytes = cameraPhoto(i);
            const QString path = p->dir.filePath(QStringLiteral("IMG_%1.JPG").arg(i));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) {
                p->paths.append(path);
                p->bytes += bytes.size();
            }
        }
        return p;
    }();
    return *made;
}

void tiles(benchmark::State &state, bool throughProcess)
{
    if (photos().paths.size() != kPhotos) {
        state.SkipWithError("the photos could not be written");
        return;
    }
    const DecodeWorkers::Settings settings = DecodeWorkers::standardSettings();
    QThreadPool pool;
    pool.setMaxThreadCount(settings.workers);
    QList<int> indexes(kTiles);
    std::iota(indexes.begin(), indexes.end(), 0);
    const CpuClock cpu;
    const ThreadMeter meter;
    // The processes of a pool of its own are reaped at its end, so their processor time counts.
    std::optional<DecodeWorkers> workers;
    if (throughProcess) {
        workers.emplace(settings);
        OutsideDecode::setWorkers(&*workers);
    }
    for (auto _ : state) {
        const QList<QSize> sizes =
            QtConcurrent::blockingMapped(&pool, indexes, [throughProcess](int i) {
                const QString &path = photos().paths.at(i % kPhotos);
                return (throughProcess ? OutsideDecode::picture(path, kTileSide)
                                       : ImageDecode::decodeFile(path, kTileSide))
                    .image.size();
            });
        for (const QSize &size : sizes) {
            if (size != QSize(160, 120)) {
                state.SkipWithError("a tile was not made");
                return;
            }
        }
    }
    OutsideDecode::setWorkers(nullptr);
    workers.reset();
    cpu.report(state, meter.threads());
    state.SetItemsProcessed(state.iterations() * kTiles);
}

void BM_TilesInProcess(benchmark::State &state)
{
    tiles(state, false);
}

void BM_TilesThroughDecodingProcess(benchmark::State &state)
{
    tiles(state, true);
}

// --- The files that claim more than they look like, one a run.

struct BombResult
{
    QString why;
    double helperCpuSeconds = 0;
    qint64 appPeakKb = 0;
    qint64 helperPeakKb = 0;
    qint64 wallMs = 0;
    qint64 otherTileMs = -1;
    qint64 otherSheetMs = -1;
};

// Runs one file through a pool of its own, an ordinary picture's tile and metadata asked for
// while it is at work.
int runBomb(const QString &name)
{
    QTemporaryDir dir;
    const auto write = [&dir](const QString &file, const QByteArray &bytes) {
        QFile out(dir.filePath(file));
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() ? out.fileName()
                                                                                  : QString();
    };
    QImage plain(3000, 2000, QImage::Format_RGB32);
    plain.fill(QColor(40, 90, 140));
    const QString ordinary = dir.filePath(QStringLiteral("ordinary.jpg"));
    plain.save(ordinary, "jpeg");

    std::function<QString()> work;
    if (name == u"lying-heic") {
        const QString path = write(QStringLiteral("lie.heic"), lyingHeic(QSize(400, 400)));
        work = [path] { return OutsideDecode::picture(path, kTileSide).why; };
    } else if (name == u"png-16000-backup-photo") {
        const QByteArray bytes = pngDeclaring(QSize(16000, 16000));
        work = [bytes] { return OutsideDecode::pictureOrStill(bytes, 220).why; };
    } else if (name == u"mjpeg-16000-still") {
        const QString path = write(QStringLiteral("big.mp4"),
                                   mjpegMp4Declaring(QSize(16000, 16000), QSize(16000, 16000)));
        work = [path] { return OutsideDecode::still(path, kTileSide).why; };
    } else if (name == u"xmp-100000-properties") {
        const QString path = write(QStringLiteral("rows.png"), pngWithXmpProperties(100000));
        work = [path] { return OutsideDecode::metadata(path, true).why; };
    } else {
        return 2;
    }

    resetOwnPeak();
    BombResult result;
    {
        DecodeWorkers workers(DecodeWorkers::standardSettings());
        OutsideDecode::setWorkers(&workers);
        QElapsedTimer clock;
        clock.start();
        QFuture<QString> bomb = QtConcurrent::run(work);
        // Once it is at work, another picture's tile and sheet.
        while (workers.processIds().isEmpty() && !bomb.isFinished())
            QThread::msleep(1);
        QElapsedTimer other;
        other.start();
        (void)OutsideDecode::picture(ordinary, kTileSide);
        result.otherTileMs = other.restart();
        (void)OutsideDecode::metadata(ordinary, true);
        result.otherSheetMs = other.elapsed();
        result.why = bomb.result();
        result.wallMs = clock.elapsed();
        OutsideDecode::setWorkers(nullptr);
    } // every process of the pool ended and reaped here
    rusage children = {};
    ::getrusage(RUSAGE_CHILDREN, &children);
    result.helperCpuSeconds = double(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
                              double(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
    result.helperPeakKb = children.ru_maxrss;
    result.appPeakKb = ownPeakKb();
    std::printf("%.2f %lld %lld %lld %lld %lld %s\n", result.helperCpuSeconds, result.appPeakKb,
                result.helperPeakKb, result.wallMs, result.otherTileMs, result.otherSheetMs,
                qPrintable(result.why));
    return 0;
}

void reportBombs(const QString &self)
{
    std::printf("\nFiles that claim or hold more than they look like (each in a run of its own; "
                "bound: 2 s of processor time, 600 MB peak for this program and its decoding "
                "processes together):\n");
    for (const char *name :
         {"lying-heic", "png-16000-backup-photo", "mjpeg-16000-still", "xmp-100000-properties"}) {
        const QStringList arguments = {QStringLiteral("--bomb"), QString::fromLatin1(name)};
        const QString output = BenchChild::run(self, arguments, BenchChild::Expect::Output);
        const QStringList fields = output.trimmed().split(u' ');
        if (fields.size() < 6)
            BenchChild::fail(
                QStringLiteral("the child `%1 --bomb %2`").arg(self, QString::fromLatin1(name)),
                QStringLiteral("it printed \"%1\", not six figures").arg(output.trimmed()));
        const double cpu = fields.at(0).toDouble();
        const double peakMb = (fields.at(1).toDouble() + fields.at(2).toDouble()) / 1024;
        std::printf("  %-24s %.2f s processor, peak %.0f MB (app %.0f + decoder %.0f), %s ms in "
                    "all; meanwhile a tile %s ms, a sheet %s ms; %s; \"%s\"\n",
                    name, cpu, peakMb, fields.at(1).toDouble() / 1024,
                    fields.at(2).toDouble() / 1024, qPrintable(fields.at(3)),
                    qPrintable(fields.at(4)), qPrintable(fields.at(5)),
                    cpu <= 2.0 && peakMb <= 600 ? "within" : "PAST THE BOUND",
                    qPrintable(fields.mid(6).join(u' ')));
    }
}

} // namespace

// One after the other, twice each (--benchmark_repetitions=N for more), so a change of the
// machine's load meets both sides alike.
BENCHMARK(BM_TilesInProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TilesThroughDecodingProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_TilesInProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TilesThroughDecodingProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--bomb") == 0)
        return runBomb(QString::fromLatin1(argv[2]));
    std::printf("sample: %d camera photos of 4032 x 3024 as JPEG, %lld bytes in all, %d tiles "
                "of each run; %d decoding processes\n",
                kPhotos, photos().bytes, kTiles, DecodeWorkers::shared().settings().workers);
    return runWithRatios(
        argc, argv, {{"BM_TilesThroughDecodingProcess", "BM_TilesInProcess", "pictures"}},
        [](const RatioReporter &) { reportBombs(QCoreApplication::applicationFilePath()); });
}
