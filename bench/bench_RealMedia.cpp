#include "BenchChild.h"
#include "DecodeBudget.h"
#include "DecodeProtocol.h"
#include "DecodeWorkers.h"
#include "OutsideDecode.h"
#include "RatioReporter.h"
#include "RealMedia.h"
#include "VideoPlayback.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <optional>
#include <unistd.h>

// What each real camera, phone and screen file costs the decoding process, against what its
// request may take: its still or tile at 160 and at 1600 pixels, and a second of each clip
// played. Each request runs in a process of its own, so the most address space it held is its
// own. Printed as the share of its allowance it used (processor time and memory) and the
// headroom that leaves; the allowances are meant to leave 3x or more on a busy machine
// (../shared/tools/busy-machine.sh build/bench/bench_RealMedia). Seeks far past a key frame
// (4K60 10-bit HEVC, 1080p60) also say how long the first frame took against ffmpeg's own seek
// to it. Never fails on a figure; fails when a seek does not play. KORVANE_REAL_MEDIA_DIR keeps
// the made files between runs (they take a few minutes to make, the 4K clip most).
namespace {

struct Row
{
    QString what;
    QString shown;
    std::optional<DecodeBudget::Allowance> allowance;
    std::optional<DecodeBudget::Allowance> spent;
    qint64 wallMs = 0;
    qint64 firstFrameMs = -1; // from the start to the first frame shown
    bool refused = false;
};

DecodeWorkers::Settings oneProcess()
{
    DecodeWorkers::Settings settings = DecodeWorkers::standardSettings();
    settings.workers = 1;
    return settings;
}

Row decodeOnce(const RealMediaFile &file, int side)
{
    Row row;
    row.what = QStringLiteral("%1 at %2").arg(file.name).arg(side);
    QString why;
    const int fd = OutsideDecode::openRegular(file.path, &why);
    if (fd < 0) {
        row.shown = why;
        return row;
    }
    DecodeProtocol::Request request;
    request.kind = file.video ? DecodeProtocol::Kind::Still : DecodeProtocol::Kind::Picture;
    request.largestSide = side;
    QElapsedTimer clock;
    clock.start();
    DecodeWorkers workers(oneProcess());
    const DecodeWorkers::Outcome outcome = workers.run(request, fd, nullptr);
    row.wallMs = clock.elapsed();
    ::close(fd);
    row.allowance = outcome.allowance;
    row.spent = outcome.spent;
    if (outcome.answer && outcome.answer->type == DecodeProtocol::Answer::Type::Picture)
        row.shown = QStringLiteral("%1 x %2")
                        .arg(outcome.answer->image.width())
                        .arg(outcome.answer->image.height());
    else
        row.shown =
            QStringLiteral("REFUSED: ") + (outcome.answer ? outcome.answer->why : outcome.why);
    return row;
}

Row playOnce(const RealMediaFile &file, int side, qint64 startMs = 0)
{
    Row row;
    row.what = startMs > 0
                   ? QStringLiteral("%1 from %2 s").arg(file.name).arg(double(startMs) / 1000)
                   : QStringLiteral("%1 played at %2").arg(file.name).arg(side);
    QElapsedTimer clock;
    clock.start();
    const std::shared_ptr<VideoPlayback> session =
        VideoPlayback::start(file.path, side, startMs, oneProcess());
    // As fast as it decodes: the clock is always past what came.
    int frames = 0;
    VideoPlayback::State state;
    for (;;) {
        session->setClock(clock.elapsed() + 1000000);
        if (session->frameDue(1000000000)) {
            if (frames == 0)
                row.firstFrameMs = clock.elapsed();
            ++frames;
        }
        (void)session->takeSound(1000000000);
        state = session->state();
        if (session->drained())
            break;
        QThread::msleep(2);
    }
    row.wallMs = clock.elapsed();
    row.allowance = state.allowance;
    row.spent = state.spent;
    row.refused = !state.why.isEmpty() || frames == 0;
    row.shown = state.why.isEmpty() ? QStringLiteral("%1 frames").arg(frames)
                                    : QStringLiteral("REFUSED: ") + state.why;
    return row;
}

void print(const Row &row)
{
    if (!row.allowance || !row.spent) {
        std::printf("  %-58s %-22s (no figures) %lld ms\n", qPrintable(row.what),
                    qPrintable(row.shown), row.wallMs);
        return;
    }
    const double cpuShare =
        double(row.spent->cpuMs) / double(std::max<qint64>(1, row.allowance->cpuMs));
    const double memShare =
        double(row.spent->memoryBytes) / double(std::max<qint64>(1, row.allowance->memoryBytes));
    const double headroom = 1.0 / std::max(cpuShare, memShare);
    std::printf("  %-58s %-14s cpu %6lld/%6lld ms (%.2f)  mem %5lld/%5lld MB (%.2f)  %4.1fx%s  "
                "%lld ms\n",
                qPrintable(row.what), qPrintable(row.shown), row.spent->cpuMs, row.allowance->cpuMs,
                cpuShare, row.spent->memoryBytes >> 20, row.allowance->memoryBytes >> 20, memShare,
                headroom, headroom < 3.0 ? " UNDER 3x" : "", row.wallMs);
}

// The reference for a seek: ffmpeg's own decoders from the same place to the first frame
// there, on as many threads as the decoding process plays with. Its whole run, opening
// included, as ours is counted from the request.
qint64 referenceSeekMs(const QString &path, qint64 startMs)
{
    QElapsedTimer clock;
    clock.start();
    BenchChild::run(QStringLiteral("ffmpeg"),
                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-threads"),
                     QStringLiteral("4"), QStringLiteral("-ss"),
                     QString::number(double(startMs) / 1000, 'f', 3), QStringLiteral("-i"), path,
                     QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                     QStringLiteral("null"), QStringLiteral("-")});
    return clock.elapsed();
}

// A seek played from startMs to the clip's end, and the reference beside it: the time to the
// first frame shown against ffmpeg's, as a ratio (above 1: ours is faster). False when it
// did not play.
bool seekRow(const RealMediaFile &clip, qint64 startMs)
{
    const Row row = playOnce(clip, 1600, startMs);
    print(row);
    if (row.refused)
        return false;
    const qint64 reference = referenceSeekMs(clip.path, startMs);
    std::printf("    first frame after %lld ms; ffmpeg -ss %.1f to its first frame %lld ms: "
                "ratio %.2f\n",
                row.firstFrameMs, double(startMs) / 1000, reference,
                double(reference) / double(std::max<qint64>(1, row.firstFrameMs)));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::optional<QTemporaryDir> made;
    QString folder = qEnvironmentVariable("KORVANE_REAL_MEDIA_DIR");
    if (folder.isEmpty()) {
        made.emplace();
        folder = made->path();
    }
    QStringList missing;
    QElapsedTimer making;
    making.start();
    const QList<RealMediaFile> table = realMediaTable(folder, &missing);
    std::printf("real media: %lld files made in %lld ms; %d processors\n", qint64(table.size()),
                making.elapsed(), QThread::idealThreadCount());
    for (const QString &why : std::as_const(missing))
        std::printf("  not made: %s\n", qPrintable(why));
    std::printf("\nstill or tile: share of the allowance used, and the headroom left\n");
    for (const RealMediaFile &file : table) {
        for (const int side : {160, 1600})
            print(decodeOnce(file, side));
    }
    std::printf("\nplayed whole (%.1f s clips) as fast as decoded, frames of 1600:\n", 1.1);
    for (const RealMediaFile &file : table) {
        if (file.video)
            print(playOnce(file, 1600));
    }
    // Seeks far past the only key frame: the frames decoded on the way count.
    const QString sparse = folder + QStringLiteral("/sparse-key-frames-720p.mp4");
    std::printf(
        "\nseeked into a 6 s 720p clip whose only key frame is its first, frames of 1600:\n");
    if (const QString why = writeSparseKeyFrameClip(sparse, 6); !why.isEmpty()) {
        std::printf("  not made: %s\n", qPrintable(why));
    } else {
        const RealMediaFile clip{QStringLiteral("720p H.264, one key frame"), sparse, true,
                                 QSize(1280, 720), 0};
        for (const qint64 startMs : {2000, 3500, 5000})
            print(playOnce(clip, 1600, startMs));
    }
    // Key frames seconds and minutes apart, at the sizes and rates recorded: a 4K60 10-bit
    // clip and a 1080p60 recording, each with one key frame, seeked into as far past it as
    // their groups of pictures reach (10 s, 5 minutes). Made once into the kept folder (the
    // 4K clip takes the encoder a minute or two); the 5-minute reach is measured by hand.
    std::printf("\nseeked far past the only key frame, played to the end as fast as decoded, "
                "frames of 1600 (load %s):\n",
                qPrintable(QString::fromStdString(loadAverage())));
    bool played = true;
    const struct
    {
        QString name;
        QString file;
        LongGroupClip clip;
        QList<qint64> startsMs;
    } sparseClips[] = {
        {QStringLiteral("4K60 10-bit HEVC, one key frame"),
         QStringLiteral("one-key-4k60-hevc-10bit.mp4"),
         {QSize(3840, 2160), 60, 6, true},
         {2000, 3500, 5000}},
        {QStringLiteral("1080p60 H.264, one key frame"),
         QStringLiteral("one-key-1080p60-h264.mp4"),
         {QSize(1920, 1080), 60, 125, false},
         {120000}},
    };
    for (const auto &sparseClip : sparseClips) {
        const QString path = folder + u'/' + sparseClip.file;
        if (const QString why = writeLongGroupClip(path, sparseClip.clip); !why.isEmpty()) {
            std::printf("  %s not made: %s\n", qPrintable(sparseClip.name), qPrintable(why));
            played = false;
            continue;
        }
        const RealMediaFile clip{sparseClip.name, path, true, sparseClip.clip.size, 0};
        for (const qint64 startMs : sparseClip.startsMs)
            played = seekRow(clip, startMs) && played;
    }
    std::printf("load after: %s\n", qPrintable(QString::fromStdString(loadAverage())));
    // A seek that did not play is a fault, not a figure.
    return played ? 0 : 1;
}
