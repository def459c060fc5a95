#include "BenchChild.h"
#include "RatioReporter.h"
#include "Shell.h"
#include "SQLite.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <sqlite3.h>

// Free pages whose every offset reads as the start of records that run on under the next
// cell: a message table in UTF-16 whose deleted rows' pages were written over with a short
// run of serial types and text, repeated, so that every candidate start tries many header
// ends that read as records. The deleted-record reader over two files of about the same size
// and bytes, one of 512-byte pages and one of 64 KiB pages, each against `cat` of the same
// file: when reading a gap costs in proportion to its size, both read at about the same speed.
namespace {

constexpr qint64 kTargetBytes = 256 * 1024;

quint32 be32At(const QByteArray &bytes, qint64 at)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + at);
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// The file, or an empty path when it could not be made.
QString makeDatabase(const QString &path, int pageSize)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QString();
    }
    const QByteArray setup = QStringLiteral("PRAGMA page_size=%1; PRAGMA encoding='UTF-16le';"
                                            "PRAGMA secure_delete=OFF; PRAGMA journal_mode=OFF;"
                                            "CREATE TABLE message(id INTEGER PRIMARY KEY, guid "
                                            "TEXT, text TEXT, service TEXT, date INTEGER);")
                                 .arg(pageSize)
                                 .toUtf8();
    sqlite3_exec(db, setup.constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO message(guid, text, service, date) VALUES(?1, ?2, "
                           "'iMessage', ?3)", -1, &insert, nullptr);
    for (int i = 0; QFileInfo(path).size() < kTargetBytes && i < 1'000'000; ++i) {
        const QByteArray guid = QStringLiteral("G-%1").arg(i, 6, 10, QChar(u'0')).toUtf8();
        const QByteArray text =
            QStringLiteral("hello there, message number %1 in a few words").arg(i).toUtf8();
        sqlite3_bind_text(insert, 1, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, qint64(i) * 1000);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        if (i % 64 == 63) {
            sqlite3_exec(db, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_exec(db, "DELETE FROM message WHERE id > 5", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    // Every leaf of the free list written over with the repeated run.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return QString();
    QByteArray bytes = file.readAll();
    QByteArray run("\x0f\x01\x06\x00\x21\x21\x11", 7);
    run += QByteArray(reinterpret_cast<const char *>(u"abcdefghij"), 20);
    QByteArray fill;
    while (fill.size() < pageSize)
        fill += run;
    fill.truncate(pageSize);
    const qint64 pages = bytes.size() / pageSize;
    qint64 written = 0;
    for (quint32 trunk = be32At(bytes, 32), seen = 0; trunk != 0 && trunk <= pages && seen < pages;
         ++seen) {
        const qint64 at = qint64(trunk - 1) * pageSize;
        const quint32 leaves = std::min<quint32>(be32At(bytes, at + 4), (pageSize - 8) / 4);
        for (quint32 i = 0; i < leaves; ++i) {
            const quint32 leaf = be32At(bytes, at + 8 + 4 * qint64(i));
            if (leaf >= 2 && leaf <= pages) {
                bytes.replace(qint64(leaf - 1) * pageSize, pageSize, fill);
                ++written;
            }
        }
        trunk = be32At(bytes, at);
    }
    if (written == 0 || !file.seek(0) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

const QString &database(int pageSize)
{
    static QTemporaryDir dir;
    static const QString small =
        makeDatabase(dir.filePath(QStringLiteral("gaps-512.db")), 512);
    static const QString large =
        makeDatabase(dir.filePath(QStringLiteral("gaps-65536.db")), 65536);
    return pageSize == 512 ? small : large;
}

void measureCat(benchmark::State &state, int pageSize)
{
    const QString &path = database(pageSize);
    if (path.isEmpty()) {
        state.SkipWithError("could not make the database");
        return;
    }
    const QString command =
        QStringLiteral("cat ") + shellQuoted(path) + QStringLiteral(" > /dev/null");
    benchmark::DoNotOptimize(BenchChild::shell(command)); // warm the page cache
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchChild::shell(command));
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void measureRecords(benchmark::State &state, int pageSize)
{
    const QString &path = database(pageSize);
    if (path.isEmpty()) {
        state.SkipWithError("could not make the database");
        return;
    }
    qsizetype found = 0;
    const CpuClock cpu;
    for (auto _ : state) {
        found = SQLite::deletedFragments(path).pieces.size();
        benchmark::DoNotOptimize(found);
    }
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
    state.counters["file_KB"] = double(QFileInfo(path).size()) / 1024.0;
    state.counters["pieces"] = double(found);
}

void BM_CatSmallPageGaps(benchmark::State &state)
{
    measureCat(state, 512);
}

void BM_RecordsSmallPageGaps(benchmark::State &state)
{
    measureRecords(state, 512);
}

void BM_CatLargePageGaps(benchmark::State &state)
{
    measureCat(state, 65536);
}

void BM_RecordsLargePageGaps(benchmark::State &state)
{
    measureRecords(state, 65536);
}

} // namespace

BENCHMARK(BM_CatSmallPageGaps)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RecordsSmallPageGaps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CatLargePageGaps)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RecordsLargePageGaps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    return runWithRatios(argc, argv,
                         {{"BM_RecordsSmallPageGaps", "BM_CatSmallPageGaps"},
                          {"BM_RecordsLargePageGaps", "BM_CatLargePageGaps"}});
}
