#include "BenchChild.h"
#include "CatReference.h"
#include "MessageStores.h"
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
//
// Then free pages full of text after the phone's message store, one file in UTF-8 and its
// twin in UTF-16 (the same pages, the same words): the reader over each against cat of the
// same file, and the UTF-16 one against the UTF-8 one. Text in UTF-16, half its bytes zeros
// (serial types of NULL), reads as a header of tens of types at nearly every place; in UTF-8
// its bytes read as headers whose values would not fit on the page.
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
    sqlite3_prepare_v2(db,
                       "INSERT INTO message(guid, text, service, date) VALUES(?1, ?2, "
                       "'iMessage', ?3)",
                       -1, &insert, nullptr);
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

void putBe32(QByteArray &bytes, qint64 at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

constexpr qint64 kTextPagesBytes = 12 * 1000 * 1000;

// The phone's message store with a few messages, in this encoding, then free pages of text
// written in it up to kTextPagesBytes, on the free list; an empty path when it could not be
// made.
QString makeTextPages(const QString &path, const char *encoding)
{
    constexpr int kPageSize = 4096;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QString();
    }
    const QByteArray setup = "PRAGMA page_size=4096; PRAGMA journal_mode=OFF; PRAGMA encoding='" +
                             QByteArray(encoding) + "';" + MessageStores::phoneSchema() +
                             "INSERT INTO message(guid, text, service) VALUES ('G-1', 'hello', "
                             "'iMessage'), ('G-2', 'see you', 'SMS');";
    const bool made = sqlite3_exec(db, setup.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    QFile file(path);
    if (!made || !file.open(QIODevice::ReadWrite))
        return QString();
    QByteArray bytes = file.readAll();
    if (bytes.size() % kPageSize != 0 || bytes.size() < kPageSize)
        return QString();

    // The same words in both encodings, page after page.
    const QStringList words = {QStringLiteral("meet"),    QStringLiteral("tomorrow"),
                               QStringLiteral("station"), QStringLiteral("dinner"),
                               QStringLiteral("flight"),  QStringLiteral("birthday"),
                               QStringLiteral("doctor"),  QStringLiteral("weekend")};
    const bool utf16 = qstrcmp(encoding, "UTF-16le") == 0;
    QString text;
    for (int i = 0; text.size() < kTextPagesBytes; ++i)
        text += words.at(i % words.size()) + QStringLiteral(" %1 ").arg(i * 7919 % 100000);
    const QByteArray encoded =
        utf16 ? QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)
              : text.toUtf8();

    // Trunks of the free list, each naming the leaves after it.
    const qint64 first = bytes.size() / kPageSize + 1;
    const qint64 added = (kTextPagesBytes + kPageSize - 1) / kPageSize;
    constexpr qint64 kLeavesPerTrunk = (kPageSize - 8) / 4;
    qint64 taken = 0;
    for (qint64 page = first; page < first + added;) {
        const qint64 leaves = std::min(kLeavesPerTrunk, first + added - page - 1);
        QByteArray trunk(kPageSize, '\0');
        const qint64 next = page + 1 + leaves;
        putBe32(trunk, 0, next < first + added ? quint32(next) : 0);
        putBe32(trunk, 4, quint32(leaves));
        for (qint64 i = 0; i < leaves; ++i)
            putBe32(trunk, 8 + 4 * i, quint32(page + 1 + i));
        bytes += trunk;
        for (qint64 i = 0; i < leaves; ++i, taken += kPageSize)
            bytes += encoded.mid(taken, kPageSize).leftJustified(kPageSize, ' ');
        page = next;
    }
    putBe32(bytes, 28, quint32(bytes.size() / kPageSize));
    putBe32(bytes, 32, quint32(first));
    putBe32(bytes, 36, quint32(added));
    if (!file.seek(0) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

const QString &textPages(bool utf16)
{
    static QTemporaryDir dir;
    static const QString utf8File =
        makeTextPages(dir.filePath(QStringLiteral("text-utf8.db")), "UTF-8");
    static const QString utf16File =
        makeTextPages(dir.filePath(QStringLiteral("text-utf16.db")), "UTF-16le");
    return utf16 ? utf16File : utf8File;
}

const QString &database(int pageSize)
{
    static QTemporaryDir dir;
    static const QString small = makeDatabase(dir.filePath(QStringLiteral("gaps-512.db")), 512);
    static const QString large = makeDatabase(dir.filePath(QStringLiteral("gaps-65536.db")), 65536);
    return pageSize == 512 ? small : large;
}

void measureRecords(benchmark::State &state, const QString &path)
{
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
    measureCat(state, database(512));
}

void BM_RecordsSmallPageGaps(benchmark::State &state)
{
    measureRecords(state, database(512));
}

void BM_CatLargePageGaps(benchmark::State &state)
{
    measureCat(state, database(65536));
}

void BM_RecordsLargePageGaps(benchmark::State &state)
{
    measureRecords(state, database(65536));
}

void BM_CatTextPagesUtf8(benchmark::State &state)
{
    measureCat(state, textPages(false));
}

void BM_RecordsTextPagesUtf8(benchmark::State &state)
{
    measureRecords(state, textPages(false));
}

void BM_CatTextPagesUtf16(benchmark::State &state)
{
    measureCat(state, textPages(true));
}

void BM_RecordsTextPagesUtf16(benchmark::State &state)
{
    measureRecords(state, textPages(true));
}

} // namespace

BENCHMARK(BM_CatSmallPageGaps)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RecordsSmallPageGaps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CatLargePageGaps)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RecordsLargePageGaps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CatTextPagesUtf8)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RecordsTextPagesUtf8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CatTextPagesUtf16)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RecordsTextPagesUtf16)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv)
{
    return runWithRatios(argc, argv,
                         {{"BM_RecordsSmallPageGaps", "BM_CatSmallPageGaps"},
                          {"BM_RecordsLargePageGaps", "BM_CatLargePageGaps"},
                          {"BM_RecordsTextPagesUtf8", "BM_CatTextPagesUtf8"},
                          {"BM_RecordsTextPagesUtf16", "BM_CatTextPagesUtf16"},
                          {"BM_RecordsTextPagesUtf16", "BM_RecordsTextPagesUtf8"}});
}
