#include "BackupDiscovery.h"
#include "HostilePlist.h"
#include "Plist.h"
#include "RatioReporter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

// A backup whose Info.plist is a few hundred kilobytes naming one 16 KiB text 250,000 times
// (4 GB as expanded; before the bytes bound the list reached 5.9 GB and died), listed the way
// the backup list lists each backup, against listing the same backup with an ordinary
// Info.plist, in the same run: backups listed per second on both sides, each with its
// processor time, and the most memory the process held while the bomb was listed. The bound
// asked for: refused within 2 s of processor time and 600 MB.
namespace {

struct Backups
{
    QTemporaryDir root;
    QString bomb;
    QString plain;
    qint64 bombBytes = 0;
};

// Removed with its folder at exit.
std::unique_ptr<Backups> backups;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A backup folder of its two property lists and an empty file list; false when it can't be
// written.
bool writeBackup(const QString &folder, const QByteArray &info)
{
    const QByteArray manifest = Plist::toBinary(QVariantMap{{"IsEncrypted", false}});
    return QDir().mkpath(folder) && writeFile(folder + QStringLiteral("/Info.plist"), info) &&
           writeFile(folder + QStringLiteral("/Manifest.plist"), manifest) &&
           writeFile(folder + QStringLiteral("/Manifest.db"), {});
}

const Backups &sampleBackups()
{
    if (backups)
        return *backups;
    backups = std::make_unique<Backups>();
    const QByteArray bomb = HostilePlist::sharedBytes(QStringLiteral("Bomb Phone"), 250000, 16384);
    const QByteArray plain = Plist::toBinary(
        QVariantMap{{"Device Name", "Anna's iPhone"},
                    {"Product Name", "iPhone 15 Pro"},
                    {"Product Type", "iPhone16,1"},
                    {"Product Version", "17.4"},
                    {"Last Backup Date", QDateTime(QDate(2025, 12, 1), QTime(12, 0), Qt::UTC)}});
    const QString bombFolder = backups->root.filePath(QStringLiteral("bomb"));
    const QString plainFolder = backups->root.filePath(QStringLiteral("plain"));
    if (writeBackup(bombFolder, bomb) && writeBackup(plainFolder, plain)) {
        backups->bomb = bombFolder;
        backups->plain = plainFolder;
        backups->bombBytes = bomb.size();
    }
    return *backups;
}

// The process's resident high-water mark in megabytes (VmHWM), and setting it back to what is
// resident now, so the next reading is of what came after.
double residentPeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void resetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double bombPeakMegabytes = 0;

void listBackup(benchmark::State &state, const QString &folder, bool refused)
{
    if (folder.isEmpty()) {
        state.SkipWithError("the sample backups could not be written");
        return;
    }
    resetResidentPeak();
    const CpuClock cpu;
    QString subtitle;
    for (auto _ : state) {
        const BackupDiscovery::Found found = BackupDiscovery::read(folder);
        subtitle = found.ref.subtitle();
        benchmark::DoNotOptimize(found);
    }
    if (subtitle.contains(QStringLiteral("can't be read")) != refused) {
        state.SkipWithError(refused ? "the bomb was read" : "the ordinary backup was refused");
        return;
    }
    cpu.report(state, 1);
    state.counters["peak_MB"] = residentPeakMegabytes();
    state.SetItemsProcessed(state.iterations());
    if (refused)
        bombPeakMegabytes = std::max(bombPeakMegabytes, residentPeakMegabytes());
}

void BM_ListBombBackup(benchmark::State &state)
{
    listBackup(state, sampleBackups().bomb, true);
}

void BM_ListPlainBackup(benchmark::State &state)
{
    listBackup(state, sampleBackups().plain, false);
}

} // namespace

BENCHMARK(BM_ListBombBackup)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ListPlainBackup)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

int main(int argc, char **argv)
{
    std::printf("sample: a %lld-byte Info.plist naming one 16 KiB text 250,000 times\n",
                static_cast<long long>(sampleBackups().bombBytes));
    const int status =
        runWithRatios(argc, argv, {{"BM_ListBombBackup", "BM_ListPlainBackup", "backups"}},
                      [](const RatioReporter &reporter) {
                          const RatioReporter::Samples *bomb =
                              reporter.samples("BM_ListBombBackup");
                          if (!bomb)
                              return;
                          std::printf("16 KiB plist bomb: refused in %.4g s of processor time a "
                                      "listing, resident peak %.0f MB while listed (asked: "
                                      "within 2 s and 600 MB)\n",
                                      medianOf(bomb->cpu), bombPeakMegabytes);
                      });
    backups.reset();
    return status;
}
