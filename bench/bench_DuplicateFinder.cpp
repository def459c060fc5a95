#include "BenchChild.h"
#include "DuplicateFinder.h"
#include "RatioReporter.h"
#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// The duplicate finder over a generated tree of 210,000 files: 200,000 small ones in 500
// sizes, where most files of one size differ and one in 40 is a copy of another, and 10,000
// files of 64 KiB that share their first and last 4 KiB (so only reading them whole tells
// them apart), one in 50 a copy. Against `jdupes -r` and `fdupes -r` over the same tree in the
// same run, cache warm for all; ours on one thread (the like-for-like pair: both tools use
// one) and on every core. It also checks that all of them found the same sets.
namespace {

struct Tree
{
    QTemporaryDir dir;
    qint64 bytes = 0;
    int files = 0;
};

// Removed with its folder (about 2 GB) at exit.
std::unique_ptr<Tree> built;

QByteArray randomBytes(QRandomGenerator &rng, qsizetype size)
{
    QByteArray bytes(size + 3, Qt::Uninitialized);
    rng.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    bytes.truncate(size);
    return bytes;
}

void writeFile(Tree &tree, const QString &relative, const QByteArray &bytes)
{
    const QString path = tree.dir.filePath(relative);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    tree.bytes += bytes.size();
    ++tree.files;
}

const Tree &tree()
{
    if (built)
        return *built;
    built = std::make_unique<Tree>();
    Tree &out = *built;
    QRandomGenerator rng(11);
    for (int d = 0; d < 200; ++d)
        QDir().mkpath(out.dir.filePath(QStringLiteral("small/d%1").arg(d)));
    QDir().mkpath(out.dir.filePath(QStringLiteral("shared")));
    QByteArray previous;
    for (int i = 0; i < 200000; ++i) {
        const QString name = QStringLiteral("small/d%1/f%2").arg(i % 200).arg(i);
        // Every 40th file copies the one 500 before it: the same size, the same bytes.
        if (i % 40 == 39 && i >= 500) {
            QFile source(out.dir.filePath(
                QStringLiteral("small/d%1/f%2").arg((i - 500) % 200).arg(i - 500)));
            if (source.open(QIODevice::ReadOnly))
                writeFile(out, name, source.readAll());
            continue;
        }
        const qsizetype size = 512 + (i % 500) * 24;
        writeFile(out, name, randomBytes(rng, size));
    }
    const QByteArray head = randomBytes(rng, 4096);
    const QByteArray tail = randomBytes(rng, 4096);
    for (int i = 0; i < 10000; ++i) {
        const QString name = QStringLiteral("shared/s%1").arg(i);
        if (i % 50 == 49) {
            QFile source(out.dir.filePath(QStringLiteral("shared/s%1").arg(i - 1)));
            if (source.open(QIODevice::ReadOnly))
                writeFile(out, name, source.readAll());
            continue;
        }
        writeFile(out, name, head + randomBytes(rng, 64 * 1024 - 8192) + tail);
    }
    std::printf("tree: %d files, %.2f GB\n", out.files, double(out.bytes) / 1e9);
    return out;
}

// Sets as sorted lists of paths, for comparing the tools.
using SetList = QSet<QStringList>;

SetList ours(int threads)
{
    SetList sets;
    for (const DuplicateSet &set :
         findDuplicateSets({tree().dir.path()}, 0, {}, {}, 1 << 30, threads)) {
        QStringList paths;
        for (const QByteArray &path : set.paths)
            paths << QFile::decodeName(path);
        paths.sort();
        sets.insert(paths);
    }
    return sets;
}

SetList parseGroups(const QString &output)
{
    SetList sets;
    QStringList current;
    const auto close = [&] {
        if (current.size() > 1) {
            current.sort();
            sets.insert(current);
        }
        current.clear();
    };
    for (const QString &line : output.split(u'\n')) {
        if (line.isEmpty())
            close();
        else
            current << line;
    }
    close();
    return sets;
}

QString toolCommand(const char *tool)
{
    return QString::fromLatin1(tool) + QStringLiteral(" -r ") + shellQuoted(tree().dir.path()) +
           QStringLiteral(" 2>/dev/null");
}

void runOurs(benchmark::State &state, int threads)
{
    benchmark::DoNotOptimize(ours(threads)); // warm the page cache
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(ours(threads));
    cpu.report(state, threads == 0 ? coreCount() : threads);
    state.SetBytesProcessed(state.iterations() * tree().bytes);
}

void BM_DuplicatesOneThread(benchmark::State &state)
{
    runOurs(state, 1);
}

void BM_DuplicatesAllCores(benchmark::State &state)
{
    runOurs(state, 0);
}

void runTool(benchmark::State &state, const char *tool)
{
    const QString command = toolCommand(tool);
    (void)BenchChild::shell(command, BenchChild::Expect::Output);
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchChild::shell(command, BenchChild::Expect::Output));
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * tree().bytes);
}

void BM_Jdupes(benchmark::State &state)
{
    runTool(state, "jdupes");
}

void BM_Fdupes(benchmark::State &state)
{
    runTool(state, "fdupes");
}

} // namespace

BENCHMARK(BM_DuplicatesOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DuplicatesAllCores)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Jdupes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Fdupes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    const int status = runWithRatios(argc, argv,
                                     {{"BM_DuplicatesOneThread", "BM_Jdupes"},
                                      {"BM_DuplicatesAllCores", "BM_Jdupes"},
                                      {"BM_DuplicatesOneThread", "BM_Fdupes"}});
    const SetList mine = ours(0);
    std::printf("duplicate sets found: %lld\n", qlonglong(mine.size()));
    std::printf("one thread found the same sets as every core: %s\n",
                ours(1) == mine ? "yes" : "NO");
    for (const char *tool : {"jdupes", "fdupes"}) {
        const bool same =
            parseGroups(BenchChild::shell(toolCommand(tool), BenchChild::Expect::Output)) == mine;
        std::printf("%s found the same sets: %s\n", tool, same ? "yes" : "NO");
    }
    built.reset();
    return status;
}
