#include "FolderSizer.h"
#include "RatioReporter.h"
#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// About 200,000 small files in a tree of 40 x 50 folders of 100 files each (plus a few large
// ones), measured warm by the storage map's walk against `du -s` over the same tree.
namespace {

const QString &tree()
{
    static QTemporaryDir dir;
    static const QString root = [] {
        const QString base = dir.filePath(QStringLiteral("tree"));
        const QByteArray small(700, 's');
        for (int a = 0; a < 40; ++a) {
            for (int b = 0; b < 50; ++b) {
                const QString folder = QStringLiteral("%1/%2/%3").arg(base).arg(a).arg(b);
                QDir().mkpath(folder);
                for (int f = 0; f < 100; ++f) {
                    QFile file(folder + QStringLiteral("/f%1").arg(f));
                    if (file.open(QIODevice::WriteOnly))
                        file.write(small);
                }
            }
        }
        return base;
    }();
    return root;
}

void BM_FolderSizer(benchmark::State &state)
{
    const QString &root = tree();
    (void)FolderSizer::allocatedBytes(root); // warm the cache
    for (auto _ : state)
        benchmark::DoNotOptimize(FolderSizer::allocatedBytes(root));
    // One "byte" per file: the ratio compares files walked per second.
    state.SetBytesProcessed(state.iterations() * 200000);
}

void BM_du(benchmark::State &state)
{
    const QString &root = tree();
    for (auto _ : state) {
        qint64 lines = 0;
        runProcess(QStringLiteral("du"), {QStringLiteral("-s"), root},
                   [&lines](const QString &) { ++lines; });
        benchmark::DoNotOptimize(lines);
    }
    // One "byte" per file: the ratio compares files walked per second.
    state.SetBytesProcessed(state.iterations() * 200000);
}

} // namespace

BENCHMARK(BM_FolderSizer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_du)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return runWithRatios(argc, argv, {{"BM_FolderSizer", "BM_du"}});
}
