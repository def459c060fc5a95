#include "BackupCrypto.h"
#include "BenchChild.h"
#include "DecryptionStretches.h"
#include "Plist.h"
#include "RatioReporter.h"
#include "SyntheticBackup.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <openssl/evp.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// Backup decryption against bare OpenSSL in the same run:
// - a 512 MB stored file decrypted through decryptFile into memory (key unwrap, file read,
//   allocation, AES-256-CBC, cut to size), on one thread and as the app calls it (on as many
//   threads as the cores the process may run on: pin the bench to give it fewer), against
//   OpenSSL's AES-256-CBC alone on one thread over the same bytes, already in memory, into a
//   buffer it reuses. Each side's line says how many threads really ran. Beside them, not
//   paired, the kernel's share alone (the file read into fresh memory, which the kernel must
//   zero first) on one thread and on as many as decryptFile: it is the floor under ours. On
//   one thread that share alone takes longer than the bare cipher, so that pair stays far
//   below 1; on several, the zeroing and the copy are bounded by the memory's bandwidth and
//   by the cores the machine leaves free;
// - the same file decrypted file to file through decryptFileTo (as a copy for another app is
//   made: a new file opened link-free, written piece by piece, cut to size) against the
//   openssl tool reading the same file and writing a new file in the same folder, both on one
//   thread; each output is removed, untimed, before the next run, so both sides write a file
//   that did not exist. Each side prints its threads and its process CPU time beside the wall
//   clock;
//   the file-to-file row also gives the peak resident memory its runs added, as a share of
//   the file's size (a ratio, not a time);
// - the opening of an encrypted backup whose file list (Manifest.db) is a real database of
//   256 MiB, made at run time: the keybag unlocked, the list decrypted into the private folder
//   and checked as a database. Its row gives the peak resident memory the opening added, as a
//   share of the list's size (the list decrypted into memory first would read above 1);
// - one unlock of a keybag with the round counts real backups use (10 000 000 HMAC-SHA256,
//   then 10 000 HMAC-SHA1) against the two bare PKCS5_PBKDF2_HMAC calls.
namespace {

using namespace BackupCrypto;

constexpr qsizetype kFileBytes = qsizetype(512) * 1024 * 1024;
constexpr quint32 kDpic = 10'000'000;
constexpr quint32 kIter = 10'000;

QByteArray randomBytes(qsizetype count, quint32 seed)
{
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    rng.fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
}

QByteArray wrapKey(const QByteArray &kek, const QByteArray &key)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    EVP_CIPHER_CTX_set_flags(ctx.get(), EVP_CIPHER_CTX_FLAG_WRAP_ALLOW);
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_wrap(), nullptr,
                       reinterpret_cast<const unsigned char *>(kek.constData()), nullptr);
    QByteArray out(key.size() + 8, '\0');
    int written = 0;
    EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                      reinterpret_cast<const unsigned char *>(key.constData()), int(key.size()));
    return out;
}

QByteArray tlv(const char tag[4], const QByteArray &value)
{
    QByteArray bytes(tag, 4);
    const quint32 n = quint32(value.size());
    bytes += char(n >> 24);
    bytes += char(n >> 16);
    bytes += char(n >> 8);
    bytes += char(n);
    return bytes + value;
}

QByteArray be(quint32 n)
{
    const char bytes[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return QByteArray(bytes, 4);
}

struct Stored
{
    QTemporaryDir dir; // removed at exit, with the 512 MB file
    QString path;
    QByteArray ciphertext; // the same bytes, in memory, for the reference
    QByteArray classKey = randomBytes(32, 1);
    QByteArray fileKey = randomBytes(32, 2);
    Keybag keybag;
    FileInfo info;
};

std::unique_ptr<Stored> sample;

const Stored &stored()
{
    if (!sample) {
        sample = std::make_unique<Stored>();
        Stored *s = sample.get();
        s->ciphertext = randomBytes(kFileBytes, 3); // any bytes are valid CBC ciphertext
        s->path = s->dir.filePath(QStringLiteral("stored"));
        QFile file(s->path);
        if (file.open(QIODevice::WriteOnly))
            file.write(s->ciphertext);
        file.close();
        ClassKey classKey{3, 2, {}, s->classKey};
        s->keybag.classKeys.insert(3, classKey);
        s->info = FileInfo{3, wrapKey(s->classKey, s->fileKey), kFileBytes - 5, 0, 0};
    }
    return *sample;
}

void decrypt(benchmark::State &state, int threads)
{
    const Stored &s = stored();
    benchmark::DoNotOptimize(decryptFile(s.path, s.info, s.keybag)); // warm the page cache
    const CpuClock cpu;
    const ThreadMeter meter;
    for (auto _ : state) {
        auto plain = decryptFile(s.path, s.info, s.keybag, threads);
        if (!plain)
            state.SkipWithError("decryption failed");
        benchmark::DoNotOptimize(plain);
    }
    cpu.report(state, meter.threads());
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_DecryptFileOneThread(benchmark::State &state)
{
    decrypt(state, 1);
}

void BM_DecryptFileAllCores(benchmark::State &state)
{
    decrypt(state, 0);
}

void BM_OpenSslCbc(benchmark::State &state)
{
    const Stored &s = stored();
    static const unsigned char zeroIv[16] = {};
    // The output is allocated and touched once: this side is the cipher alone.
    QByteArray out(kFileBytes, '\0');
    const CpuClock cpu;
    for (auto _ : state) {
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(s.fileKey.constData()), zeroIv);
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
        int written = 0;
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(s.ciphertext.constData()),
                          int(s.ciphertext.size()));
        benchmark::DoNotOptimize(out.data());
    }
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// Removes an output of the run before, untimed: unlinking 512 MB of page cache is no part of
// either side's work.
void removeUntimed(benchmark::State &state, const QString &path)
{
    state.PauseTiming();
    QFile::remove(path);
    state.ResumeTiming();
}

// Times once(), which writes a new file at outPath from the stored file open as in, and says
// whether it did: once untimed to warm the page cache, then each run's output removed
// untimed.
void timeFileToFile(benchmark::State &state, const QString &outPath, int in,
                    const std::function<bool()> &once, const char *failure)
{
    QFile::remove(outPath);
    (void)once();
    const CpuClock cpu;
    for (auto _ : state) {
        removeUntimed(state, outPath);
        if (!once())
            state.SkipWithError(failure);
    }
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * kFileBytes);
    ::close(in);
    QFile::remove(outPath);
}

// A figure of this process's /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when unread.
qint64 residentBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Starts a new peak of resident memory (VmHWM) from what is resident now; false when the
// kernel won't.
bool resetResidentPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The encrypted backup whose file list is a database of kFileListBytes.
constexpr qint64 kFileListBytes = qint64(256) << 20;
const QString kFileListPassword = QStringLiteral("bench password");

struct FileListBackup
{
    QTemporaryDir dir;
    QString folder;
    QString problem; // empty when it was made
};

std::unique_ptr<FileListBackup> fileListSample;

// A synthetic backup's own file list grown by a table of blobs to kFileListBytes with sqlite,
// then encrypted piece by piece under the backup's manifest key in place of its list.
const FileListBackup &fileListBackup()
{
    if (fileListSample)
        return *fileListSample;
    fileListSample = std::make_unique<FileListBackup>();
    FileListBackup &b = *fileListSample;
    b.folder = b.dir.filePath(QStringLiteral("backup"));
    SyntheticBackup backup(kFileListPassword);
    backup.addFile({"HomeDomain", "Library/SMS/sms.db", "messages"});
    if (!backup.write(b.folder)) {
        b.problem = QStringLiteral("the backup was not written");
        return b;
    }
    const auto small = openEncryptedBackup(b.folder, kFileListPassword);
    if (!small) {
        b.problem = QStringLiteral("the backup did not open");
        return b;
    }
    const QString plainPath = b.dir.filePath(QStringLiteral("list.db"));
    QFile::copy(small->manifestDB, plainPath);
    removeDecryptedCopy(small->manifestDB);
    sqlite3 *db = nullptr;
    bool grown = sqlite3_open(QFile::encodeName(plainPath).constData(), &db) == SQLITE_OK;
    const QByteArray grow = QByteArrayLiteral("CREATE TABLE Pad(b BLOB);"
                                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                              "SELECT i + 1 FROM n WHERE i < ") +
                            QByteArray::number(kFileListBytes >> 20) +
                            QByteArrayLiteral(") INSERT INTO Pad SELECT randomblob(1048576) "
                                              "FROM n;");
    grown = grown && sqlite3_exec(db, grow.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    const auto plist = Plist::parse([&] {
        QFile f(b.folder + QStringLiteral("/Manifest.plist"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    const QByteArray wrapped =
        plist ? plist->toMap().value(QStringLiteral("ManifestKey")).toByteArray() : QByteArray();
    const auto key = wrapped.size() >= 44
                         ? aesUnwrap(backup.classKey(backup.manifestClass), wrapped.sliced(4, 40))
                         : std::nullopt;
    QFile in(plainPath);
    QFile out(b.folder + QStringLiteral("/Manifest.db"));
    if (!grown || !key || in.size() % 16 != 0 || !in.open(QIODevice::ReadOnly) ||
        !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        b.problem = QStringLiteral("the file list was not made");
        return b;
    }
    static const unsigned char zeroIv[16] = {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                       reinterpret_cast<const unsigned char *>(key->constData()), zeroIv);
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (qint64 got; (got = in.read(piece.data(), piece.size())) > 0;) {
        int written = 0;
        auto *bytes = reinterpret_cast<unsigned char *>(piece.data());
        EVP_EncryptUpdate(ctx.get(), bytes, &written, bytes, int(got));
        out.write(piece.constData(), written);
    }
    out.close();
    in.close();
    QFile::remove(plainPath);
    return b;
}

void BM_OpenLargeFileList(benchmark::State &state)
{
    const FileListBackup &b = fileListBackup();
    if (!b.problem.isEmpty()) {
        state.SkipWithError(qPrintable(b.problem));
        return;
    }
    const qint64 listBytes = QFileInfo(b.folder + QStringLiteral("/Manifest.db")).size();
    const bool peakReset = resetResidentPeak();
    const qint64 before = residentBytes("VmRSS");
    for (auto _ : state) {
        const auto opened = openEncryptedBackup(b.folder, kFileListPassword);
        if (!opened) {
            state.SkipWithError("the backup did not open");
            break;
        }
        state.PauseTiming();
        removeDecryptedCopy(opened->manifestDB);
        state.ResumeTiming();
    }
    const qint64 peak = residentBytes("VmHWM");
    state.SetBytesProcessed(state.iterations() * listBytes);
    if (peakReset && before >= 0 && peak >= 0 && listBytes > 0)
        state.counters["peak_memory_per_file_byte"] =
            double(std::max<qint64>(peak - before, 0)) / double(listBytes);
    else
        state.SetLabel("peak memory not checked: the kernel did not reset or report it");
}

void BM_DecryptFileToFile(benchmark::State &state)
{
    const Stored &s = stored();
    const QString outPath = s.dir.filePath(QStringLiteral("plain"));
    const QByteArray outName = QFile::encodeName(outPath);
    const int in = ::open(QFile::encodeName(s.path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        state.SkipWithError("the stored file did not open");
        return;
    }
    const auto once = [&] {
        // Opened as the copies for other apps are: a new file, no link followed.
        const int out =
            ::open(outName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const auto written = out >= 0 ? decryptFileTo(in, out, s.info, s.keybag) : std::nullopt;
        const bool closed = out >= 0 && ::close(out) == 0;
        return written && closed && *written == *s.info.size;
    };
    // Memory stays at one piece, whatever the file's size: the peak the runs add to what was
    // resident, as a share of the file's size (a whole file in memory would read 1).
    const bool peakReset = resetResidentPeak();
    const qint64 before = residentBytes("VmRSS");
    timeFileToFile(state, outPath, in, once, "decryption to a file failed");
    const qint64 peak = residentBytes("VmHWM");
    if (peakReset && before >= 0 && peak >= 0)
        state.counters["peak_memory_per_file_byte"] =
            double(std::max<qint64>(peak - before, 0)) / double(kFileBytes);
    else
        state.SetLabel("peak memory not checked: the kernel did not reset or report it");
}

// The least any decryption from file to file does on one thread: OpenSSL's AES-256-CBC alone
// between read and write through one reused 256 KiB buffer, into a new file in the same
// folder (no key unwrap, no checks). What ours costs above this is its own.
void BM_OpenSslCbcFileToFile(benchmark::State &state)
{
    const Stored &s = stored();
    static const unsigned char zeroIv[16] = {};
    const QString outPath = s.dir.filePath(QStringLiteral("bare"));
    const QByteArray outName = QFile::encodeName(outPath);
    const int in = ::open(QFile::encodeName(s.path).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        state.SkipWithError("the stored file did not open");
        return;
    }
    QByteArray piece(256 * 1024, Qt::Uninitialized);
    const auto once = [&] {
        const int out = ::open(outName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
        bool ok = out >= 0 &&
                  EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                                     reinterpret_cast<const unsigned char *>(s.fileKey.constData()),
                                     zeroIv) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1;
        for (qint64 at = 0; ok && at < kFileBytes; at += piece.size()) {
            auto *bytes = reinterpret_cast<unsigned char *>(piece.data());
            int written = 0;
            ok = ::pread(in, bytes, size_t(piece.size()), at) == piece.size() &&
                 EVP_DecryptUpdate(ctx.get(), bytes, &written, bytes, int(piece.size())) == 1 &&
                 ::write(out, bytes, size_t(piece.size())) == piece.size();
        }
        return out >= 0 && ::close(out) == 0 && ok;
    };
    timeFileToFile(state, outPath, in, once, "bare decryption to a file failed");
}

// The kernel's share of decryptFile, without any decryption: the stored file read in 256 KiB
// pieces into fresh memory advised to huge pages, in the same stretches as decryptFile reads
// it (page-cache copy and the zeroing of the fresh pages), on one thread and on as many as
// decryptFile uses. What decryptFile takes beyond this is the cipher's. Printed beside the
// pairs, not paired: it is the floor under them.
void readIntoFreshMemory(benchmark::State &state, int threads)
{
    const Stored &s = stored();
    const int in = ::open(QFile::encodeName(s.path).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        state.SkipWithError("the stored file did not open");
        return;
    }
    std::atomic<bool> failed = false;
    const CpuClock cpu;
    for (auto _ : state) {
        QByteArray out(kFileBytes, Qt::Uninitialized);
        constexpr quintptr kHuge = 2 * 1024 * 1024;
        const quintptr begin = (quintptr(out.data()) + kHuge - 1) & ~(kHuge - 1);
        const quintptr end = (quintptr(out.data()) + quintptr(out.size())) & ~(kHuge - 1);
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
        const StretchPlan plan(kFileBytes, quintptr(out.data()));
        std::atomic<qint64> next = 0;
        const auto read = [&] {
            constexpr qint64 kPiece = 256 * 1024;
            for (qint64 i = next++; i < plan.count(); i = next++) {
                const Stretch stretch = plan.at(i);
                for (qint64 at = stretch.begin; at < stretch.end; at += kPiece) {
                    const qint64 piece = std::min(kPiece, stretch.end - at);
                    if (::pread(in, out.data() + at, size_t(piece), at) != piece)
                        failed = true;
                }
            }
        };
        std::vector<std::thread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(read);
        read();
        for (auto &helper : helpers)
            helper.join();
        benchmark::DoNotOptimize(out.data());
    }
    if (failed)
        state.SkipWithError("the stored file did not read");
    // Its threads are started for each run and end with it, so they are counted as made.
    cpu.report(state, threads);
    state.SetBytesProcessed(state.iterations() * kFileBytes);
    ::close(in);
}

void BM_ReadIntoFreshMemory(benchmark::State &state)
{
    readIntoFreshMemory(state, 1);
}

void BM_ReadIntoFreshMemoryAllCores(benchmark::State &state)
{
    readIntoFreshMemory(state, QThread::idealThreadCount());
}

// OpenSSL's own tool doing the whole job: read the stored file, decrypt it and write the
// plaintext to a new file in the same folder. It reads 256 KiB at a time (-bufsize) but writes
// through its file output 4 KiB at a time, which no option changes: that cost is the tool's
// own, and BM_OpenSslCbcFileToFile shows the same job without it.
void BM_OpenSslTool(benchmark::State &state)
{
    const Stored &s = stored();
    const QString outPath = s.dir.filePath(QStringLiteral("reference"));
    const QStringList arguments{
        QStringLiteral("enc"),          QStringLiteral("-d"),
        QStringLiteral("-aes-256-cbc"), QStringLiteral("-nopad"),
        QStringLiteral("-bufsize"),     QStringLiteral("262144"),
        QStringLiteral("-K"),           QString::fromLatin1(s.fileKey.toHex()),
        QStringLiteral("-iv"),          QString(32, QLatin1Char('0')),
        QStringLiteral("-in"),          s.path,
        QStringLiteral("-out"),         outPath};
    QFile::remove(outPath);
    (void)BenchChild::run(QStringLiteral("openssl"), arguments); // warms the page cache
    const CpuClock cpu;
    for (auto _ : state) {
        removeUntimed(state, outPath);
        benchmark::DoNotOptimize(BenchChild::run(QStringLiteral("openssl"), arguments));
    }
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * kFileBytes);
    if (QFileInfo(outPath).size() != kFileBytes)
        BenchChild::fail(QStringLiteral("the child `openssl`"),
                         QStringLiteral("it wrote no plaintext of the stored file's size"));
    QFile::remove(outPath);
}

struct Bag
{
    QByteArray password = "a backup password";
    QByteArray dpsl = randomBytes(20, 4);
    QByteArray salt = randomBytes(20, 5);
    QByteArray bytes;
};

const Bag &bag()
{
    static Bag *b = [] {
        auto *b = new Bag;
        const QByteArray first = pbkdf2(b->password, b->dpsl, kDpic, 32, Prf::HmacSha256);
        const QByteArray kek = pbkdf2(first, b->salt, kIter, 32, Prf::HmacSha1);
        b->bytes = tlv("VERS", be(3)) + tlv("TYPE", be(1)) + tlv("UUID", randomBytes(16, 6)) +
                   tlv("WRAP", be(0)) + tlv("SALT", b->salt) + tlv("ITER", be(kIter)) +
                   tlv("DPWT", be(1)) + tlv("DPIC", be(kDpic)) + tlv("DPSL", b->dpsl);
        for (quint32 c = 1; c <= 11; ++c)
            b->bytes += tlv("UUID", randomBytes(16, 10 + c)) + tlv("CLAS", be(c)) +
                        tlv("WRAP", be(2)) + tlv("KTYP", be(0)) +
                        tlv("WPKY", wrapKey(kek, randomBytes(32, 30 + c)));
        return b;
    }();
    return *b;
}

// Unlocks count derivation rounds as their items, so both sides report the same unit.
void BM_Unlock(benchmark::State &state)
{
    const Bag &b = bag();
    const QString password = QString::fromUtf8(b.password);
    const CpuClock cpu;
    for (auto _ : state) {
        auto unlocked = unlock(parseKeybag(b.bytes), password);
        if (!unlocked)
            state.SkipWithError("unlock failed");
        benchmark::DoNotOptimize(unlocked);
    }
    cpu.report(state, 1);
    state.SetItemsProcessed(state.iterations() * (kDpic + kIter));
}

void BM_OpenSslPbkdf2(benchmark::State &state)
{
    const Bag &b = bag();
    const CpuClock cpu;
    for (auto _ : state) {
        unsigned char first[32];
        unsigned char key[32];
        PKCS5_PBKDF2_HMAC(b.password.constData(), int(b.password.size()),
                          reinterpret_cast<const unsigned char *>(b.dpsl.constData()),
                          int(b.dpsl.size()), int(kDpic), EVP_sha256(), 32, first);
        PKCS5_PBKDF2_HMAC(reinterpret_cast<const char *>(first), 32,
                          reinterpret_cast<const unsigned char *>(b.salt.constData()),
                          int(b.salt.size()), int(kIter), EVP_sha1(), 32, key);
        benchmark::DoNotOptimize(key);
    }
    cpu.report(state, 1);
    state.SetItemsProcessed(state.iterations() * (kDpic + kIter));
}

} // namespace

BENCHMARK(BM_DecryptFileOneThread)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DecryptFileAllCores)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DecryptFileToFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OpenLargeFileList)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenSslCbcFileToFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ReadIntoFreshMemory)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ReadIntoFreshMemoryAllCores)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_OpenSslCbc)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OpenSslTool)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Unlock)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenSslPbkdf2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    const int status = runWithRatios(argc, argv,
                                     {{"BM_DecryptFileOneThread", "BM_OpenSslCbc"},
                                      {"BM_DecryptFileAllCores", "BM_OpenSslCbc"},
                                      {"BM_DecryptFileToFile", "BM_OpenSslTool"},
                                      {"BM_DecryptFileToFile", "BM_OpenSslCbcFileToFile"},
                                      {"BM_Unlock", "BM_OpenSslPbkdf2"}});
    sample.reset();
    fileListSample.reset();
    return status;
}
