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

// The duplicate finder over a generated tree of about 20,000 files and 2 GB: many same-size
// groups of different small files, some true duplicates, and large same-size files that
// differ only in their last bytes. Against `fdupes -r` and `jdupes -r` over the same tree in
// the same run, cache warm for all three; it also checks the three found the same sets.
namespace {

struct Tree
{
    QTemporaryDir dir;
    qint64 bytes = 0;
    int files = 0;
};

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
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    tree.bytes += bytes.size();
    ++tree.files;
}

const Tree &tree()
{
    // Destroyed at exit, which removes the 2 GB tree.
    static const std::unique_ptr<Tree> t = [] {
        auto out = std::make_unique<Tree>();
        QRandomGenerator rng(11);
        // 19,000 small files in 300 sizes from 4 to 68 KB; every 20th is a copy of the one
        // before it.
        QByteArray previous;
        for (int i = 0; i < 19000; ++i) {
            const QString name = QStringLiteral("small/d%1/f%2").arg(i % 97).arg(i);
            if (i % 20 == 1 && !previous.isEmpty()) {
                writeFile(*out, name, previous);
                continue;
            }
            const qsizetype size = 4096 + (i % 300) * 220;
            previous = randomBytes(rng, size);
            writeFile(*out, name, previous);
        }
        // 40 large files of 36 MB in ten same-size groups of four: two differ from the others
        // only in their last bytes, the other two are copies of each other.
        for (int group = 0; group < 10; ++group) {
            QByteArray base = randomBytes(rng, 36 * 1000 * 1000 + group);
            for (int k = 0; k < 4; ++k) {
                QByteArray bytes = base;
                if (k == 1 || k == 2)
                    bytes[bytes.size() - 1 - k] = char(bytes[bytes.size() - 1 - k] ^ 0x33);
                writeFile(*out, QStringLiteral("large/g%1/copy%2.img").arg(group).arg(k), bytes);
            }
        }
        std::printf("tree: %d files, %.2f GB\n", out->files, double(out->bytes) / 1e9);
        return out;
    }();
    return *t;
}

// Sets as sorted lists of paths, for comparing the three tools.
using SetList = QSet<QStringList>;

SetList ours()
{
    SetList sets;
    for (const DuplicateSet &set : findDuplicateSets({tree().dir.path()}, 0, {}, {}, 1 << 30)) {
        QStringList paths = set.paths;
        paths.sort();
        sets.insert(paths);
    }
    return sets;
}

SetList parseGroups(const QString &output)
{
    SetList sets;
    QStringList current;
    for (const QString &line : output.split(u'\n')) {
        if (line.isEmpty()) {
            if (current.size() > 1) {
                current.sort();
                sets.insert(current);
            }
            current.clear();
        } else {
            current << line;
        }
    }
    if (current.size() > 1) {
        current.sort();
        sets.insert(current);
    }
    return sets;
}

QString toolCommand(const char *tool)
{
    return QString::fromLatin1(tool) + QStringLiteral(" -r ") + shellQuoted(tree().dir.path()) +
           QStringLiteral(" 2>/dev/null");
}

bool hasTool(const char *tool)
{
    return !runShell(QStringLiteral("command -v ") + QString::fromLatin1(tool)).trimmed().isEmpty();
}

void BM_KorvaneDuplicates(benchmark::State &state)
{
    benchmark::DoNotOptimize(ours()); // warm the page cache
    for (auto _ : state)
        benchmark::DoNotOptimize(ours());
    state.SetBytesProcessed(state.iterations() * tree().bytes);
}

void runTool(benchmark::State &state, const char *tool)
{
    if (!hasTool(tool)) {
        state.SkipWithError("not installed");
        return;
    }
    const QString command = toolCommand(tool);
    (void)runShell(command);
    for (auto _ : state)
        benchmark::DoNotOptimize(runShell(command));
    state.SetBytesProcessed(state.iterations() * tree().bytes);
}

void BM_Fdupes(benchmark::State &state)
{
    runTool(state, "fdupes");
}

void BM_Jdupes(benchmark::State &state)
{
    runTool(state, "jdupes");
}

} // namespace

BENCHMARK(BM_KorvaneDuplicates)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Fdupes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_Jdupes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char **argv)
{
    const int status = runWithRatios(
        argc, argv, {{"BM_KorvaneDuplicates", "BM_Fdupes"}, {"BM_KorvaneDuplicates", "BM_Jdupes"}});
    const SetList mine = ours();
    std::printf("duplicate sets found: %lld\n", qlonglong(mine.size()));
    for (const char *tool : {"fdupes", "jdupes"}) {
        if (!hasTool(tool))
            continue;
        const bool same = parseGroups(runShell(toolCommand(tool))) == mine;
        std::printf("%s found the same sets: %s\n", tool, same ? "yes" : "NO");
    }
    return status;
}
