#include "BenchChild.h"
#include "CatReference.h"
#include "DeletedRecordLayouts.h"
#include "DeviceModel.h"
#include "PeakMemory.h"
#include "RatioReporter.h"
#include "Shell.h"
#include "SQLite.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>

#include <sqlite3.h>
#include <sys/resource.h>

// A database of about 256 MB of message rows, a third deleted one by one (freeblocks and
// gaps) and a large range deleted whole (free pages), against `cat` of the same file: the
// printable texts of its deleted space, and its deleted records. The texts come from a
// vocabulary smaller than the result cap, so recovery has to walk the whole file instead of
// stopping at the cap. Before the timings, the deleted-record traces over the test
// generator's layouts: how many of the deletions still in each file come back, and how many
// traces are no deletion.
//
// Then deleted space that is all distinct text: about 54 MB of free pages whose texts of about
// 7 KB each differ, far past the answer's cap, which stops one walk early while the stretches
// side by side each scan their own. The printable texts in stretches and in one walk, each in
// a run of its own (this program again): its processor time and its peak memory, the
// stretches' peak against the one walk's, and the time against cat of the same file.
namespace {

constexpr qint64 kTargetBytes = 256LL * 1000 * 1000;

QStringList vocabulary()
{
    const QStringList words = {
        QStringLiteral("meet"),     QStringLiteral("tomorrow"), QStringLiteral("lunch"),
        QStringLiteral("call"),     QStringLiteral("photos"),   QStringLiteral("flight"),
        QStringLiteral("invoice"),  QStringLiteral("birthday"), QStringLiteral("password"),
        QStringLiteral("address"),  QStringLiteral("café"),     QStringLiteral("station"),
        QStringLiteral("reminder"), QStringLiteral("weekend"),  QStringLiteral("doctor"),
        QStringLiteral("grüße"),    QStringLiteral("project"),  QStringLiteral("late"),
    };
    QRandomGenerator rng(7);
    QStringList phrases;
    for (int i = 0; i < 3000; ++i) {
        QStringList picked;
        const int count = 8 + int(rng.bounded(20u));
        for (int w = 0; w < count; ++w)
            picked.append(words[int(rng.bounded(quint32(words.size())))]);
        phrases.append(picked.join(u' ') + QStringLiteral(" #%1").arg(i));
    }
    return phrases;
}

void exec(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

QString databaseFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("messages.db"));
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        exec(db, "PRAGMA secure_delete=OFF; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                 "PRAGMA page_size=4096;"
                 "CREATE TABLE message(id INTEGER PRIMARY KEY, a BLOB, body TEXT, b BLOB)");
        // The zero bytes around each text keep record headers out of its run.
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO message(a, body, b) VALUES(x'00', ?1, x'00')", -1,
                           &insert, nullptr);
        const QStringList phrases = vocabulary();
        QList<QByteArray> encoded;
        for (const QString &phrase : phrases)
            encoded.append(phrase.toUtf8());
        QRandomGenerator rng(11);
        exec(db, "BEGIN");
        qint64 written = 0;
        while (written < kTargetBytes) {
            const QByteArray &text = encoded[int(rng.bounded(quint32(encoded.size())))];
            sqlite3_bind_text(insert, 1, text.constData(), int(text.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            written += text.size() + 12;
        }
        exec(db, "COMMIT");
        sqlite3_finalize(insert);
        exec(db, "DELETE FROM message WHERE id % 3 = 0;"
                 "DELETE FROM message WHERE id BETWEEN 200000 AND 700000;");
        sqlite3_close(db);
        return file;
    }();
    return path;
}

qint64 fileBytes()
{
    return QFileInfo(databaseFile()).size();
}

double peakRssMegabytes()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Times one reader of the database's deleted space; read answers how many things it found.
template<typename Read> void measureRecovery(benchmark::State &state, const char *what, Read read)
{
    const QString path = databaseFile();
    const double rssBefore = peakRssMegabytes();
    qsizetype found = 0;
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        found = read(path);
        benchmark::DoNotOptimize(found);
    }
    cpu.report(state, meter.threads());
    state.SetBytesProcessed(state.iterations() * fileBytes());
    state.counters["file_MB"] = double(fileBytes()) / 1e6;
    state.counters[what] = double(found);
    state.counters["peak_rss_MB"] = peakRssMegabytes();
    state.counters["rss_growth_MB"] = peakRssMegabytes() - rssBefore;
}

void BM_DeletedText(benchmark::State &state)
{
    measureRecovery(state, "texts",
                    [](const QString &path) { return SQLite::deletedText(path).size(); });
}

void BM_DeletedRecords(benchmark::State &state)
{
    measureRecovery(state, "pieces", [](const QString &path) {
        return SQLite::deletedFragments(path).pieces.size();
    });
}

void printLayoutScores()
{
    QTemporaryDir dir;
    std::printf("%-75s %7s %7s %9s %6s %5s %4s\n", "deleted-record traces by layout", "deleted",
                "in file", "recovered", "partly", "false", "live");
    qsizetype inFile = 0;
    qsizetype recovered = 0;
    qsizetype falseTraces = 0;
    for (const DeletedRecordLayouts::Layout &layout : DeletedRecordLayouts::layouts()) {
        const DeletedRecordLayouts::Database made = DeletedRecordLayouts::make(layout, dir.path());
        const DeviceModel::GhostReport report = DeviceModel::buildGhostReport(
            std::nullopt, std::nullopt, BackupQueries::Database{made.path, made.log, false});
        const DeletedRecordLayouts::Score score =
            DeletedRecordLayouts::score(made, report.messagesText);
        std::printf("%-75s %7lld %7lld %9lld %6lld %5lld %4lld\n", qPrintable(layout.name),
                    qlonglong(score.deleted), qlonglong(score.recoverable),
                    qlonglong(score.recovered), qlonglong(score.partial),
                    qlonglong(score.falseTraces), qlonglong(score.live));
        inFile += score.recoverable;
        recovered += std::min(score.recovered, score.recoverable);
        falseTraces += score.falseTraces;
    }
    std::printf("recall %.1f%% of %lld deletions still in their files, %lld false traces\n\n",
                inFile > 0 ? 100.0 * double(recovered) / double(inFile) : 100.0, qlonglong(inFile),
                qlonglong(falseTraces));
    std::fflush(stdout);
}

void BM_Cat(benchmark::State &state)
{
    measureCat(state, databaseFile());
}

constexpr qint64 kDistinctBytes = 54LL * 1000 * 1000;

// Free pages of 64 KiB after an empty table, each holding texts of about 7 KB that differ,
// one after another with a zero byte between: the file, or an empty path.
QString makeDistinctText(const QString &path)
{
    constexpr qint64 kPageSize = 65536;
    const qint64 pages = kDistinctBytes / kPageSize + 2;
    QByteArray bytes(pages * kPageSize, '\0');
    bytes.replace(0, 16, "SQLite format 3\0");
    const auto put32 = [&bytes](qint64 at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (24 - 8 * i));
    };
    bytes[16] = 0; // 65536
    bytes[17] = 1;
    bytes[18] = bytes[19] = 1;
    bytes[21] = 64;
    bytes[22] = 32;
    bytes[23] = 32;
    put32(28, quint32(pages));
    put32(32, 2); // the one trunk names every other page
    put32(36, quint32(pages - 1));
    put32(44, 4);
    put32(56, 1); // UTF-8
    bytes[100] = 13;
    put32(kPageSize + 4, quint32(pages - 2));
    for (qint64 leaf = 3; leaf <= pages; ++leaf)
        put32(kPageSize + 8 + 4 * (leaf - 3), quint32(leaf));
    QRandomGenerator rng(17);
    const QStringList words = {QStringLiteral("meet"),     QStringLiteral("tomorrow"),
                               QStringLiteral("station"),  QStringLiteral("invoice"),
                               QStringLiteral("birthday"), QStringLiteral("café")};
    qint64 at = 2 * kPageSize;
    for (int text = 0; at < bytes.size(); ++text) {
        QByteArray run = "distinct text " + QByteArray::number(text);
        while (run.size() < 7000)
            run += ' ' + words.at(int(rng.bounded(quint32(words.size())))).toUtf8() +
                   QByteArray::number(rng.bounded(1000000u));
        run = run.left(std::min<qint64>(run.size(), bytes.size() - at - 1));
        bytes.replace(at, run.size(), run);
        at += run.size() + 1;
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

const QString &distinctTextFile()
{
    static QTemporaryDir dir;
    static const QString path = makeDistinctText(dir.filePath(QStringLiteral("distinct.db")));
    return path;
}

// A run of its own: the printable texts of path in stretches (or in one walk), then its
// processor time, peak memory and number of texts on one line.
int runPeak(const QString &mode, const QString &path)
{
    const CpuClock cpu;
    const qsizetype texts =
        mode == u"walk" ? SQLite::deletedText(path, 0).size() : SQLite::deletedText(path).size();
    std::printf("%.3f %lld %lld\n", cpu.seconds(), qlonglong(ownPeakKb()), qlonglong(texts));
    return 0;
}

void BM_CatDistinctText(benchmark::State &state)
{
    measureCat(state, distinctTextFile());
}

void BM_DeletedTextDistinct(benchmark::State &state)
{
    if (distinctTextFile().isEmpty()) {
        state.SkipWithError("could not make the file");
        return;
    }
    qsizetype found = 0;
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        found = SQLite::deletedText(distinctTextFile()).size();
        benchmark::DoNotOptimize(found);
    }
    cpu.report(state, meter.threads());
    state.SetBytesProcessed(state.iterations() * QFileInfo(distinctTextFile()).size());
    state.counters["texts"] = double(found);
}

// The peaks of the stretches and of one walk over the distinct text, each in a run of its own.
void reportDistinctPeaks()
{
    if (distinctTextFile().isEmpty())
        BenchChild::fail(QStringLiteral("the distinct-text file"), QStringLiteral("not made"));
    const QString self = QCoreApplication::applicationFilePath();
    double peakMb[2] = {};
    for (const int walk : {0, 1}) {
        const QString mode = walk ? QStringLiteral("walk") : QStringLiteral("stretches");
        const QString output = BenchChild::run(
            self, {QStringLiteral("--peak"), mode, distinctTextFile()}, BenchChild::Expect::Output);
        const QStringList fields = output.trimmed().split(u' ');
        if (fields.size() != 3 || fields.at(1).toLongLong() <= 0)
            BenchChild::fail(QStringLiteral("the child `%1 --peak %2`").arg(self, mode),
                             QStringLiteral("it printed \"%1\"").arg(output.trimmed()));
        peakMb[walk] = fields.at(1).toDouble() / 1024;
        std::printf("distinct text, %.1f MB, %s: %s s of processor time, peak %.0f MB, %s texts\n",
                    double(QFileInfo(distinctTextFile()).size()) / 1e6, qPrintable(mode),
                    qPrintable(fields.at(0)), peakMb[walk], qPrintable(fields.at(2)));
    }
    std::printf("distinct text: the stretches' peak is %.2fx the one walk's\n",
                peakMb[0] / peakMb[1]);
}

// A database of 64 KiB pages in UTF-16 whose pages in use keep large gaps of older cells
// (runs of rows deleted, long rows on overflow pages, rows rewritten, auto_vacuum
// incremental; the test generator's largest draw, about 13 MB): where no cell reads whole,
// every place of a gap is tried as the start of records that run on under the next cell. Its
// deleted records against reading the same file with `cat`.
const DeletedRecordLayouts::Database &largePageDatabase()
{
    static QTemporaryDir dir;
    static const DeletedRecordLayouts::Database made = [] {
        const QList<DeletedRecordLayouts::Layout> layouts = DeletedRecordLayouts::recordLayouts();
        const auto large = std::find_if(
            layouts.cbegin(), layouts.cend(), [](const DeletedRecordLayouts::Layout &layout) {
                return layout.pageSize == 65536 &&
                       layout.encoding == DeletedRecordLayouts::Encoding::Utf16le &&
                       !layout.seed.isEmpty();
            });
        return large == layouts.cend() ? DeletedRecordLayouts::Database()
                                       : DeletedRecordLayouts::make(*large, dir.path());
    }();
    return made;
}

qint64 largePageBytes()
{
    return QFileInfo(largePageDatabase().path).size();
}

void BM_CatLargePages(benchmark::State &state)
{
    measureCat(state, largePageDatabase().path);
}

void BM_DeletedRecordsLargePages(benchmark::State &state)
{
    if (largePageBytes() <= 0) {
        state.SkipWithError("could not make the database");
        return;
    }
    qsizetype found = 0;
    const CpuClock cpu;
    for (auto _ : state) {
        found = SQLite::deletedFragments(largePageDatabase().path).pieces.size();
        benchmark::DoNotOptimize(found);
    }
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * largePageBytes());
    state.counters["file_MB"] = double(largePageBytes()) / 1e6;
    state.counters["pieces"] = double(found);
}

} // namespace

BENCHMARK(BM_CatLargePages)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DeletedRecordsLargePages)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DeletedText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DeletedRecords)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CatDistinctText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DeletedTextDistinct)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--peak") == 0)
        return runPeak(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    printLayoutScores();
    return runWithRatios(argc, argv,
                         {{"BM_DeletedText", "BM_Cat"},
                          {"BM_DeletedRecords", "BM_Cat"},
                          {"BM_DeletedRecordsLargePages", "BM_CatLargePages"},
                          {"BM_DeletedTextDistinct", "BM_CatDistinctText"}},
                         [](const RatioReporter &) { reportDistinctPeaks(); });
}
