#include "BenchChild.h"
#include "DeletedRecordLayouts.h"
#include "DeviceModel.h"
#include "RatioReporter.h"
#include "Shell.h"
#include "SQLite.h"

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
    const QString command =
        QStringLiteral("cat ") + shellQuoted(databaseFile()) + QStringLiteral(" > /dev/null");
    benchmark::DoNotOptimize(BenchChild::shell(command)); // warm the page cache
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchChild::shell(command));
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * fileBytes());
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
    if (largePageBytes() <= 0) {
        state.SkipWithError("could not make the database");
        return;
    }
    const QString command = QStringLiteral("cat ") + shellQuoted(largePageDatabase().path) +
                            QStringLiteral(" > /dev/null");
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchChild::shell(command));
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * largePageBytes());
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

int main(int argc, char **argv)
{
    printLayoutScores();
    return runWithRatios(argc, argv,
                         {{"BM_DeletedText", "BM_Cat"},
                          {"BM_DeletedRecords", "BM_Cat"},
                          {"BM_DeletedRecordsLargePages", "BM_CatLargePages"}});
}
