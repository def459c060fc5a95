#include "RatioReporter.h"
#include "Sha256.h"
#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

// The malware scan's hashing: about 2 GB in files of mixed sizes (many small ones, some of a
// few megabytes, a few large disk-image-sized ones), hashed by Sha256::ofFiles on one thread
// and on every core, against `sha256sum` over the same files in the same run. The page
// cache is warmed first, so both sides measure hashing rather than the disk.
namespace {

struct Sample
{
    QTemporaryDir dir;
    QStringList paths;
    qint64 bytes = 0;
    QString listFile; // the paths, NUL-separated, for xargs -0
};

const Sample &sample()
{
    static Sample *s = [] {
        auto *out = new Sample;
        QRandomGenerator rng(7);
        QByteArray block(8 * 1024 * 1024, Qt::Uninitialized);
        rng.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        const auto add = [&](int count, qint64 minSize, qint64 maxSize) {
            for (int i = 0; i < count; ++i) {
                const qint64 size = minSize + qint64(rng.bounded(quint32(maxSize - minSize + 1)));
                const QString path =
                    out->dir.filePath(QStringLiteral("f%1").arg(out->paths.size()));
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly))
                    continue;
                // Each file starts at its own offset in the block, so no two are equal.
                const qint64 offset = out->paths.size() % 4096;
                for (qint64 left = size; left > 0;) {
                    const qint64 n = std::min<qint64>(left, block.size() - offset);
                    file.write(block.constData() + offset, n);
                    left -= n;
                }
                out->paths << path;
                out->bytes += file.size();
            }
        };
        add(400, 1, 64 * 1024);                       // scripts and small helpers
        add(150, 256 * 1024, 8 * 1024 * 1024);        // app executables
        add(20, 20 * 1024 * 1024, 60 * 1024 * 1024);  // installer packages
        add(5, 150 * 1024 * 1024, 250 * 1024 * 1024); // disk images
        out->listFile = out->dir.filePath(QStringLiteral("list"));
        QFile list(out->listFile);
        if (list.open(QIODevice::WriteOnly))
            list.write(out->paths.join(QChar(0)).toLocal8Bit());
        return out;
    }();
    return *s;
}

void hashAll(benchmark::State &state, int threads)
{
    const Sample &s = sample();
    benchmark::DoNotOptimize(Sha256::ofFiles(s.paths, threads)); // warm the page cache
    for (auto _ : state)
        benchmark::DoNotOptimize(Sha256::ofFiles(s.paths, threads));
    state.SetBytesProcessed(state.iterations() * s.bytes);
}

void BM_Sha256OneThread(benchmark::State &state)
{
    hashAll(state, 1);
}

// One thread per core.
void BM_Sha256Parallel(benchmark::State &state)
{
    hashAll(state, 0);
}

void BM_Sha256sum(benchmark::State &state)
{
    const Sample &s = sample();
    const QString command = QStringLiteral("xargs -0 sha256sum < ") + shellQuoted(s.listFile) +
                            QStringLiteral(" > /dev/null");
    (void)runShell(command);
    for (auto _ : state)
        benchmark::DoNotOptimize(runShell(command));
    state.SetBytesProcessed(state.iterations() * s.bytes);
}

} // namespace

BENCHMARK(BM_Sha256OneThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Sha256Parallel)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    return runWithRatios(
        argc, argv,
        {{"BM_Sha256OneThread", "BM_Sha256sum"}, {"BM_Sha256Parallel", "BM_Sha256sum"}});
}
