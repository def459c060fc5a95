#include "BenchChild.h"
#include "FolderSizer.h"
#include "RatioReporter.h"
#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// About 200,000 small files in a tree of 40 x 50 folders of 100 files each, measured warm by
// the storage map's walk, on one thread and on every core, against `du -sk` (one thread) over
// the same tree in the same run. The rate is in entries (files and folders) per second; the
// one-thread pair compares process CPU time as well.
namespace {

constexpr int kFiles = 40 * 50 * 100;
constexpr int kEntries = kFiles + 40 * 50 + 40; // files and folders below the root

struct Tree
{
    QTemporaryDir dir;
    QString root;
};

// Removed with its folder at exit.
std::unique_ptr<Tree> built;

const QString &tree()
{
    if (built)
        return built->root;
    built = std::make_unique<Tree>();
    built->root = built->dir.filePath(QStringLiteral("tree"));
    const QByteArray small(700, 's');
    for (int a = 0; a < 40; ++a) {
        for (int b = 0; b < 50; ++b) {
            const QString folder = QStringLiteral("%1/%2/%3").arg(built->root).arg(a).arg(b);
            QDir().mkpath(folder);
            for (int f = 0; f < 100; ++f) {
                QFile file(folder + QStringLiteral("/f%1").arg(f));
                if (file.open(QIODevice::WriteOnly))
                    file.write(small);
            }
        }
    }
    return built->root;
}

void measure(benchmark::State &state, int threads)
{
    const QString &root = tree();
    (void)FolderSizer::allocatedBytes(root, nullptr, threads); // warm the cache
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(FolderSizer::allocatedBytes(root, nullptr, threads));
    cpu.report(state, threads == 0 ? coreCount() : threads);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_FolderSizerOneThread(benchmark::State &state)
{
    measure(state, 1);
}

void BM_FolderSizerAllCores(benchmark::State &state)
{
    measure(state, 0);
}

void BM_du(benchmark::State &state)
{
    const QString &root = tree();
    const auto run = [&root] {
        return BenchChild::run(QStringLiteral("du"), {QStringLiteral("-sk"), root},
                               BenchChild::Expect::Output)
            .size();
    };
    (void)run();
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(run());
    cpu.report(state, 1);
    state.SetItemsProcessed(state.iterations() * kEntries);
}

} // namespace

BENCHMARK(BM_FolderSizerOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FolderSizerAllCores)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_du)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

int main(int argc, char **argv)
{
    const int status = runWithRatios(
        argc, argv, {{"BM_FolderSizerOneThread", "BM_du"}, {"BM_FolderSizerAllCores", "BM_du"}});
    built.reset();
    return status;
}
