#include "BackupCrypto.h"
#include "BackupMediaScan.h"
#include "RatioReporter.h"
#include "SyntheticBackup.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// The deep scan of every app over a generated encrypted backup of 20 000 files in 40 app
// domains, natively decrypted (manifest and keybag already open, as after the password was
// given): files whose extension decides their kind are never touched, the rest have only
// their first 64 bytes decrypted, in memory. The reference, in the same run, decrypts every
// one of those stored files whole, as a scan that opened each file would.
// Files per second are reported as items; the bytes decrypted per file are printed.
namespace {

constexpr int kFiles = 20'000;
constexpr int kDomains = 40;

QByteArray scanBenchContent(int i)
{
    // A few kilobytes each, as small media and data files of apps are.
    QByteArray body(2048 + (i % 7) * 512, char('a' + i % 26));
    switch (i % 10) {
    case 0:
    case 1:
    case 2: // named pictures
    case 3: // named videos
    case 4: // named property lists and databases
        return body;
    case 5:
    case 6: // a picture without a name that says so
        return QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01", 12) + body;
    case 7: // a video without one
        return QByteArray("\0\0\0\x18"
                          "ftypisom\0\0\0\0",
                          16) +
               body;
    default: // data that is nothing
        return body;
    }
}

QString scanBenchPath(int i)
{
    static const char *const named[] = {".jpg", ".png", ".heic", ".mp4", ".plist"};
    const QString base = QStringLiteral("Documents/f%1").arg(i);
    return i % 10 < 5 ? base + QLatin1String(named[i % 10]) : base;
}

struct ScanBenchFixture
{
    QTemporaryDir dir;
    QString folder;
    BackupSources sources;
    QStringList domains;
};

std::unique_ptr<ScanBenchFixture> fixture;

ScanBenchFixture &scanFixture()
{
    if (fixture)
        return *fixture;
    fixture = std::make_unique<ScanBenchFixture>();
    fixture->folder = fixture->dir.path() + QStringLiteral("/backup");
    SyntheticBackup backup(QStringLiteral("bench"));
    for (int d = 0; d < kDomains; ++d)
        fixture->domains << QStringLiteral("AppDomain-com.example.app%1").arg(d);
    for (int i = 0; i < kFiles; ++i)
        backup.addFile({fixture->domains.at(i % kDomains), scanBenchPath(i), scanBenchContent(i)});
    if (!backup.write(fixture->folder))
        qFatal("could not write the backup");
    const auto opened = BackupCrypto::openEncryptedBackup(fixture->folder, QStringLiteral("bench"));
    if (!opened)
        qFatal("could not open the backup");
    fixture->sources.nativeManifestDB = opened->manifestDB;
    fixture->sources.nativeFolder = fixture->folder;
    fixture->sources.keybag = opened->keybag;
    return *fixture;
}

void BM_DeepScanAllApps(benchmark::State &state)
{
    ScanBenchFixture &f = scanFixture();
    CpuClock cpu;
    BackupMediaScan::Scan last;
    for (auto _ : state) {
        last = BackupMediaScan::scanAllApps(f.sources, f.domains);
        benchmark::DoNotOptimize(last.photos.size());
    }
    cpu.report(state, 1);
    state.SetItemsProcessed(state.iterations() * kFiles);
    state.counters["photos"] = double(last.photos.size());
    state.counters["heads"] = double(last.headsDecrypted);
    state.counters["dec_B_per_file"] = double(last.bytesDecrypted) / kFiles;
    std::printf("deep scan: %d files, %lld photos, %d heads decrypted, %lld bytes decrypted "
                "(%.1f per file, %.1f per decrypted head)\n",
                kFiles, qlonglong(last.photos.size()), last.headsDecrypted,
                qlonglong(last.bytesDecrypted), double(last.bytesDecrypted) / kFiles,
                last.headsDecrypted ? double(last.bytesDecrypted) / last.headsDecrypted : 0.0);
}

void BM_DecryptEveryFileWhole(benchmark::State &state)
{
    ScanBenchFixture &f = scanFixture();
    CpuClock cpu;
    qint64 bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const QString &domain : f.domains) {
            for (const auto &row :
                 BackupCrypto::listFiles(*f.sources.nativeManifestDB, domain, 100'000)) {
                const auto info = BackupCrypto::fileInfo(row.blob);
                const QString stored = f.folder + u'/' + row.fileID.left(2) + u'/' + row.fileID;
                if (const auto plain =
                        info ? BackupCrypto::decryptFile(stored, *info, *f.sources.keybag, 1)
                             : std::nullopt)
                    bytes += plain->size();
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    cpu.report(state, 1);
    state.SetItemsProcessed(state.iterations() * kFiles);
    std::printf("whole decryption: %lld bytes (%.1f per file)\n", qlonglong(bytes),
                double(bytes) / kFiles);
}

} // namespace

BENCHMARK(BM_DeepScanAllApps)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecryptEveryFileWhole)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int status =
        runWithRatios(argc, argv, {{"BM_DeepScanAllApps", "BM_DecryptEveryFileWhole"}});
    if (fixture)
        BackupCrypto::removeDecryptedCopy(fixture->sources.nativeManifestDB.value_or(QString()));
    fixture.reset();
    return status;
}
