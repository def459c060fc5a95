#include "BenchChild.h"
#include "RatioReporter.h"
#include "Sha256.h"
#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// The malware scan's hashing: about 2 GB in files of mixed sizes (many small ones, some of a
// few megabytes, a few large disk-image-sized ones), hashed by Sha256::ofFiles on one thread
// and on every core. The references hash the same files in the same run: `openssl dgst
// -sha256` (the same library with the same processor instructions, one thread: the
// like-for-like pair) and `sha256sum` (coreutils, one thread, without SHA instructions). The
// page cache is warmed first, so every side measures hashing rather than the disk.
namespace {

struct Sample
{
    QTemporaryDir dir;
    QStringList paths;
    qint64 bytes = 0;
    QString listFile; // the paths, NUL-separated, for xargs -0
};

// Removed with its folder (about 2 GB) at exit.
std::unique_ptr<Sample> sample;

const Sample &files()
{
    if (sample)
        return *sample;
    sample = std::make_unique<Sample>();
    Sample *out = sample.get();
    QRandomGenerator rng(7);
    QByteArray block(8 * 1024 * 1024, Qt::Uninitialized);
    rng.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
    const auto add = [&](int count, qint64 minSize, qint64 maxSize) {
        for (int i = 0; i < count; ++i) {
            const qint64 size = minSize + qint64(rng.bounded(quint32(maxSize - minSize + 1)));
            const QString path = out->dir.filePath(QStringLiteral("f%1").arg(out->paths.size()));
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
    std::printf("sample: %lld files, %.2f GB\n", qlonglong(out->paths.size()),
                double(out->bytes) / 1e9);
    return *out;
}

void hashAll(benchmark::State &state, int threads)
{
    const Sample &s = files();
    benchmark::DoNotOptimize(Sha256::ofFiles(s.paths, threads)); // warm the page cache
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(Sha256::ofFiles(s.paths, threads));
    cpu.report(state, threads == 0 ? coreCount() : threads);
    state.SetBytesProcessed(state.iterations() * s.bytes);
}

void BM_Sha256OneThread(benchmark::State &state)
{
    hashAll(state, 1);
}

// One thread per core.
void BM_Sha256AllCores(benchmark::State &state)
{
    hashAll(state, 0);
}

void runTool(benchmark::State &state, const QString &tool)
{
    const Sample &s = files();
    const QString command = QStringLiteral("xargs -0 ") + tool + QStringLiteral(" < ") +
                            shellQuoted(s.listFile) + QStringLiteral(" > /dev/null");
    (void)BenchChild::shell(command); // warms the page cache
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchChild::shell(command));
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * s.bytes);
}

void BM_OpensslDgst(benchmark::State &state)
{
    runTool(state, QStringLiteral("openssl dgst -sha256"));
}

void BM_Sha256sum(benchmark::State &state)
{
    runTool(state, QStringLiteral("sha256sum"));
}

} // namespace

BENCHMARK(BM_Sha256OneThread)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Sha256AllCores)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OpensslDgst)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char **argv)
{
    const int status = runWithRatios(argc, argv,
                                     {{"BM_Sha256OneThread", "BM_OpensslDgst"},
                                      {"BM_Sha256OneThread", "BM_Sha256sum"},
                                      {"BM_Sha256AllCores", "BM_OpensslDgst"}});
    sample.reset();
    return status;
}
