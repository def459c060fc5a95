#include "BenchChild.h"
#include "DeviceModel.h"
#include "RatioReporter.h"
#include "Shell.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

Q_IMPORT_QML_PLUGIN(KorvanePlugin)

// A plain backup of 300 000 files, as the phone writes one (Manifest.db and a stored file per
// row in 256 two-character folders), opened the way the device screen opens it:
// - opening a chosen backup folder to the domain summary (the file list read once, counted)
//   against reading the same rows and counting them by domain in this process, with the
//   longest time the GUI thread went without handling events while the open ran, and the most
//   processor time it spent within such a stretch (the part that was its own work, not
//   waiting for its turn);
// - the same open with the device screen shown over the model (offscreen, drawn by the
//   software renderer), until every card that reads the backup is on the page and drawn: the
//   same two figures, now with the window's own work;
// - finding the backups on this computer against the search the design runs
//   (find -maxdepth 3 -name Manifest.db), which walks every stored file; backups found per
//   second on both sides.
// Every side states the threads that did the work and its processor time (find's included).
namespace {

constexpr int kFiles = 300'000;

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
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray id = fileIdOf(i).toLatin1();
        // A few large domains and a long tail of app domains, as on a real phone.
        const QByteArray domain = i % 3 == 0 ? QByteArray("CameraRollDomain")
                                  : i % 3 == 1
                                      ? QByteArray("HomeDomain")
                                      : "AppDomain-com.example.app" + QByteArray::number(i % 400);
        const QByteArray path = "Library/Some/Folder/file" + QByteArray::number(i) + ".dat";
        sqlite3_bind_text(insert, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, domain.constData(), int(domain.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        const QByteArray stored =
            QFile::encodeName(folder + u'/' + fileIdOf(i).left(2) + u'/' + fileIdOf(i));
        int fd = ::open(stored.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            QDir().mkpath(folder + u'/' + fileIdOf(i).left(2));
            fd = ::open(stored.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        }
        if (fd >= 0)
            ::close(fd);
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
        f->backup = f->home.path() +
                    QStringLiteral("/Library/Application Support/MobileSync/Backup/00008110-BENCH");
        std::fprintf(stderr, "making a backup of %d files...\n", kFiles);
        if (!makeBackup(f->backup))
            f->backup.clear();
        return f;
    }();
    return *f;
}

// The GUI thread's own processor time, to tell a thread that was busy from one the system
// did not run (on a loaded machine a niced process waits for its turn).
qint64 guiThreadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Stall
{
    double wallMs = 0; // the longest stretch between two ticks of a 1 ms timer
    double busyMs = 0; // the most processor time the GUI thread used within one stretch
};

// Starts the work from the event loop and waits, handling events on the GUI thread, until it
// is done.
template<typename Start, typename Done> Stall measureStall(Start start, Done done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 lastCpu = guiThreadCpuNs();
    Stall stall;
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = guiThreadCpuNs();
        stall.wallMs = std::max(stall.wallMs, double(now - last) / 1e6);
        stall.busyMs = std::max(stall.busyMs, double(cpu - lastCpu) / 1e6);
        last = now;
        lastCpu = cpu;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    ticker.start();
    decltype(start()) future;
    bool started = false;
    QTimer::singleShot(0, [&] {
        future = start();
        started = true;
    });
    while (!started || !done(future))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    tick();
    return stall;
}

template<typename Start> Stall measureStall(Start start)
{
    return measureStall(start, [](const auto &future) { return future.isFinished(); });
}

// Handles events until done() holds (at most a minute).
template<typename Done> bool waitUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    }
    return nullptr;
}

void BM_OpenToSummary(benchmark::State &state)
{
    const Fixture &f = fixture();
    if (f.backup.isEmpty()) {
        state.SkipWithError("could not make the backup");
        return;
    }
    Stall worst;
    double slowest = 0;
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        DeviceModel model;
        QElapsedTimer took;
        took.start();
        const Stall stall = measureStall([&] { return model.openBackupFolder(f.backup); });
        worst.wallMs = std::max(worst.wallMs, stall.wallMs);
        worst.busyMs = std::max(worst.busyMs, stall.busyMs);
        slowest = std::max(slowest, double(took.nsecsElapsed()) / 1e9);
        if (model.domains().isEmpty())
            state.SkipWithError("no domains");
    }
    state.counters["gui_stall_max_ms"] = worst.wallMs;
    state.counters["gui_busy_max_ms"] = worst.busyMs;
    state.counters["open_max_s"] = slowest;
    cpu.report(state, meter.threads());
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_OpenInWindow(benchmark::State &state)
{
    const Fixture &f = fixture();
    if (f.backup.isEmpty()) {
        state.SkipWithError("could not make the backup");
        return;
    }
    Stall worst;
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        state.PauseTiming();
        DeviceModel model;
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(&model)}});
        view.setSource(QUrl(QStringLiteral("qrc:/Korvane/devices/screen/DevicesView.qml")));
        view.resize(1200, 800);
        view.show();
        // The screen's own start (the backup list) ends before the open.
        if (!view.rootObject() ||
            !waitUntil([&] { return !model.existingBackups().isEmpty() && !model.isWorking(); })) {
            state.SkipWithError("the screen did not come up");
            return;
        }
        int frames = 0;
        QObject::connect(&view, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
        state.ResumeTiming();
        // Until every card that reads the backup is on the page (the apps card last) and a
        // frame has been drawn with it.
        int framesAtEnd = -1;
        const Stall stall = measureStall(
            [&] { return model.openBackupFolder(f.backup); },
            [&](const QFuture<void> &future) {
                if (framesAtEnd < 0 && future.isFinished() && !model.artifactStates().isEmpty() &&
                    itemNamed(view.rootObject(), QStringLiteral("appDataRow"))) {
                    framesAtEnd = frames;
                    view.update();
                }
                return framesAtEnd >= 0 && frames > framesAtEnd;
            });
        worst.wallMs = std::max(worst.wallMs, stall.wallMs);
        worst.busyMs = std::max(worst.busyMs, stall.busyMs);
        state.PauseTiming();
        if (model.domains().isEmpty())
            state.SkipWithError("no domains");
        view.setSource({});
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["gui_stall_max_ms"] = worst.wallMs;
    state.counters["gui_busy_max_ms"] = worst.busyMs;
    // The processor time includes the window's set-up between the timed stretches.
    cpu.report(state, meter.threads());
    state.SetItemsProcessed(state.iterations() * kFiles);
}

// The same work as the open's own: every row of the file list read (its id, domain and path,
// as the open reads them) and counted by domain, one thread, in this process.
void BM_ReadFileList(benchmark::State &state)
{
    const Fixture &f = fixture();
    const QByteArray db = QFile::encodeName(f.backup + QStringLiteral("/Manifest.db"));
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        sqlite3 *handle = nullptr;
        sqlite3_stmt *rows = nullptr;
        QHash<QByteArray, qint64> counts;
        qint64 files = 0;
        if (sqlite3_open_v2(db.constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(handle, "SELECT fileID, domain, relativePath FROM Files", -1, &rows,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(rows) == SQLITE_ROW) {
                const QString id =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 0)));
                const QByteArray domain(
                    reinterpret_cast<const char *>(sqlite3_column_text(rows, 1)));
                const QString path =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 2)));
                benchmark::DoNotOptimize(id);
                benchmark::DoNotOptimize(path);
                ++counts[domain];
                ++files;
            }
        }
        sqlite3_finalize(rows);
        sqlite3_close(handle);
        if (files != kFiles)
            state.SkipWithError("not every row was read");
        benchmark::DoNotOptimize(counts);
    }
    cpu.report(state, meter.threads());
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_RefreshBackups(benchmark::State &state)
{
    Stall worst;
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        DeviceModel model;
        const Stall stall = measureStall([&] { return model.refreshBackups(); });
        worst.wallMs = std::max(worst.wallMs, stall.wallMs);
        worst.busyMs = std::max(worst.busyMs, stall.busyMs);
        if (model.existingBackups().size() != 1)
            state.SkipWithError("the backup was not found");
    }
    state.counters["gui_stall_max_ms"] = worst.wallMs;
    state.counters["gui_busy_max_ms"] = worst.busyMs;
    cpu.report(state, meter.threads());
    state.SetItemsProcessed(state.iterations()); // the one backup found
}

void BM_FindManifests(benchmark::State &state)
{
    const Fixture &f = fixture();
    const QString command =
        QStringLiteral("find ") +
        shellQuoted(f.home.path() +
                    QStringLiteral("/Library/Application Support/MobileSync/Backup")) +
        QStringLiteral(" -maxdepth 3 -name Manifest.db 2>/dev/null");
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchChild::shell(command, BenchChild::Expect::Output));
    cpu.report(state, meter.threads());
    state.SetItemsProcessed(state.iterations()); // the one backup found
}

BENCHMARK(BM_OpenToSummary)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_OpenInWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_ReadFileList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_RefreshBackups)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_FindManifests)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

int main(int argc, char **argv)
{
    // The fixture's home, set before anything reads settings or the home folder.
    fixture();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    return runWithRatios(argc, argv,
                         {{"BM_OpenToSummary", "BM_ReadFileList", "files"},
                          {"BM_OpenInWindow", "BM_ReadFileList", "files"},
                          {"BM_RefreshBackups", "BM_FindManifests", "backups"}});
}
