#include "DecodeBudget.h"
#include "DecodeProtocol.h"
#include "DecodeWorkers.h"
#include "OutsideDecode.h"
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
// (../shared/tools/busy-machine.sh build/bench/bench_RealMedia). Never fails on a figure.
// KORVANE_REAL_MEDIA_DIR keeps the made files between runs (they take a minute to make).
namespace {

struct Row
{
    QString what;
    QString shown;
    std::optional<DecodeBudget::Allowance> allowance;
    std::optional<DecodeBudget::Allowance> spent;
    qint64 wallMs = 0;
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
    row.what = startMs > 0 ? QStringLiteral("%1 from %2 s").arg(file.name).arg(double(startMs) / 1000)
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
        if (session->frameDue(1000000000))
            ++frames;
        (void)session->takeSound(1000000000);
        state = session->state();
        if (session->drained())
            break;
        QThread::msleep(2);
    }
    row.wallMs = clock.elapsed();
    row.allowance = state.allowance;
    row.spent = state.spent;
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
    std::printf("\nseeked into a 6 s 720p clip whose only key frame is its first, frames of 1600:\n");
    if (const QString why = writeSparseKeyFrameClip(sparse, 6); !why.isEmpty()) {
        std::printf("  not made: %s\n", qPrintable(why));
    } else {
        const RealMediaFile clip{QStringLiteral("720p H.264, one key frame"), sparse, true,
                                 QSize(1280, 720), 0};
        for (const qint64 startMs : {2000, 3500, 5000})
            print(playOnce(clip, 1600, startMs));
    }
    return 0;
}
