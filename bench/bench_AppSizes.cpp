#include "AppDomains.h"
#include "DeviceModel.h"
#include "RatioReporter.h"
#include "SQLite.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

// The space each app holds in a plain backup whose manifest lists 200 000 files (half of
// them in 397 app domains, every row with its stored file), measured the way the device
// screen measures it: the manifest summed by domain inside SQLite, one status read per app
// file, off the GUI thread. The reference is the plain way of doing the same: the whole
// "Files" table read as text, then one attribute read per app file. Also reported, in a run
// of its own: the longest time the GUI thread went without handling events while the
// measurement ran.
// Files per second are reported as "bytes".
namespace {

constexpr int kRows = 200'000;

struct Fixture
{
    QTemporaryDir home;
    QString backup;
};

QString fileIdOf(int i)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha1).toHex());
}

bool makeBackup(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(folder + QStringLiteral("/Manifest.db")).constData(), &db) !=
        SQLITE_OK)
        return false;
    sqlite3_exec(db,
                 "CREATE TABLE Files (fileID TEXT PRIMARY KEY, domain TEXT, relativePath TEXT, "
                 "flags INTEGER, file BLOB); CREATE INDEX FilesDomainIdx ON Files(domain); BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Files VALUES (?, ?, ?, 1, zeroblob(400))", -1, &insert,
                       nullptr);
    for (int i = 0; i < kRows; ++i) {
        const QString id = fileIdOf(i);
        const QByteArray idBytes = id.toLatin1();
        const QByteArray domain = i % 4 == 0 ? QByteArray("CameraRollDomain")
                                  : i % 4 == 1
                                      ? QByteArray("HomeDomain")
                                      : "AppDomain-com.example.app" + QByteArray::number(i % 397);
        const QByteArray path = "Library/Some/Folder/file" + QByteArray::number(i) + ".dat";
        sqlite3_bind_text(insert, 1, idBytes.constData(), int(idBytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, domain.constData(), int(domain.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        const QString sub = folder + u'/' + id.left(2);
        const QByteArray stored = QFile::encodeName(sub + u'/' + id);
        int fd = ::open(stored.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            QDir().mkpath(sub);
            fd = ::open(stored.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        }
        if (fd >= 0) {
            // Sizes without the bytes: a sparse file stats like a full one.
            if (::ftruncate(fd, off_t(i % 97) * 1024) != 0)
                std::fprintf(stderr, "could not size a stored file\n");
            ::close(fd);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

Fixture &fixture()
{
    static Fixture *f = [] {
        auto *f = new Fixture;
        const QByteArray home = QFile::encodeName(f->home.path());
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", home + "/.config");
        qputenv("XDG_DATA_HOME", home + "/.local/share");
        f->backup = f->home.path() + QStringLiteral("/Backup/00008110-BENCH");
        std::fprintf(stderr, "making a backup of %d files...\n", kRows);
        if (!makeBackup(f->backup))
            f->backup.clear();
        return f;
    }();
    return *f;
}

// Starts the work from the event loop and waits for it on the GUI thread, handling events;
// answers the longest stretch between two ticks of a 1 ms timer, in milliseconds.
template<typename Start> double longestStall(Start start)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    double longest = 0;
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, double(now - last) / 1e6);
        last = now;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();
    QFuture<void> future;
    bool started = false;
    QTimer::singleShot(0, [&] {
        future = start();
        started = true;
    });
    while (!started || !future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    tick();
    return longest;
}

// Waits for the work in an event loop of the GUI thread that sleeps until something happens
// (the timed processEvents would spin and count as the measurement's processor time).
void runToEnd(const QFuture<void> &future)
{
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
}

void BM_MeasureAppSizes(benchmark::State &state)
{
    const Fixture &f = fixture();
    if (f.backup.isEmpty()) {
        state.SkipWithError("could not make the backup");
        return;
    }
    double slowest = 0;
    DeviceModel model;
    model.setBackupPath(f.backup);
    CpuClock cpu;
    for (auto _ : state) {
        QElapsedTimer took;
        took.start();
        runToEnd(model.measureAppSizes());
        slowest = std::max(slowest, double(took.nsecsElapsed()) / 1e9);
        if (model.appBytes().size() != 397)
            state.SkipWithError("not every app was measured");
    }
    state.counters["measure_max_s"] = slowest;
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * kRows);
}

// The sums alone, on this thread, without the model around them.
void BM_SumsAlone(benchmark::State &state)
{
    const Fixture &f = fixture();
    const QString manifest = f.backup + QStringLiteral("/Manifest.db");
    CpuClock cpu;
    for (auto _ : state) {
        if (AppDomains::storedBytesByDomain(manifest, f.backup).size() != 397)
            state.SkipWithError("not every app was measured");
    }
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * kRows);
}

// The same measurement watched by a 1 ms timer on the GUI thread: how long it went without
// handling events.
void BM_GuiWhileMeasuring(benchmark::State &state)
{
    const Fixture &f = fixture();
    double stall = 0;
    DeviceModel model;
    model.setBackupPath(f.backup);
    for (auto _ : state) {
        stall = std::max(stall, longestStall([&] { return model.measureAppSizes(); }));
    }
    state.counters["gui_stall_max_ms"] = stall;
    state.SetBytesProcessed(state.iterations() * kRows);
}

// The same sums from the whole table read as text, one attribute read per app file.
void BM_TableAsText(benchmark::State &state)
{
    const Fixture &f = fixture();
    const QString manifest = f.backup + QStringLiteral("/Manifest.db");
    CpuClock cpu;
    for (auto _ : state) {
        const SQLResult table = SQLite::preview(manifest, QStringLiteral("Files"), 1000000);
        const qsizetype domainColumn = table.columns.indexOf(QStringLiteral("domain"));
        const qsizetype idColumn = table.columns.indexOf(QStringLiteral("fileID"));
        QMap<QString, qint64> totals;
        for (const QStringList &row : table.rows) {
            const QString &domain = row.at(domainColumn);
            if (!AppDomains::isAppDomain(domain))
                continue;
            const QString &id = row.at(idColumn);
            const QFileInfo info(f.backup + u'/' + id.left(2) + u'/' + id);
            if (info.exists())
                totals[domain] += info.size();
        }
        if (totals.size() != 397)
            state.SkipWithError("not every app was measured");
        benchmark::DoNotOptimize(totals);
    }
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_MeasureAppSizes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_TableAsText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SumsAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_GuiWhileMeasuring)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char **argv)
{
    // The fixture's home, set before anything reads settings or the home folder.
    fixture();
    QCoreApplication app(argc, argv);
    return runWithRatios(argc, argv, {{"BM_MeasureAppSizes", "BM_TableAsText"}});
}
