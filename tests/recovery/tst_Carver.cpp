#include "CameraCard.h"
#include "CarveHeaderCheck.h"
#include "CarveSummary.h"
#include "CarvedFiles.h"
#include "Files.h"
#include "Carver.h"
#include "HeaderSearch.h"
#include "HeapInUse.h"
#include "RealShapedCards.h"
#include "TestHeif.h"
#include "TestVideo.h"
#include "TryLimit.h"

#include <QBitArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <tuple>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using CarvedFiles::archiveChain;
using CarvedFiles::bigEndian32;
using CarvedFiles::Crafted;
using CarvedFiles::craftedHeader;
using CarvedFiles::craftedRun;
using CarvedFiles::gif;
using CarvedFiles::jpeg;
using CarvedFiles::jpegSegment;
using CarvedFiles::pdf;
using CarvedFiles::png;
using CarvedFiles::zip;
using Carver::Category;

namespace {

constexpr qint64 MiB = 1024 * 1024;

QByteArray be64(quint64 v)
{
    return bigEndian32(quint32(v >> 32)) + bigEndian32(quint32(v));
}

QByteArray box(const char *type, const QByteArray &body)
{
    return bigEndian32(quint32(8 + body.size())) + QByteArray(type, 4) + body;
}

QByteArray ftypBox(const QByteArray &brand)
{
    return box("ftyp", brand + QByteArray(4, '\0') + QByteArray("isomiso2mp41"));
}

// The start of an SQLite database: its 100-byte header (the magic, the page size field, the
// fields every database has the same, the page count field) and the header of its first page,
// the schema's table (a leaf, no rows).
QByteArray sqliteHeader(quint16 pageSizeField, quint32 pageCount)
{
    QByteArray h("SQLite format 3", 16);
    h += char(pageSizeField >> 8);
    h += char(pageSizeField & 0xFF);
    h += QByteArray::fromHex("01010040202000000000");
    h += bigEndian32(pageCount);
    h += QByteArray(100 - h.size(), '\0');
    return h + QByteArray::fromHex("0D00000000020000");
}

// A JPEG whose picture data stops after scanKept bytes: what follows was written over.
QByteArray jpegCutShort(int scanKept, const QByteArray &segments = {})
{
    const QByteArray whole = jpeg(400, segments);
    return whole.left(whole.lastIndexOf(QByteArray::fromHex("FFDA")) + 14 + scanKept);
}

// A document saved once more with an incremental update: a changed object, a cross-reference
// section for it and a trailer whose offset leads to that section, and its own end marker.
QByteArray pdfUpdated(const QByteArray &document = pdf())
{
    QByteArray bytes = document;
    const qsizetype object = bytes.size();
    bytes += "2 0 obj\n<< /Type /Pages /Count 0 >>\nendobj\n";
    const qsizetype table = bytes.size();
    bytes += "xref\n2 1\n" + QByteArray::number(object).rightJustified(10, '0') + " 00000 n \n";
    bytes += "trailer\n<< /Size 3 /Root 1 0 R /Prev " +
             QByteArray::number(document.indexOf("xref")) + " >>\nstartxref\n" +
             QByteArray::number(table) + "\n%%EOF\n";
    return bytes;
}

// A file whose middle is long: its bytes before and after that middle, which a test leaves to
// a hole in the source (zeros) or fills.
struct LongFile
{
    QByteArray head;
    qint64 middle = 0;
    QByteArray tail;

    [[nodiscard]] qint64 size() const { return head.size() + middle + tail.size(); }
};

// A document whose second object is a stream of length bytes, so that its end marker lies as
// far from its header as wanted.
LongFile pdfAround(qint64 length)
{
    LongFile file;
    file.head = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const qint64 second = file.head.size();
    file.head += "2 0 obj\n<< /Length " + QByteArray::number(length) + " >>\nstream\n";
    file.middle = length;
    const qint64 table = file.head.size() + length + 18;
    file.tail = "\nendstream\nendobj\nxref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n" +
                QByteArray::number(second).rightJustified(10, '0') + " 00000 n \n" +
                "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) +
                "\n%%EOF\n";
    return file;
}

QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char(value >> (8 * i));
    return out;
}

// Headers of one family back to back that each fail their checks: the family's signature and
// one random byte (the next signature then lies where the checks read).
QByteArray failingRun(Crafted family, qint64 size)
{
    static const QByteArray signatures[] = {
        QByteArray::fromHex("FFD8FF"), QByteArray::fromHex("89504E470D0A1A0A"), "GIF8",
        "%PDF-1.", QByteArray::fromHex("504B0304"), QByteArray("SQLite format 3", 16), "ftyp"};
    const QByteArray &signature = signatures[int(family)];
    QRandomGenerator rng(quint32(family) + 1);
    QByteArray bytes;
    bytes.reserve(size + 64);
    while (bytes.size() < size)
        bytes += signature + char(rng.bounded(256));
    bytes.truncate(size);
    return bytes;
}

// An archive of one entry of length bytes whose sizes come only after its data (as a program
// that streams its output writes them): its end record is searched for.
LongFile streamedZipAround(qint64 length)
{
    const QByteArray name("streamed.bin");
    const auto le16 = [](quint32 v) { return littleEndian(v, 2); };
    const auto le32 = [](quint32 v) { return littleEndian(v, 4); };
    LongFile file;
    file.head = le32(0x04034B50) + le16(20) + le16(8) + le16(0) + le32(0) + le32(0) + le32(0) +
                le32(0) + le16(quint32(name.size())) + le16(0) + name;
    file.middle = length;
    file.tail = le32(0x08074B50) + le32(0) + le32(quint32(length)) + le32(quint32(length));
    const qint64 directory = file.head.size() + length + file.tail.size();
    const QByteArray record = le32(0x02014B50) + le16(20) + le16(20) + le16(8) + le16(0) + le32(0) +
                              le32(0) + le32(quint32(length)) + le32(quint32(length)) +
                              le16(quint32(name.size())) + le16(0) + le16(0) + le16(0) + le16(0) +
                              le32(0) + le32(0) + name;
    file.tail += record + le32(0x06054B50) + le16(0) + le16(0) + le16(1) + le16(1) +
                 le32(quint32(record.size())) + le32(quint32(directory)) + le16(0);
    return file;
}

// What becomes of fakes planted by the thousand (fakesNeverHideAFile).
enum class Fakes { NotWritten, RunsFirstWritten, WrittenToTheLimit };

struct Expected
{
    QString type;
    QString ext;
    qint64 offset;
    qint64 bytes;
    bool partial = false;
};

// What this process has read so far, in all; none where the system doesn't count it.
std::optional<qint64> bytesRead()
{
    QFile counts(QStringLiteral("/proc/self/io"));
    if (!counts.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : counts.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return std::nullopt;
}

// The files planted for the output tests, in the order they lie in the source: big and small
// by turns, so that a drive that fills up still takes a small one after a big one failed.
QList<QByteArray> plantedFiles()
{
    QList<QByteArray> files;
    for (int i = 0; i < 6; ++i)
        files << png(i % 2 ? 100 + i : 2000 + i);
    return files;
}

QByteArray plantedSource()
{
    QByteArray source;
    for (const QByteArray &file : plantedFiles())
        source += QByteArray(100, '\0') + file;
    return source + QByteArray(100, '\0');
}

// What is in an output folder before a run: an earlier run's file and a note of the user's.
const QList<std::pair<QByteArray, QByteArray>> &decoys()
{
    static const QList<std::pair<QByteArray, QByteArray>> made = {{"recovered_00001.png", png(7)},
                                                                  {"notes.txt", "keep me\n"}};
    return made;
}

bool writeBytes(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool all = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && all;
}

bool placeDecoys(const QByteArray &folder)
{
    for (const auto &[name, bytes] : decoys()) {
        if (!writeBytes(folder + '/' + name, bytes))
            return false;
    }
    return true;
}

// How a run into an output folder went, as lines of text, so that a child process in a
// namespace of its own can hand it back.
QStringList carveAndReport(const QString &source, const QString &output, qint64 outputSpace)
{
    int foundCalls = 0;
    int notWrittenCalls = 0;
    Carver::Hooks hooks;
    hooks.found = [&foundCalls](const Carver::Recovered &) { ++foundCalls; };
    hooks.notWritten = [&notWrittenCalls](int) { ++notWrittenCalls; };
    const Carver::Categories everything(Carver::allCategories().cbegin(),
                                        Carver::allCategories().cend());
    const Carver::ScanResult result =
        Carver::scan({source}, output, everything, 0, hooks, {outputSpace});
    QStringList report;
    report << QStringLiteral("end %1").arg(int(result.end))
           << QStringLiteral("found %1").arg(result.foundCount())
           << QStringLiteral("written %1").arg(result.files.size())
           << QStringLiteral("hooks %1 %2").arg(foundCalls).arg(notWrittenCalls);
    for (auto it = result.unwritten.cbegin(); it != result.unwritten.cend(); ++it)
        report << QStringLiteral("unwritten %1 %2").arg(it.key()).arg(it.value());
    // Every file written holds the planted bytes it was found at.
    const QList<QByteArray> planted = plantedFiles();
    for (const Carver::Recovered &file : result.files) {
        QFile written(file.path);
        const bool same = written.open(QIODevice::ReadOnly) &&
                          planted.contains(written.readAll()) && !file.partial;
        report << QStringLiteral("file %1 %2").arg(QFileInfo(file.path).fileName()).arg(same);
    }
    for (const QString &name : QDir(output).entryList(QDir::Files | QDir::Hidden))
        report << QStringLiteral("entry ") + name;
    for (const auto &[name, bytes] : decoys()) {
        QFile decoy(output + u'/' + QString::fromLatin1(name));
        report << QStringLiteral("decoy %1 %2")
                      .arg(QString::fromLatin1(name))
                      .arg(decoy.open(QIODevice::ReadOnly) && decoy.readAll() == bytes);
    }
    return report;
}

// Runs the carve in a child process with a user and mount namespace of its own, where a small
// file system can be mounted on the output folder without privileges: one that holds
// `space` bytes, read-only when asked. The child's report, or "skip: why" where the system
// does not allow such namespaces.
QStringList carveIntoMountInChild(const QString &source, const QString &output,
                                  const QByteArray &space, bool readOnly)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {QStringLiteral("skip: no pipe")};
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child < 0)
        return {QStringLiteral("skip: no child process")};
    if (child == 0) {
        ::close(pipeFds[0]);
        const auto answer = [&](const QStringList &lines) {
            const QByteArray text = lines.join(u'\n').toUtf8();
            qsizetype done = 0;
            while (done < text.size()) {
                const ssize_t n =
                    ::write(pipeFds[1], text.constData() + done, size_t(text.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            ::_exit(0);
        };
        const auto skip = [&](const char *step) {
            answer({QStringLiteral("skip: %1 not allowed here (%2)")
                        .arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)))});
        };
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            skip("a user namespace");
        writeBytes("/proc/self/setgroups", "deny");
        if (!writeBytes("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1") ||
            !writeBytes("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
            skip("mapping the user");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            skip("a private mount table");
        const QByteArray folder = QFile::encodeName(output);
        if (::mount("carver-test", folder.constData(), "tmpfs", 0,
                    (QByteArray("mode=0755,size=") + space).constData()) != 0)
            skip("mounting a small file system");
        if (!placeDecoys(folder))
            skip("writing the decoys");
        if (readOnly &&
            ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            skip("making it read-only");
        answer(carveAndReport(source, output, -1));
    }
    ::close(pipeFds[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, n);
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
}

// Each family's first tests of 32 and of 64 places, in the order the tests' rows number them
// (a JPEG's last, as only the 64-place comparison asks it).
constexpr quint32 (*kFirstTests[])(const unsigned char *) = {
    CarveHeaderCheck::pdfFirstTest, CarveHeaderCheck::zipFirstTest,
    CarveHeaderCheck::pngFirstTest, CarveHeaderCheck::isoMediaFirstTest,
    CarveHeaderCheck::gifFirstTest, CarveHeaderCheck::jpegFirstTest};
constexpr quint64 (*kFirstTests64[])(const unsigned char *) = {
    CarveHeaderCheck::pdfFirstTest64, CarveHeaderCheck::zipFirstTest64,
    CarveHeaderCheck::pngFirstTest64, CarveHeaderCheck::isoMediaFirstTest64,
    CarveHeaderCheck::gifFirstTest64, CarveHeaderCheck::jpegFirstTest64};

} // namespace

Q_DECLARE_METATYPE(Expected)
Q_DECLARE_METATYPE(CarvedFiles::ArchiveChain)
Q_DECLARE_METATYPE(Carver::Categories)
Q_DECLARE_METATYPE(HeaderSearch::Instructions)

class CarverTest : public QObject
{
    Q_OBJECT

private:
    QString writeSource(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("source-%1.img").arg(++m_sources));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return path;
    }

    QString freshOutput() { return m_dir.filePath(QStringLiteral("out-%1").arg(++m_outputs)); }

    // An archive made by zip (options given) of six files of 200 KiB of random bytes (from
    // seed), written to a file or, piped, to its standard output; empty when zip failed.
    QByteArray zipOfSixFiles(const QString &name, const QStringList &options, quint32 seed,
                             bool piped = false)
    {
        const QString tree = m_dir.filePath(name);
        QDir(tree).removeRecursively();
        if (!QDir().mkpath(tree))
            return {};
        QRandomGenerator noise(seed);
        for (int i = 0; i < 6; ++i) {
            QByteArray bytes(200 * 1024, Qt::Uninitialized);
            noise.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            QFile part(tree + QStringLiteral("/video%1.mov").arg(i));
            if (!part.open(QIODevice::WriteOnly) || part.write(bytes) != bytes.size())
                return {};
        }
        const QString path = m_dir.filePath(name + QStringLiteral(".zip"));
        QFile::remove(path);
        QProcess zip;
        zip.setWorkingDirectory(tree);
        zip.start(QStringLiteral("zip"),
                  QStringList{QStringLiteral("-q"), QStringLiteral("-X"), QStringLiteral("-r")}
                      << options << (piped ? QStringLiteral("-") : path) << QStringLiteral("."));
        if (!zip.waitForFinished(kTryLimitMs) || zip.exitStatus() != QProcess::NormalExit ||
            zip.exitCode() != 0)
            return {};
        if (piped)
            return zip.readAllStandardOutput();
        QFile made(path);
        return made.open(QIODevice::ReadOnly) ? made.readAll() : QByteArray();
    }

    // Each file a run wrote, told as "PDF at 4096, 65536 bytes, cut short"; an empty line for
    // one whose bytes are not the source's where the run says it found it.
    static QStringList writtenAsInSource(const Carver::ScanResult &result, const QByteArray &source)
    {
        QStringList written;
        for (const Carver::Recovered &recovered : result.files) {
            QFile back(recovered.path);
            const bool same = back.open(QIODevice::ReadOnly) &&
                              back.readAll() == source.mid(recovered.offset, recovered.bytes);
            written << (same ? QStringLiteral("%1 at %2, %3 bytes%4")
                                   .arg(recovered.type)
                                   .arg(recovered.offset)
                                   .arg(recovered.bytes)
                                   .arg(recovered.partial ? QStringLiteral(", cut short")
                                                          : QString())
                             : QString());
        }
        return written;
    }

    // A JPEG of one red pixel made by cjpeg (options given): its tables make it hundreds of bytes.
    // Empty when cjpeg failed.
    static QByteArray jpegOfAPixel(const QStringList &options)
    {
        QProcess cjpeg;
        cjpeg.start(QStringLiteral("cjpeg"), options);
        if (!cjpeg.waitForStarted(kTryLimitMs))
            return {};
        cjpeg.write(QByteArray("P6\n1 1\n255\n") + QByteArray::fromHex("FF0000"));
        cjpeg.closeWriteChannel();
        if (!cjpeg.waitForFinished(kTryLimitMs) || cjpeg.exitStatus() != QProcess::NormalExit ||
            cjpeg.exitCode() != 0)
            return {};
        return cjpeg.readAllStandardOutput();
    }

    // A one-page document made by Ghostscript (options given) of a picture of 800 by 800 noisy
    // pixels, which it stores as a JPEG stream: about 280 KiB. Empty when it failed.
    QByteArray ghostscriptDocument(const QString &name, const QStringList &options)
    {
        const QString program = m_dir.filePath(name + QStringLiteral(".ps"));
        QFile ps(program);
        if (!ps.open(QIODevice::WriteOnly))
            return {};
        ps.write("%!PS\n/w 800 def /h 800 def /row w 3 mul string def\n"
                 "<< /PageSize [w h] >> setpagedevice w h scale\n"
                 "w h 8 [w 0 0 h neg 0 h] { 0 1 row length 1 sub "
                 "{ row exch rand -7 bitshift 256 mod put } for row } false 3 colorimage\n"
                 "showpage\n");
        ps.close();
        const QString path = m_dir.filePath(name + QStringLiteral(".pdf"));
        QProcess gs;
        gs.start(QStringLiteral("gs"),
                 QStringList{QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"),
                             QStringLiteral("-dBATCH"), QStringLiteral("-sDEVICE=pdfwrite"),
                             QStringLiteral("-sOutputFile=") + path}
                     << options << program);
        if (!gs.waitForFinished(kTryLimitMs) || gs.exitStatus() != QProcess::NormalExit ||
            gs.exitCode() != 0)
            return {};
        QFile made(path);
        return made.open(QIODevice::ReadOnly) ? made.readAll() : QByteArray();
    }

    static Carver::Categories all()
    {
        return {Carver::allCategories().cbegin(), Carver::allCategories().cend()};
    }

    QTemporaryDir m_dir;
    int m_sources = 0;
    int m_outputs = 0;

private slots:
    // Each row's sources and outputs go with it: the rows write more than a gigabyte in all,
    // which a machine running every test side by side need not hold at once.
    void cleanup()
    {
        const QFileInfoList left = QDir(m_dir.path())
                                       .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                      QDir::Hidden | QDir::System);
        for (const QFileInfo &entry : left) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
    }

    void headerSearchFindsEveryHit_data()
    {
        QTest::addColumn<HeaderSearch::Instructions>("instructions");
        QTest::newRow("widest") << HeaderSearch::Instructions::Best;
        QTest::newRow("256-bit") << HeaderSearch::Instructions::Avx2;
        QTest::newRow("baseline") << HeaderSearch::Instructions::Baseline;
    }

    void headerSearchFindsEveryHit()
    {
        QFETCH(HeaderSearch::Instructions, instructions);
        if (!HeaderSearch::useForTesting(instructions))
            QSKIP("this processor lacks those instructions");
        const auto restore =
            qScopeGuard([] { HeaderSearch::useForTesting(HeaderSearch::Instructions::Best); });

        // Patterns sharing leading bytes, overlapping hits and one in the last bytes, where the
        // wide blocks no longer reach.
        const HeaderSearch search({QByteArray("aa"), QByteArray("aab"), QByteArray("ftyp")});
        QByteArray data(100, '.');
        data.replace(10, 4, "aaab");
        data.replace(60, 4, "ftyp");
        data.replace(97, 3, "aab");
        std::vector<HeaderSearch::Hit> hits;
        search.find(data.constData(), data.size(), hits);
        const std::vector<HeaderSearch::Hit> expected = {{10, 0}, {11, 0}, {11, 1},
                                                         {60, 2}, {97, 0}, {97, 1}};
        QCOMPARE(hits, expected);
        QCOMPARE(search.findFirst(data.constData(), data.size()), 10);
        QCOMPARE(search.findFirst(data.constData(), 10), -1);

        // Against a plain search, over bytes where the headers' leading bytes are common. More
        // patterns than eight, as the carver's headers and end markers are: those sharing their
        // first two bytes with another (an archive's header and its end record) count once.
        const QList<QByteArray> headers = {QByteArray::fromHex("FFD8FF"),
                                           QByteArray::fromHex("89504E47"),
                                           QByteArray("GIF8"),
                                           QByteArray("%PDF-"),
                                           QByteArray::fromHex("504B0304"),
                                           QByteArray("SQLi"),
                                           QByteArray("ftyp"),
                                           QByteArray::fromHex("0000"),
                                           QByteArray::fromHex("504B0506"),
                                           QByteArray("ftypheic")};
        const HeaderSearch table(headers);
        QRandomGenerator rng(99);
        QByteArray noise(200000, Qt::Uninitialized);
        const QByteArray alphabet = QByteArray::fromHex("FFD8895047254650534C6966740000");
        for (char &c : noise)
            c = alphabet[int(rng.bounded(alphabet.size()))];
        for (int i = 0; i < 300; ++i) {
            const QByteArray &h = headers[int(rng.bounded(headers.size()))];
            noise.replace(int(rng.bounded(noise.size() - 8)), h.size(), h);
        }
        std::vector<HeaderSearch::Hit> plain;
        for (qsizetype i = 0; i < noise.size(); ++i) {
            for (int k = 0; k < headers.size(); ++k) {
                if (noise.mid(i, headers[k].size()) == headers[k])
                    plain.push_back({i, k});
            }
        }
        std::vector<HeaderSearch::Hit> fast;
        table.find(noise.constData(), noise.size(), fast);
        QCOMPARE(fast.size(), plain.size());
        QVERIFY(fast == plain);
        QCOMPARE(table.findFirst(noise.constData(), noise.size()), plain.front().index);
    }

    // Occurrences whose first 64 bytes repeat a unit of at most 32 bytes are left out, the
    // stretches where they lie are named, and every other occurrence is reported once, as a
    // plain search over the same rule finds them: runs of headers of several periods (32 is
    // the longest left out, 33 is kept), a header right after a run, one whose bytes run past
    // the end of what was searched (kept only at the source's end).
    void headerSearchLeavesOutRepeats_data() { headerSearchFindsEveryHit_data(); }

    void headerSearchLeavesOutRepeats()
    {
        QFETCH(HeaderSearch::Instructions, instructions);
        if (!HeaderSearch::useForTesting(instructions))
            QSKIP("this processor lacks those instructions");
        const auto restore =
            qScopeGuard([] { HeaderSearch::useForTesting(HeaderSearch::Instructions::Best); });

        const QList<QByteArray> headers = {QByteArray::fromHex("FFD8FF"), QByteArray("%PDF-"),
                                           QByteArray::fromHex("504B0304"), QByteArray("%%EOF")};
        const HeaderSearch search(headers);
        QRandomGenerator rng(7);
        QByteArray data;
        const auto noise = [&](int size) {
            for (int i = 0; i < size; ++i)
                data += char(rng.bounded(256));
        };
        const auto run = [&](const QByteArray &unit, int repeats) {
            for (int i = 0; i < repeats; ++i)
                data += unit;
        };
        noise(100);
        run(QByteArray::fromHex("FFD8"), 3000);
        data += QByteArray::fromHex("FFD8FFE000104A464946");
        noise(333);
        run("%PDF-", 500);
        noise(50);
        run("%PDF-1.7\n", 100);
        run("%%EOF", 40);
        data += "%PDF-1.4\n";
        noise(70);
        run(QByteArray::fromHex("504B0304") + QByteArray(26, 'x'), 20);
        run("%PDF-" + QByteArray(27, 'y'), 20);
        run("%PDF-" + QByteArray(28, 'y'), 20);
        noise(500);
        run(QByteArray::fromHex("FFD8"), 50);

        const int span = int(HeaderSearch::kRepeatSpan);
        const auto repeats = [&](const QByteArray &bytes, qsizetype at) {
            if (at + span > bytes.size())
                return false;
            for (int period = 1; period <= HeaderSearch::kMostPeriod; ++period) {
                if (bytes.mid(at, span - period) == bytes.mid(at + period, span - period))
                    return true;
            }
            return false;
        };
        for (const bool ends : {true, false}) {
            std::vector<HeaderSearch::Hit> plain;
            QList<qsizetype> leftOut;
            for (qsizetype i = 0; i < data.size(); ++i) {
                for (int k = 0; k < headers.size(); ++k) {
                    if (data.mid(i, headers[k].size()) != headers[k])
                        continue;
                    if (repeats(data, i))
                        leftOut << i;
                    else if (ends || i + span <= data.size())
                        plain.push_back({i, k});
                }
            }
            std::vector<HeaderSearch::Hit> hits;
            std::vector<HeaderSearch::Stretch> stretches;
            search.findOutsideRepeats(data.constData(), data.size(), ends, hits, stretches);
            QVERIFY(hits == plain);
            QVERIFY(!leftOut.isEmpty());
            for (const qsizetype at : leftOut) {
                QVERIFY2(std::any_of(stretches.begin(), stretches.end(),
                                     [at](const HeaderSearch::Stretch &stretch) {
                                         return at >= stretch.from && at < stretch.to;
                                     }),
                         qPrintable(QStringLiteral("%1 left out and not named").arg(at)));
            }
            for (const HeaderSearch::Stretch &stretch : stretches) {
                for (const HeaderSearch::Hit &hit : plain)
                    QVERIFY(hit.index < stretch.from || hit.index >= stretch.to);
            }
        }
    }

    // With judges, the occurrences reported are those a plain search finds whose judge takes
    // them (and that the rule above leaves in): the wide search's first looks at the bytes the
    // judges ask about turn down none that the judge would take, whichever instructions run.
    // Over bytes full of headers, real ones and ones met by chance, each with a byte that
    // varies after it.
    void headerSearchLeavesOutWhatItsJudgesTurnDown_data() { headerSearchFindsEveryHit_data(); }

    void headerSearchLeavesOutWhatItsJudgesTurnDown()
    {
        QFETCH(HeaderSearch::Instructions, instructions);
        if (!HeaderSearch::useForTesting(instructions))
            QSKIP("this processor lacks those instructions");
        const auto restore =
            qScopeGuard([] { HeaderSearch::useForTesting(HeaderSearch::Instructions::Best); });

        const QList<QByteArray> patterns = {QByteArray::fromHex("FFD8FF"),
                                            QByteArray("%PDF-"),
                                            QByteArray::fromHex("504B0304"),
                                            QByteArray("ftyp"),
                                            QByteArray("%%EOF"),
                                            QByteArray::fromHex("504B0506")};
        const QList<HeaderSearch::Judge> judges = {
            {CarveHeaderCheck::jpeg, CarveHeaderCheck::jpegLooks(), nullptr,
             CarveHeaderCheck::jpegFirstTest},
            {CarveHeaderCheck::pdf, CarveHeaderCheck::pdfLooks()},
            {CarveHeaderCheck::zip, CarveHeaderCheck::zipLooks()},
            {CarveHeaderCheck::isoMedia, CarveHeaderCheck::isoMediaLooks()}};
        const HeaderSearch search(patterns, judges);
        const QByteArray progressiveFrame =
            jpegSegment(0xC2, QByteArray::fromHex("080010001003012200021101031101"));
        const QByteArray scanHeader =
            jpegSegment(0xDA, QByteArray::fromHex("03010002110311003F00"));
        const QList<QByteArray> units = {jpeg(40),
                                         jpeg(40, jpegSegment(0xFE, "a comment")),
                                         jpeg(40, jpegSegment(0xFE, {})),
                                         jpeg(40, jpegSegment(0xE1, QByteArray("Exif\0\0", 6))),
                                         QByteArray::fromHex("FFD8") + progressiveFrame +
                                             scanHeader,
                                         QByteArray::fromHex("FFD8FF"),
                                         pdf(),
                                         QByteArray("%PDF-1."),
                                         zip({{"a.txt", "hello"}}),
                                         QByteArray::fromHex("504B0304"),
                                         ftypBox("isom"),
                                         bigEndian32(24) + "ftyp",
                                         QByteArray("%%EOF")};
        QRandomGenerator rng(21);
        QByteArray data;
        while (data.size() < 400000) {
            data += units[qsizetype(rng.bounded(quint32(units.size())))];
            data += char(rng.bounded(256));
        }
        const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
        const int span = int(HeaderSearch::kRepeatSpan);
        std::vector<HeaderSearch::Hit> plain;
        for (qsizetype i = 0; i + span <= data.size(); ++i) {
            for (int k = 0; k < patterns.size(); ++k) {
                if (data.mid(i, patterns[k].size()) != patterns[k])
                    continue;
                if (k < judges.size() && !judges[k].check(bytes, i, data.size()))
                    continue;
                plain.push_back({i, k});
            }
        }
        std::vector<HeaderSearch::Hit> hits;
        std::vector<HeaderSearch::Stretch> stretches;
        search.findOutsideRepeats(data.constData(), data.size(), false, hits, stretches);
        QVERIFY(stretches.empty()); // nothing here repeats
        QCOMPARE(hits.size(), plain.size());
        QVERIFY(hits == plain);
        QVERIFY(!hits.empty());
    }

    // The bytes the wide search asks about first (each judge's looks) turn down no header its
    // judge takes: in headers of every family that their judge takes as they are (a JPEG
    // opening with each kind of first segment, an empty comment among them), each byte looked
    // at is given all 256 values, and wherever the judge still takes the header, the look lets
    // that value through. Each family's header is also followed by random bytes after the
    // byte looked at.
    void firstLooksTurnDownNothingTheirJudgeTakes()
    {
        const QByteArray scanHeader =
            jpegSegment(0xDA, QByteArray::fromHex("03010002110311003F00"));
        const QByteArray frame =
            jpegSegment(0xC0, QByteArray::fromHex("080010001003012200021101031101"));
        const QByteArray huffman = jpegSegment(
            0xC4, QByteArray::fromHex("0001000000000000000000000000000000") + QByteArray(1, '\0'));
        struct Family
        {
            const char *name;
            HeaderSearch::Judge judge;
            qsizetype at; // where the pattern lies in each sample
            QList<QByteArray> samples;
        };
        const QList<Family> families = {
            {"JPEG",
             {CarveHeaderCheck::jpeg, CarveHeaderCheck::jpegLooks()},
             0,
             {jpeg(40),
              jpeg(40, jpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14))),
              jpeg(40, jpegSegment(0xE1, QByteArray("Exif\0\0", 6) + QByteArray(20, 'e'))),
              jpeg(40, jpegSegment(0xFE, "a comment")), jpeg(40, jpegSegment(0xFE, {})),
              QByteArray::fromHex("FFD8") + huffman + frame + scanHeader + "ssss" +
                  QByteArray::fromHex("FFD9"),
              QByteArray::fromHex("FFD8") + frame + scanHeader + "ssss" +
                  QByteArray::fromHex("FFD9")}},
            {"PNG", {CarveHeaderCheck::png, CarveHeaderCheck::pngLooks()}, 0, {png(20)}},
            {"GIF", {CarveHeaderCheck::gif, CarveHeaderCheck::gifLooks()}, 0, {gif("gggg")}},
            {"PDF",
             {CarveHeaderCheck::pdf, CarveHeaderCheck::pdfLooks()},
             0,
             {pdf(), pdf("\r\n"), "%PDF-2.0\n%\xE2\xE3\xCF\xD3\n12 0 obj\n<< >>\nendobj\n",
              "%PDF-1.10 3 0 obj\n"}},
            {"ZIP",
             {CarveHeaderCheck::zip, CarveHeaderCheck::zipLooks()},
             0,
             {zip({{"a.txt", "hello"}})}},
            {"SQLite",
             {CarveHeaderCheck::sqlite, CarveHeaderCheck::sqliteLooks()},
             0,
             {sqliteHeader(4096, 10), sqliteHeader(1, 3), sqliteHeader(512, 1)}},
            {"ISO media",
             {CarveHeaderCheck::isoMedia, CarveHeaderCheck::isoMediaLooks()},
             4,
             {ftypBox("isom") + box("free", "xx"), ftypBox("qt  ")}},
        };
        QRandomGenerator rng(112);
        for (const Family &family : families) {
            QVERIFY(!family.judge.follows.isEmpty());
            for (const QByteArray &sample : family.samples) {
                const auto *given = reinterpret_cast<const unsigned char *>(sample.constData());
                QVERIFY2(family.judge.check(given, family.at, sample.size()), family.name);
                for (const HeaderSearch::Follow &look : family.judge.follows) {
                    const qsizetype place = family.at + look.at;
                    QVERIFY(place < sample.size());
                    for (int value = 0; value < 256; ++value) {
                        QList<QByteArray> changed = {sample};
                        changed[0][place] = char(value);
                        for (int tail = 0; tail < 8; ++tail) {
                            QByteArray random = sample.left(place) + char(value);
                            for (int k = 0; k < 64; ++k)
                                random += char(rng.bounded(256));
                            changed << random;
                        }
                        for (const QByteArray &bytes : changed) {
                            if (!family.judge.check(
                                    reinterpret_cast<const unsigned char *>(bytes.constData()),
                                    family.at, bytes.size()))
                                continue;
                            QVERIFY2(look.fits(static_cast<unsigned char>(value)),
                                     qPrintable(QStringLiteral("%1 taken with %2 at %3, which its "
                                                               "first look turns down")
                                                    .arg(QLatin1String(family.name))
                                                    .arg(value, 2, 16, QLatin1Char('0'))
                                                    .arg(look.at)));
                        }
                    }
                }
            }
        }
    }

    // The wide search's first test of a JPEG's first segment, 32 places at once, is the one
    // jpeg() makes, place by place: over every marker and first data byte, with lengths at
    // each bound the test knows.
    void jpegFirstTestIsTheJudgesFirstTest()
    {
#if defined(__x86_64__) || defined(__i386__)
        if (!__builtin_cpu_supports("avx2"))
            QSKIP("this processor lacks those instructions");
#endif
        static const quint16 lengths[] = {0x0000, 0x0001, 0x0002, 0x0003, 0x0010, 0x0014,
                                          0x0015, 0x0100, 0x03FF, 0x0446, 0x0447, 0x0500,
                                          0x4600, 0xFFD8, 0xFFFF};
        unsigned char block[40] = {};
        int taken = 0;
        for (int marker = 0; marker < 256; ++marker) {
            for (const quint16 length : lengths) {
                for (int first = 0; first < 256; ++first) {
                    // The place looked at moves through the block; the others read what lies
                    // around it.
                    const int at = (marker + first) % 32;
                    std::memset(block, 0xFF, sizeof block);
                    block[at + 1] = 0xD8;
                    block[at + 3] = static_cast<unsigned char>(marker);
                    block[at + 4] = static_cast<unsigned char>(length >> 8);
                    block[at + 5] = static_cast<unsigned char>(length);
                    block[at + 6] = static_cast<unsigned char>(first);
                    const quint32 takes = CarveHeaderCheck::jpegFirstTest(block);
                    for (int k = 0; k < 32; ++k) {
                        const bool fits = CarveHeaderCheck::jpegFirstSegmentFits(block + k);
                        taken += fits && k == at;
                        if (bool(takes >> k & 1) != fits)
                            QFAIL(qPrintable(QStringLiteral("marker %1, length %2, first byte %3, "
                                                            "place %4: %5 by the first test")
                                                 .arg(marker, 2, 16)
                                                 .arg(length, 4, 16)
                                                 .arg(first, 2, 16)
                                                 .arg(k)
                                                 .arg(fits ? "turned down" : "taken")));
                    }
                }
            }
        }
        QVERIFY(taken > 0);
    }

    // The wide search's first tests of a document's, an archive entry's, a PNG's, an ISO media
    // box's and a GIF's header let through every place their judge takes, and the places where the
    // archive's end record lies (its first two bytes are the entry header's): over headers whose
    // bytes around the signature are drawn from those the judges tell apart, each test turning
    // down some.
    void wideFirstTestsLetThroughWhatTheJudgeTakes_data()
    {
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QByteArray>("sample"); // a header its judge takes, from its pattern on
        QTest::addColumn<QByteArray>("alphabet");
        QTest::addColumn<int>("family"); // its place in the lists below

        QTest::newRow("document") << QByteArray("%PDF-")
                                  << QByteArray("%PDF-1.7\n%\xE2\xE3\n1 0 obj\n<<>>\nendobj\n")
                                  << QByteArray("12.09 \t\r\n\v\f%x<") << 0;
        QTest::newRow("archive entry")
            << QByteArray::fromHex("504B0304")
            << QByteArray::fromHex("504B03041400000008000000000000000000050000000500000005000000"
                                   "612E747874")
            << QByteArray::fromHex("00010203040506070809 0A0B0C0D0E0F1012131415 5C5D5E6364 80D7FF")
            << 1;
        QTest::newRow("PNG") << QByteArray::fromHex("89504E470D0A1A0A") << png(20).left(40)
                             << QByteArray::fromHex("0001020304050608100D7F80") << 2;
        QTest::newRow("ISO media") << QByteArray("ftyp")
                                   << QByteArray("ftypisom\0\0\0\0isommp41\0\0\0\x08free", 28)
                                   << QByteArray::fromHex("0000000001040510181C7F8020") << 3;
        QTest::newRow("GIF") << QByteArray("GIF8")
                             << QByteArray::fromHex("474946383961010001008000000000"
                                                    "00FFFFFF21F90400000000002C0000000001"
                                                    "0001000002024401003B")
                             << QByteArray::fromHex("37396100018081870721F9FE01FF2C3B47") << 4;
    }

    void wideFirstTestsLetThroughWhatTheJudgeTakes()
    {
#if defined(__x86_64__) || defined(__i386__)
        if (!__builtin_cpu_supports("avx2"))
            QSKIP("this processor lacks those instructions");
#endif
        QFETCH(QByteArray, pattern);
        QFETCH(QByteArray, sample);
        QFETCH(QByteArray, alphabet);
        QFETCH(int, family);
        using Judge = bool (*)(const unsigned char *, qsizetype, qsizetype);
        const Judge judges[] = {CarveHeaderCheck::pdf, CarveHeaderCheck::zip,
                                CarveHeaderCheck::png, CarveHeaderCheck::isoMedia,
                                CarveHeaderCheck::gif};
        const QByteArray endRecord = QByteArray::fromHex("504B0506");
        QRandomGenerator rng(112);
        // The block read from 8 bytes on: a test may read a little before it.
        constexpr int before = 8;
        unsigned char bytes[before + 64] = {};
        unsigned char *block = bytes + before;
        int taken = 0;
        int turnedDown = 0;
        for (int round = 0; round < 200000; ++round) {
            for (unsigned char &byte : bytes)
                byte = static_cast<unsigned char>(alphabet[int(rng.bounded(alphabet.size()))]);
            // The sample, a few of its bytes after the pattern changed; an ISO media box's size
            // before it.
            const int at = int(rng.bounded(32));
            std::memcpy(block + at, sample.constData(), size_t(std::min<qsizetype>(sample.size(), 64 - at)));
            if (family == 3)
                std::memcpy(block + at - 4, "\0\0\0\x18", 4);
            for (int changes = int(rng.bounded(4)); changes > 0; --changes) {
                const int k = at + int(pattern.size()) + int(rng.bounded(28));
                if (k < 64)
                    block[k] = static_cast<unsigned char>(alphabet[int(rng.bounded(alphabet.size()))]);
            }
            if (family == 3 && rng.bounded(4) == 0)
                block[at - 1 - int(rng.bounded(4))] = static_cast<unsigned char>(rng.bounded(256));
            const int endAt = (at + 7) % 32;
            if (family == 1 && rng.bounded(8) == 0)
                std::memcpy(block + endAt, endRecord.constData(), 4);
            const quint32 takes = kFirstTests[family](block);
            for (int k = 0; k < 32; ++k) {
                const bool here =
                    std::memcmp(block + k, pattern.constData(), size_t(pattern.size())) == 0;
                const bool endHere =
                    family == 1 && std::memcmp(block + k, endRecord.constData(), 4) == 0;
                const bool let = takes >> k & 1;
                if (endHere && !let)
                    QFAIL(qPrintable(QStringLiteral("round %1: the end record at %2 turned down")
                                         .arg(round)
                                         .arg(k)));
                if (!here)
                    continue;
                const bool fits = judges[family](bytes, before + k, sizeof bytes);
                taken += fits;
                turnedDown += !let;
                if (fits && !let)
                    QFAIL(qPrintable(
                        QStringLiteral("round %1, place %2: %3 turned down")
                            .arg(round)
                            .arg(k)
                            .arg(QString::fromLatin1(
                                QByteArray(reinterpret_cast<const char *>(block + k - 4), 36)
                                    .toHex(' ')))));
            }
        }
        QVERIFY(taken > 0);
        QVERIFY(turnedDown > 0);
    }

    // The 512-bit search's first tests, 64 places at once, answer at every place as the
    // 256-bit ones (proven against the judges above) answer for each half of the block: over
    // the same headers and bytes around them, and a JPEG's first segments, planted at every
    // distance from the block's middle, where the two halves meet.
    void firstTestsOf64PlacesAreThoseOf32_data()
    {
        wideFirstTestsLetThroughWhatTheJudgeTakes_data();
        QTest::newRow("JPEG") << QByteArray::fromHex("FFD8FF")
                              << jpeg(40, jpegSegment(0xFE, "a comment")).left(24)
                              << QByteArray::fromHex("FFD8FEDBC4C0E0E1F7000102141520446141") << 5;
    }

    void firstTestsOf64PlacesAreThoseOf32()
    {
#if defined(__x86_64__) || defined(__i386__)
        if (!__builtin_cpu_supports("avx512bw"))
            QSKIP("this processor lacks those instructions");
#endif
        QFETCH(QByteArray, sample);
        QFETCH(QByteArray, alphabet);
        QFETCH(int, family);
        QRandomGenerator rng(121);
        constexpr int before = 8;
        unsigned char bytes[before + 128] = {};
        unsigned char *block = bytes + before;
        quint64 letThrough = 0;
        quint64 turnedDown = 0;
        for (int round = 0; round < 100000; ++round) {
            for (unsigned char &byte : bytes)
                byte = static_cast<unsigned char>(alphabet[int(rng.bounded(alphabet.size()))]);
            for (int planted = int(rng.bounded(1, 4)); planted > 0; --planted) {
                const int at = int(rng.bounded(64));
                std::memcpy(block + at, sample.constData(),
                            size_t(std::min<qsizetype>(sample.size(), 128 - at)));
                if (family == 3)
                    std::memcpy(block + at - 4, "\0\0\0\x18", 4);
                const int k = at + int(rng.bounded(int(sample.size())));
                if (k < 128)
                    block[k] = static_cast<unsigned char>(alphabet[int(rng.bounded(alphabet.size()))]);
            }
            const quint64 halves =
                kFirstTests[family](block) | quint64(kFirstTests[family](block + 32)) << 32;
            const quint64 whole = kFirstTests64[family](block);
            if (whole != halves)
                QFAIL(qPrintable(QStringLiteral("round %1: places %2 answered apart")
                                     .arg(round)
                                     .arg(whole ^ halves, 16, 16, QLatin1Char('0'))));
            letThrough |= whole;
            turnedDown |= ~whole;
        }
        // Every place was let through somewhere, and turned down somewhere.
        QCOMPARE(letThrough, ~quint64(0));
        QCOMPARE(turnedDown, ~quint64(0));
    }

    void carvesAsTheTableSays_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<Carver::Categories>("enabled");
        QTest::addColumn<QList<Expected>>("expected");

        const qint64 p20 = png(20).size();
        QTest::newRow("two PNGs back to back, numbered in order")
            << (png(20) + png(33)) << all()
            << QList<Expected>{{"PNG", "png", 0, p20}, {"PNG", "png", p20, png(33).size()}};

        // The thumbnail lies in the Exif segment, which the walk passes over whole.
        const QByteArray withThumbnail =
            jpeg(60, jpegSegment(0xE1, QByteArray("Exif\0\0", 6) + jpeg(12)));
        QTest::newRow("JPEG holding a thumbnail is taken whole, the thumbnail no file of its own")
            << (QByteArray(7, 'x') + withThumbnail + QByteArray(9, '\0')) << all()
            << QList<Expected>{{"JPEG", "jpg", 7, withThumbnail.size()}};
        QTest::newRow("three header bytes met by chance are no JPEG")
            << (QByteArray(5, 'x') + QByteArray::fromHex("FFD8FF") + "zzzz" +
                QByteArray::fromHex("FFD9") + QByteArray(20, 'y'))
            << all() << QList<Expected>{};

        // The line break after the end marker belongs to the file, whichever it is.
        for (const auto &[name, lineBreak] :
             {std::pair("line feed", QByteArray("\n")),
              std::pair("carriage return", QByteArray("\r")), std::pair("both", QByteArray("\r\n")),
              std::pair("none", QByteArray())}) {
            const QByteArray document = pdf(lineBreak);
            QTest::newRow(qPrintable(QStringLiteral("PDF ends after its line break: ") + name))
                << (QByteArray(3, '\0') + document + QByteArray("0 0 0")) << all()
                << QList<Expected>{{"PDF", "pdf", 3, document.size()}};
        }
        // The end marker begins a run of markers, which the scan's pass doesn't list one by one:
        // the search for it reads there itself.
        QTest::newRow("PDF whose end marker is followed by a run of them")
            << (pdf("") + QByteArray("%%EOF").repeated(40) + QByteArray(8, '\0')) << all()
            << QList<Expected>{{"PDF", "pdf", 0, pdf("").size()}};
        QTest::newRow("PDF: a line feed and then a carriage return are one break and a byte")
            << (pdf("\n") + "\r" + QByteArray(4, '\0')) << all()
            << QList<Expected>{{"PDF", "pdf", 0, pdf("\n").size()}};
        const QByteArray updated =
            QByteArray("%PDF-1.4\n1 0 obj\nbody\nendobj\n%%EOF\nupdate\n%%EOF\n");
        QTest::newRow("PDF with two end markers is cut after the first and its line break")
            << (QByteArray(3, '\0') + updated) << all()
            << QList<Expected>{{"PDF", "pdf", 3, qint64(updated.indexOf("%%EOF") + 6)}};
        // A document saved with incremental updates runs to the end marker of its last one; one
        // whose update begins but never ends is taken up to its last whole revision, and marked.
        const QByteArray twice = pdfUpdated(pdfUpdated());
        QTest::newRow("PDF saved with updates runs to its last end marker")
            << (QByteArray(512, '\0') + twice + QByteArray(1024 - twice.size(), '\0') + png(9))
            << all()
            << QList<Expected>{{"PDF", "pdf", 512, twice.size()},
                               {"PNG", "png", 1536, png(9).size()}};
        const QByteArray once = pdfUpdated();
        QTest::newRow("PDF whose update never ends is cut short after its last whole revision")
            << (once + "3 0 obj\n<< /Length 900 >>\nstream\n" + QByteArray(100, 'z')) << all()
            << QList<Expected>{{"PDF", "pdf", 0, once.size(), true}};
        // Revisions that end in a trailer and an end marker without "startxref", as some
        // writers make them and readers open them.
        const QByteArray firstRevision("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n"
                                       "<< /Root 1 0 R >>\n%%EOF\n");
        const QByteArray secondRevision("2 0 obj\n<< /Type /Pages /Count 0 >>\nendobj\ntrailer\n"
                                        "<< /Root 1 0 R >>\n%%EOF\n");
        QTest::newRow("PDF whose revisions carry no startxref runs to its last end marker")
            << (firstRevision + secondRevision + QByteArray(64, '\0')) << all()
            << QList<Expected>{
                   {"PDF", "pdf", 0, qint64(firstRevision.size() + secondRevision.size())}};
        QTest::newRow("PDF without startxref whose update never ends is cut short before it")
            << (firstRevision + "2 0 obj\n<< /Length 900 >>\nstream\n" + QByteArray(100, 'z'))
            << all() << QList<Expected>{{"PDF", "pdf", 0, firstRevision.size(), true}};
        QTest::newRow("PDF whose update leads elsewhere is cut short before it")
            << (pdf() + once.mid(pdf().size()).replace("startxref\n", "startxref\n1") +
                QByteArray(8, '\0'))
            << all() << QList<Expected>{{"PDF", "pdf", 0, pdf().size(), true}};

        const QByteArray archive = zip({{"a.txt", "hello"}, {"b.txt", "world!"}}, "0123456789");
        QTest::newRow("ZIP length takes in the end record and its comment")
            << (QByteArray(5, '\0') + archive + QByteArray(40, '\0')) << all()
            << QList<Expected>{{"ZIP/Office", "zip", 5, archive.size()}};
        const QByteArray holding = zip({{"picture.png", png(10)}});
        QTest::newRow("a PNG stored in a whole ZIP is part of it")
            << (holding + QByteArray(8, '\0')) << all()
            << QList<Expected>{{"ZIP/Office", "zip", 0, holding.size()}};

        const QByteArray picture = gif(QByteArray("ab\0;cd\0;ef", 10) + QByteArray(300, 'g'));
        QTest::newRow("GIF data holding 00 3B runs on to the real trailer")
            << (QByteArray(2, 'x') + picture + QByteArray::fromHex("003B") + QByteArray(6, '\0'))
            << all() << QList<Expected>{{"GIF", "gif", 2, picture.size()}};
        // A small picture inside one of a GIF's sub-blocks is part of it while its blocks go on
        // as a GIF's do; past where they broke off, the picture was written over it and cuts it.
        const QByteArray inner = png(10);
        const QByteArray holder = gif(inner + QByteArray(120, 'g'));
        const qint64 innerAt = holder.indexOf(inner);
        QTest::newRow("a picture in a whole GIF's sub-block is part of it")
            << (holder + QByteArray(8, '\0')) << all()
            << QList<Expected>{{"GIF", "gif", 0, holder.size()}};
        QTest::newRow("a picture in a broken-off GIF's last sub-blocks cuts it")
            << (holder.chopped(1) + QByteArray(8, 'x')) << all()
            << QList<Expected>{{"GIF", "gif", 0, innerAt, true},
                               {"PNG", "png", innerAt, inner.size()}};
        // The same over megabytes of sub-blocks, more than the source holds in memory at once.
        const QByteArray longHolder = gif(QByteArray(9 * MiB, 'g') + inner + QByteArray(333, 'g'));
        QTest::newRow("a picture in a 9 MiB GIF's sub-block is part of it")
            << (longHolder + QByteArray(5, '\0')) << all()
            << QList<Expected>{{"GIF", "gif", 0, longHolder.size()}};
        const QByteArray longGif = gif(QByteArray(9 * MiB + 333, 'g'));
        QTest::newRow("a 9 MiB GIF cut short by the source's end")
            << longGif.left(longGif.size() - 1000) << all()
            << QList<Expected>{{"GIF", "gif", 0, longGif.size() - 1000, true}};

        QByteArray bigPages = sqliteHeader(1, 3);
        bigPages += QByteArray(3 * 65536 - bigPages.size() + 100, '\0');
        QTest::newRow("SQLite page size field 1 means 65,536")
            << bigPages << all() << QList<Expected>{{"SQLite", "db", 0, 196608}};

        QByteArray smallPages = sqliteHeader(256, 3) + QByteArray(2048, '\0');
        QTest::newRow("SQLite page size 256 is no database")
            << smallPages << all() << QList<Expected>{};

        // Every database's first page is its schema's table.
        QByteArray noSchema = sqliteHeader(4096, 2).leftJustified(8192, 'd');
        noSchema[100] = 'd';
        QTest::newRow("an SQLite header whose first page holds no table is no database")
            << noSchema << all() << QList<Expected>{};

        // A type box and padding: nothing a player opens.
        QTest::newRow("a media type box and padding hold nothing")
            << (QByteArray(64, '\0') + ftypBox("isom") + box("free", QByteArray(200, '\0')) +
                QByteArray(64, 'x'))
            << all() << QList<Expected>{};

        QByteArray shortDb = sqliteHeader(4096, 10) + QByteArray(5000, '\0');
        QTest::newRow("a file cut short by the end of the source says so")
            << shortDb << all()
            << QList<Expected>{{"SQLite", "db", 0, qint64(shortDb.size()), true}};

        const QByteArray mp4 = ftypBox("isom") + box("mdat", QByteArray(40, 'v'));
        QByteArray early(3, 'z');
        early += "ftyp";
        early += QByteArray(60, '\0');
        QTest::newRow("ftyp at position 3 has no room for its size field")
            << early << all() << QList<Expected>{};
        QTest::newRow("ftyp at position 4 starts a file at 0")
            << (mp4 + QByteArray(20, '\0')) << all()
            << QList<Expected>{{"MP4", "mp4", 0, qint64(mp4.size())}};

        const QByteArray m4a = ftypBox("M4A ") + box("mdat", QByteArray(40, 'a'));
        QTest::newRow("M4A brand with a trailing space")
            << (QByteArray(16, '\0') + m4a + QByteArray(16, '\0')) << all()
            << QList<Expected>{{"M4A", "m4a", 16, qint64(m4a.size())}};

        const QByteArray heic = ftypBox("heic") + box("meta", QByteArray(12, 'm'));
        const QByteArray mov = ftypBox("qt  ") + box("moov", QByteArray(12, 'm'));
        // Boxes are walked while they look like boxes, so the two are kept apart by a gap.
        QTest::newRow("HEIC and QuickTime brands")
            << (heic + QByteArray(8, '\0') + mov + QByteArray(8, '\0')) << all()
            << QList<Expected>{{"HEIC", "heic", 0, qint64(heic.size())},
                               {"QuickTime", "mov", qint64(heic.size() + 8), qint64(mov.size())}};

        const QByteArray document = pdf();
        QTest::newRow("only PDF wanted: no ISO file is looked for")
            << (mp4 + QByteArray(8, '\0') + document) << Carver::Categories{Category::Pdf}
            << QList<Expected>{{"PDF", "pdf", qint64(mp4.size() + 8), document.size()}};
        QTest::newRow("audio wanted, video not: an MP4 is found but not written")
            << (mp4 + QByteArray(8, '\0') + m4a + QByteArray(8, '\0'))
            << Carver::Categories{Category::Audio}
            << QList<Expected>{{"M4A", "m4a", qint64(mp4.size() + 8), qint64(m4a.size())}};

        QTest::newRow("text after a movie is not taken for more boxes")
            << (QByteArray(4, '\0') + mp4 +
                QByteArray("Dear Anna, the photos from Sunday are attached."))
            << all() << QList<Expected>{{"MP4", "mp4", 4, qint64(mp4.size())}};

        // Clips saved one after another each end at the next one's type box; one with media
        // data and no index there had its index, written after its data, written over.
        const QByteArray clip =
            ftypBox("isom") + box("mdat", QByteArray(40, 'v')) + box("moov", QByteArray(24, 'i'));
        QTest::newRow("a clip whose index the next clip was written over is marked cut")
            << (mp4 + clip + QByteArray(8, '\0')) << all()
            << QList<Expected>{{"MP4", "mp4", 0, qint64(mp4.size()), true},
                               {"MP4", "mp4", qint64(mp4.size()), qint64(clip.size())}};

        const QByteArray large = ftypBox("isom") + bigEndian32(1) + QByteArray("mdat") +
                                 be64(16 + 64) + QByteArray(64, 'L');
        QTest::newRow("a 64-bit last box is carved whole")
            << (large + QByteArray(8, '\0')) << all()
            << QList<Expected>{{"MP4", "mp4", 0, qint64(large.size())}};

        const QByteArray open =
            ftypBox("isom") + bigEndian32(0) + QByteArray("mdat") + QByteArray(50, 'o');
        QTest::newRow("a box to the end runs up to the next file")
            << (open + png(10)) << all()
            << QList<Expected>{{"MP4", "mp4", 0, qint64(open.size())},
                               {"PNG", "png", qint64(open.size()), png(10).size()}};
        QTest::newRow("a box to the end runs to the end of the source")
            << open << all() << QList<Expected>{{"MP4", "mp4", 0, qint64(open.size())}};

        // An "ftyp" box whose brands are no text, that is too long for a list of brands or that
        // no box follows is four bytes met by chance: nothing begins there, and the picture in
        // what it claims is found.
        const QByteArray chanceBox = bigEndian32(4000) + "ftypisom" + QByteArray(188, '\0');
        QByteArray chanceSource = chanceBox + png(40);
        chanceSource += QByteArray(4100 - chanceSource.size(), '\0');
        QTest::newRow("an ftyp met by chance begins nothing: a picture in it is found")
            << chanceSource << all() << QList<Expected>{{"PNG", "png", 200, png(40).size()}};

        const QByteArray cut = ftypBox("isom") + box("mdat", QByteArray(400, 'c')).left(100);
        QTest::newRow("an ISO file past the end is clamped and marked")
            << cut << all() << QList<Expected>{{"MP4", "mp4", 0, qint64(cut.size()), true}};

        QTest::newRow("a header at the very end without its footer gives nothing")
            << (png(4) + QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(3, 'x')) << all()
            << QList<Expected>{{"PNG", "png", 0, png(4).size()}};

        // Files written over in part: each ends where the next file found begins (or where its
        // structure breaks off, when that comes first) and is marked, and the files that begin
        // inside what it seemed to cover are found too.
        QByteArray pngCut = png(1000).left(8 + 25 + 8 + 50);
        const qint64 pngBreak = 8 + 25 + 12 + 1000; // where the walk looks for the next chunk
        QByteArray pngSource = pngCut + png(30);
        pngSource += QByteArray(pngBreak + 20 - pngSource.size(), '\0');
        QTest::newRow("a PNG cut short, and one that begins inside what it claimed")
            << pngSource << all()
            << QList<Expected>{{"PNG", "png", 0, pngCut.size(), true},
                               {"PNG", "png", pngCut.size(), png(30).size()}};
        const QByteArray archived = zip({{"a.txt", QByteArray(300, 'a')}});
        const QByteArray cutByOthers = jpegCutShort(40);
        QTest::newRow("a JPEG cut short ends where the PNG written over it begins")
            << (cutByOthers + png(600) + archived + QByteArray(16, '\0')) << all()
            << QList<Expected>{
                   {"JPEG", "jpg", 0, cutByOthers.size(), true},
                   {"PNG", "png", cutByOthers.size(), png(600).size()},
                   {"ZIP/Office", "zip", cutByOthers.size() + png(600).size(), archived.size()}};
        // Its thumbnail lies in a segment the walk followed: it is a file of its own, inside the
        // picture, and ends nothing.
        const QByteArray thumbnail = jpeg(12);
        const QByteArray cutWithThumbnail =
            jpegCutShort(40, jpegSegment(0xE1, QByteArray("Exif\0\0", 6) + thumbnail));
        // Room in the source for the thumbnail written apart: what is written in all stays
        // within the source's size.
        QTest::newRow("a JPEG cut short keeps the thumbnail it holds")
            << (cutWithThumbnail + png(600) + QByteArray(1024, '\0')) << all()
            << QList<Expected>{{"JPEG", "jpg", 0, cutWithThumbnail.size(), true},
                               {"JPEG", "jpg", 2 + 4 + 6, thumbnail.size()},
                               {"PNG", "png", cutWithThumbnail.size(), png(600).size()}};

        const QByteArray jpegCut = jpegCutShort(40);
        QTest::newRow("a JPEG cut short where the next one begins")
            << (jpegCut + jpeg(50) + QByteArray(4, '\0')) << all()
            << QList<Expected>{{"JPEG", "jpg", 0, jpegCut.size(), true},
                               {"JPEG", "jpg", jpegCut.size(), jpeg(50).size()}};

        const QByteArray archiveCut = zip({{"big.bin", QByteArray(3000, 'b')}}).left(30 + 7 + 200);
        const qint64 zipBreak = 30 + 7 + 3000;
        QByteArray zipSource = archiveCut + pdf() + QByteArray(40, '\0');
        zipSource += QByteArray(zipBreak + 10 - zipSource.size(), '\0');
        QTest::newRow("a ZIP cut short, and a PDF written over its data")
            << zipSource << all()
            << QList<Expected>{{"ZIP/Office", "zip", 0, archiveCut.size(), true},
                               {"PDF", "pdf", archiveCut.size(), pdf().size()}};

        // A file that ends inside the next file's structure was written over there: it is cut
        // short where that file begins, and that file is recovered whole.
        const QByteArray cutByEndInside = jpegCutShort(40);
        const QByteArray endInside =
            CarvedFiles::pngHolding(QByteArray::fromHex("FFD9") + QByteArray(300, 'p'));
        QTest::newRow("a JPEG whose end marker lies in the PNG written over it is cut short")
            << (cutByEndInside + endInside + QByteArray(16, '\0')) << all()
            << QList<Expected>{{"JPEG", "jpg", 0, cutByEndInside.size(), true},
                               {"PNG", "png", cutByEndInside.size(), endInside.size()}};
        // Marker pairs in the next file's data read as segments carry the walk past its start.
        const QByteArray segmentsInside = CarvedFiles::pngHolding(
            QByteArray::fromHex("FFE10004ABCD") + QByteArray(200, 'p') +
            QByteArray::fromHex("FFFE0006") + "note" + QByteArray(200, 'p'));
        QTest::newRow("a JPEG whose walk reads segments in the PNG written over it ends there")
            << (cutByEndInside + segmentsInside + QByteArray(16, '\0')) << all()
            << QList<Expected>{{"JPEG", "jpg", 0, cutByEndInside.size(), true},
                               {"PNG", "png", cutByEndInside.size(), segmentsInside.size()}};
        // An archive of three entries cut in the third: its later entries are pieces of it, not
        // archives of their own.
        const QByteArray threeEntries = zip({{"one.txt", QByteArray(400, '1')},
                                             {"two.txt", QByteArray(400, '2')},
                                             {"three.txt", QByteArray(3000, '3')}});
        const QByteArray zipCutInThird = threeEntries.left(2 * (30 + 7 + 400) + 30 + 9 + 100);
        QTest::newRow("a ZIP cut short in its third entry is one piece")
            << (zipCutInThird + png(300) + QByteArray(3000, '\0')) << all()
            << QList<Expected>{{"ZIP/Office", "zip", 0, zipCutInThird.size(), true},
                               {"PNG", "png", zipCutInThird.size(), png(300).size()}};
        // Each kind cut short by each kind the carver finds: what is left of the first (its
        // walk breaks off somewhere in what was written over it, or finds its end in another
        // file) ends where the second begins, marked; the second is whole, and so are the files
        // after it. The document's end marker it searches for lies in a whole one at the end.
        const QByteArray lettersData = QByteArray("abcdefghijklmnopqrstuvwxyz").repeated(800);
        const QList<std::pair<const char *, QByteArray>> cutHeads = {
            {"JPEG", jpegCutShort(300)},
            {"PNG", png(3000).left(8 + 25 + 8 + 500)},
            {"GIF", gif(QByteArray(3000, 'g')).left(900)},
            {"PDF", pdfAround(3000).head + QByteArray(500, 'z')},
            {"ZIP/Office", zip({{"one.txt", lettersData.left(3000)},
                                {"two.txt", lettersData.left(3000)},
                                {"three.txt", lettersData.left(3000)}})
                               .left(30 + 7 + 3000 + 30 + 7 + 1000)},
        };
        const QList<std::tuple<const char *, const char *, QByteArray>> nextFiles = {
            {"JPEG", "jpg", jpeg(500)},
            {"PNG", "png", png(400)},
            {"GIF", "gif", gif(QByteArray(300, 'h'))},
            {"PDF", "pdf", pdf()},
            {"ZIP/Office", "zip", zip({{"next.txt", lettersData.left(500)}})},
            {"SQLite", "db", sqliteHeader(512, 4).leftJustified(2048, '\0')},
            {"MP4", "mp4", ftypBox("isom") + box("mdat", QByteArray(200, 'v'))},
        };
        const QByteArray lastPicture = png(60);
        const QByteArray lastDocument = pdf();
        const auto extensionOf = [](const QString &type) {
            return type == "JPEG"         ? QStringLiteral("jpg")
                   : type == "ZIP/Office" ? QStringLiteral("zip")
                                          : type.toLower();
        };
        for (const auto &[cutType, head] : cutHeads) {
            for (const auto &[nextType, nextExt, next] : nextFiles) {
                const QByteArray gap(4096, '\0');
                const qint64 last = head.size() + next.size() + lastPicture.size() + gap.size();
                QTest::newRow(qPrintable(QStringLiteral("%1 cut short by %2")
                                             .arg(QLatin1String(cutType), QLatin1String(nextType))))
                    << (head + next + lastPicture + gap + lastDocument + QByteArray(64, '\0'))
                    << all()
                    << QList<Expected>{
                           {cutType, extensionOf(QLatin1String(cutType)), 0, head.size(), true},
                           {nextType, nextExt, head.size(), next.size()},
                           {"PNG", "png", head.size() + next.size(), lastPicture.size()},
                           {"PDF", "pdf", last, lastDocument.size()}};
            }
        }
        // As found on a card: an archive of about 80 KB written over from 26 KiB on by a whole
        // photo, and a little further by a picture; between them two small entries of the
        // archive survive, which its walk reads on through. The photo lies in the first entry's
        // data, which it changed (its checksum no longer agrees) or which is compressed: no
        // file of the archive's own lies there, it was written over. The entries that survive
        // are a piece of the archive found on its own, cut short where the picture begins.
        for (const auto &[method, name] :
             {std::pair(quint16(0), "stored"), std::pair(quint16(8), "compressed")}) {
            QByteArray card = zip({{"big1.bin", lettersData.left(20000) + lettersData.left(17000)},
                                   {"b.bin", lettersData.left(1000)},
                                   {"c.bin", lettersData.left(2000)},
                                   {"big2.bin", lettersData.left(20000) + lettersData.left(10000)}},
                                  {}, method);
            const QByteArray photo = jpeg(9930 - 2 - 69 - 19 - 14 - 2);
            const qint64 photoAt = 26624;
            const qint64 pictureAt = 78 * 512;
            card.replace(photoAt, photo.size(), photo);
            card.replace(pictureAt, png(700).size(), png(700));
            const qint64 survivingEntries = 30 + 8 + 37000;
            QTest::newRow(qPrintable(
                QStringLiteral("an archive written over by a photo and a picture, %1 entries")
                    .arg(QLatin1String(name))))
                << (card + QByteArray(512, '\0')) << all()
                << QList<Expected>{
                       {"ZIP/Office", "zip", 0, photoAt, true},
                       {"JPEG", "jpg", photoAt, photo.size()},
                       {"ZIP/Office", "zip", survivingEntries, pictureAt - survivingEntries, true},
                       {"PNG", "png", pictureAt, png(700).size()}};
        }
        // The same for a picture whose data chunk was written over in the middle: its walk
        // goes on to its end, but the chunk's checksum shows the photo is no part of it.
        QByteArray overwrittenPicture = CarvedFiles::pngHolding(QByteArray(5000, 'p'));
        const QByteArray photoInPicture = jpeg(500);
        overwrittenPicture.replace(1024, photoInPicture.size(), photoInPicture);
        QTest::newRow("a picture whose data was written over by a photo in its middle")
            << (overwrittenPicture + QByteArray(100, '\0')) << all()
            << QList<Expected>{{"PNG", "png", 0, 1024, true},
                               {"JPEG", "jpg", 1024, photoInPicture.size()}};
        // Cut exactly where its next entry began, by another archive: the second is no entry of
        // the first, and is written on its own.
        const QByteArray firstArchive =
            zip({{"one.txt", lettersData.left(700)}, {"two.txt", lettersData.left(900)}});
        const QByteArray secondArchive =
            zip({{"other.txt", lettersData.left(400)}, {"more.txt", lettersData.left(300)}});
        const qint64 atEntry = 30 + 7 + 700;
        QTest::newRow("an archive cut at an entry header by another archive")
            << (firstArchive.left(atEntry) + secondArchive + QByteArray(300, '\0')) << all()
            << QList<Expected>{{"ZIP/Office", "zip", 0, atEntry, true},
                               {"ZIP/Office", "zip", atEntry, secondArchive.size()}};

        // Files of kinds not asked for still end the one before them.
        const QByteArray gifCut = gif(QByteArray(3000, 'g')).left(900);
        const QByteArray pdfAfterGif = pdf();
        const QByteArray zipAfterPdf = zip({{"a.txt", QByteArray(300, 'a')}});
        QTest::newRow("only pictures wanted: a GIF cut short ends where a PDF begins")
            << (gifCut + pdfAfterGif + zipAfterPdf + QByteArray(600, '\0'))
            << Carver::Categories{Category::Image}
            << QList<Expected>{{"GIF", "gif", 0, gifCut.size(), true}};

        // Followed but not written, a whole archive of a kind not asked for holds nothing back.
        const QByteArray storedPicture = zip({{"picture.png", png(10)}});
        QTest::newRow("only pictures wanted: a picture in a whole archive is still recovered")
            << (storedPicture + QByteArray(8, '\0')) << Carver::Categories{Category::Image}
            << QList<Expected>{{"PNG", "png", 30 + 11, png(10).size()}};
        QTest::newRow("nothing wanted: nothing found")
            << (png(4) + mp4) << Carver::Categories{} << QList<Expected>{};
    }

    void carvesAsTheTableSays()
    {
        QFETCH(QByteArray, source);
        QFETCH(Carver::Categories, enabled);
        QFETCH(QList<Expected>, expected);

        const QString path = writeSource(source);
        const QString output = freshOutput();
        // A note of the user's in the folder already, which no run touches.
        QVERIFY(QDir().mkpath(output));
        QVERIFY(writeBytes(QFile::encodeName(output + "/notes.txt"), "keep me"));
        QList<Carver::Recovered> found;
        Carver::Hooks hooks;
        hooks.found = [&found](const Carver::Recovered &file) { found.append(file); };
        const Carver::ScanResult result = Carver::scan({path}, output, enabled, 0, hooks);

        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QVERIFY(result.unwritten.isEmpty());
        QCOMPARE(result.files, found);
        QCOMPARE(result.files.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const Carver::Recovered &file = result.files[i];
            const Expected &want = expected[i];
            QCOMPARE(file.type, want.type);
            QCOMPARE(file.ext, want.ext);
            QCOMPARE(file.offset, want.offset);
            QCOMPARE(file.bytes, want.bytes);
            QCOMPARE(file.partial, want.partial);
            QCOMPARE(file.path,
                     output + QStringLiteral("/recovered_%1.").arg(i + 1, 5, 10, QChar(u'0')) +
                         want.ext);
            QFile written(file.path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), source.mid(want.offset, want.bytes));
        }
        QCOMPARE(QDir(output).entryList(QDir::Files).size(), expected.size() + 1);
        QFile note(output + "/notes.txt");
        QVERIFY(note.open(QIODevice::ReadOnly));
        QCOMPARE(note.readAll(), QByteArray("keep me"));
        QFile read(path);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), source);
    }

    // The scan reads 8 MiB chunks, each in four slices read side by side in 256 KiB pieces: a
    // header across any of those borders is found once. A header whose field lies before its
    // signature (an ISO media box's size before its "ftyp") is judged by it at a border too:
    // the signature at a slice's or a chunk's first byte, a few bytes past or before one, or at
    // the first of the bytes a piece carries from the one before. After bytes that are no
    // box's size it begins no file (such a header once ran to the source's end, and five of
    // them wrote more than the source holds); a real file there is written whole.
    void headerAcrossABorderIsFound_data()
    {
        QTest::addColumn<QByteArray>("placed");
        QTest::addColumn<QList<qint64>>("at");
        QTest::addColumn<bool>("files"); // each one placed is a file, written whole
        QTest::newRow("across two chunks") << png(20) << QList<qint64>{8 * MiB - 3} << true;
        QTest::newRow("across two slices") << png(20) << QList<qint64>{2 * MiB - 5} << true;
        QTest::newRow("across two pieces")
            << png(20) << QList<qint64>{6 * MiB + 256 * 1024 - 1} << true;
        QTest::newRow("in a chunk's last bytes")
            << png(20) << QList<qint64>{16 * MiB - png(20).size()} << true;
        // Where "ftyp" lies, each placed one's four bytes before it coming first.
        const QList<qint64> ftypAt = {2 * MiB,      4 * MiB + 2,  6 * MiB + 256 * 1024 - 63,
                                      8 * MiB,      10 * MiB - 3, 12 * MiB - 1};
        QList<qint64> at;
        for (qint64 ftyp : ftypAt)
            at << ftyp - 4;
        QTest::newRow("media type signatures after no box's size, at borders")
            << (QByteArray("typA") + "ftypisom" + QByteArray(4, '\0') + "isomiso2" +
                QByteArray(64, 'x'))
            << at << false;
        QTest::newRow("media files whose type box lies at borders")
            << (ftypBox("isom") + box("mdat", QByteArray(600, 'v'))) << at << true;
    }

    void headerAcrossABorderIsFound()
    {
        QFETCH(QByteArray, placed);
        QFETCH(QList<qint64>, at);
        QFETCH(bool, files);
        const QString path = m_dir.filePath(QStringLiteral("border.img"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(20 * MiB));
        for (qint64 where : at) {
            QVERIFY(file.seek(where));
            file.write(placed);
        }
        file.close();
        const QString output = freshOutput();
        const QByteArray beside = QFile::encodeName(output + QStringLiteral("-beside.txt"));
        QVERIFY(writeBytes(beside, "keep me"));

        qint64 progressCalls = 0;
        qint64 lastRead = 0;
        Carver::Hooks hooks;
        hooks.progress = [&](qint64 read, qint64 total) {
            ++progressCalls;
            lastRead = read;
            QCOMPARE(total, 20 * MiB);
        };
        const Carver::ScanResult result = Carver::scan({path}, output, all(), 0, hooks);
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        qint64 written = 0;
        for (const Carver::Recovered &found : result.files)
            written += QFileInfo(found.path).size();
        QVERIFY2(written <= 20 * MiB, qPrintable(QStringLiteral("%1 MiB written of 20")
                                                     .arg(double(written) / MiB)));
        QCOMPARE(result.pastByteLimit, 0);
        QCOMPARE(result.files.size(), files ? at.size() : 0);
        for (qsizetype i = 0; i < result.files.size(); ++i) {
            QCOMPARE(result.files[i].offset, at[i]);
            QCOMPARE(result.files[i].bytes, placed.size());
            QVERIFY(!result.files[i].partial);
            QFile copy(result.files[i].path);
            QVERIFY(copy.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), placed);
        }
        QCOMPARE(progressCalls, 3);
        QCOMPARE(lastRead, 20 * MiB);
        QFile besideFile(QFile::decodeName(beside));
        QVERIFY(besideFile.open(QIODevice::ReadOnly));
        QCOMPARE(besideFile.readAll(), QByteArray("keep me"));
    }

    // Headers without an end: the search for the end of each reaches as far as its format
    // allows, and what one search found (nothing) serves the next; the end markers are found in
    // the scan's own pass, so the source is read once, however many such headers it holds.
    // A document's head has its objects to go by: each is written, cut short where they stop.
    void headersWithoutAnEndAreSearchedPastOnce_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("reads"); // the source's size, at most so many times
        QTest::newRow("PDF") << QByteArray("%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n")
                             << true << 1;
        // Sizes given after the data: the archive's end record is searched for.
        QTest::newRow("streamed ZIP")
            << (QByteArray::fromHex("504B0304140008000000000000000000000000000000000000000100"
                                    "0000") +
                "a")
            << false << 1;
    }

    void headersWithoutAnEndAreSearchedPastOnce()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, written);
        QFETCH(int, reads);
        if (!bytesRead())
            QSKIP("this system does not count what a process reads");
        constexpr qint64 size = 16 * MiB;
        const QString path = m_dir.filePath(QStringLiteral("bare-headers.img"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
        for (qint64 at = 0; at < size; at += 64 * 1024) {
            QVERIFY(file.seek(at));
            file.write(header);
        }
        file.close();

        const qint64 before = *bytesRead();
        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, {});
        const qint64 read = *bytesRead() - before;
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        if (written) {
            QCOMPARE(result.files.size(), int(size / (64 * 1024)));
            for (const Carver::Recovered &file : result.files) {
                QCOMPARE(file.offset % (64 * 1024), 0);
                QCOMPARE(file.bytes, header.size()); // its objects stop where zeros begin
                QVERIFY(file.partial);
            }
        } else {
            QVERIFY(result.files.isEmpty());
        }
        QVERIFY2(
            read <= reads * size + size / 8,
            qPrintable(
                QStringLiteral("read %1 MiB of a %2 MiB source").arg(read / MiB).arg(size / MiB)));
    }

    // Heads of documents without their ends, one every 16 KiB, and one whole document at the
    // end (its cross-reference offset leading home, or none): each head is cut short where the
    // next begins instead of running on to the last end marker through every head after it, so
    // all that is written comes to no more than the source.
    void documentHeadsWriteNoMoreThanTheSource_data()
    {
        QTest::addColumn<QByteArray>("last");
        QTest::newRow("a whole document at the end") << pdf();
        QTest::newRow("one without a cross-reference offset at the end")
            << QByteArray("%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n"
                          "%%EOF\n");
    }

    void documentHeadsWriteNoMoreThanTheSource()
    {
        QFETCH(QByteArray, last);
        constexpr qint64 step = 16 * 1024;
        constexpr int heads = 64;
        const QByteArray head =
            "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Length "
            "100000 >>\nstream\n" +
            QByteArray(1500, 'z');
        QByteArray source(heads * step, '.');
        for (int i = 0; i < heads; ++i)
            source.replace(i * step, head.size(), head);
        source += last + QByteArray(100, '\0');
        const Carver::ScanResult result =
            Carver::scan({writeSource(source)}, freshOutput(), all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        qint64 written = 0;
        for (const Carver::Recovered &file : result.files)
            written += QFileInfo(file.path).size();
        QVERIFY2(
            written <= source.size(),
            qPrintable(QStringLiteral("%1 bytes written of %2").arg(written).arg(source.size())));
        QCOMPARE(result.files.size(), heads + 1);
        for (int i = 0; i < heads; ++i) {
            QCOMPARE(result.files[i].offset, i * step);
            QCOMPARE(result.files[i].bytes, step);
            QVERIFY(result.files[i].partial);
        }
        QCOMPARE(result.files.last().offset, heads * step);
        QCOMPARE(result.files.last().bytes, last.size());
    }

    // Database headers inside one another's pages, off their sectors (a crafted image: each
    // claims the pages up to the image's end, so each lies in the pages of the one before as a
    // row's bytes would), and a whole photo after them: every one is written, each as far as
    // the one before allows, yet all that is written comes to no more than the source, and the
    // photo comes back byte for byte.
    void nestedFragmentsWriteNoMoreThanTheSource()
    {
        constexpr qint64 kClaimed = 1024 * 1024;
        QByteArray source(kClaimed, 'r');
        for (int k = 0; k < 20; ++k) {
            const qint64 at = 100 + k * 4104;
            const QByteArray head = sqliteHeader(4096, quint32((kClaimed - at) / 4096));
            source.replace(at, head.size(), head);
        }
        const QByteArray photo = jpeg(3000);
        source += photo + QByteArray(4096, '\0');
        const Carver::ScanResult result =
            Carver::scan({writeSource(source)}, freshOutput(), all(), 0, {});
        qint64 written = 0;
        for (const Carver::Recovered &file : result.files)
            written += file.bytes;
        QVERIFY2(written <= source.size(),
                 qPrintable(QStringLiteral("wrote %1 bytes of a %2-byte source")
                                .arg(written)
                                .arg(source.size())));
        QVERIFY(result.files.size() >= 2);
        QCOMPARE(result.files.first().offset, 100);
        const Carver::Recovered &last = result.files.last();
        QCOMPARE(last.offset, kClaimed);
        QFile back(last.path);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), photo);
    }

    // An archive of stored photos cut at 80 % of the image: every photo it still holds whole is
    // written apart from it, though the archive's bytes and theirs come to more than the image
    // holds: each byte of the image counts once.
    void photosInACutArchiveAreEachWritten()
    {
        QList<std::pair<QByteArray, QByteArray>> entries;
        for (int i = 0; i < 200; ++i)
            entries.append({"DCIM/IMG_" + QByteArray::number(1000 + i) + ".JPG",
                            jpeg(20000 + 37 * i)});
        const QByteArray archive = zip(entries);
        const qint64 cut = archive.size() * 8 / 10;
        QByteArray source = archive.left(cut);
        source += QByteArray(archive.size() - cut, '\0');
        QList<qint64> wholePhotos;
        for (qint64 at = 0, i = 0; i < entries.size(); ++i) {
            const qint64 data = at + 30 + entries[i].first.size();
            at = data + entries[i].second.size();
            if (at <= cut)
                wholePhotos << data;
        }
        const Carver::ScanResult result =
            Carver::scan({writeSource(source)}, freshOutput(), all(), 0, {});
        QCOMPARE(result.pastByteLimit, 0);
        // And the photo the cut runs through, as far as it goes, marked.
        QCOMPARE(result.files.size(), wholePhotos.size() + 2);
        QVERIFY(result.files.last().partial);
        QCOMPARE(result.files[0].type, QStringLiteral("ZIP/Office"));
        QVERIFY(result.files[0].partial);
        for (qsizetype i = 0; i < wholePhotos.size(); ++i) {
            const Carver::Recovered &photo = result.files[i + 1];
            QCOMPARE(photo.offset, wholePhotos[i]);
            QVERIFY(!photo.partial);
            QFile written(photo.path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QVERIFY(written.readAll() == entries[i].second);
        }
    }

    // More fakes than one run writes, then a real photo and picture, both always written. Fakes
    // that hold nothing (a header and an end with nothing between, a frame without the tables
    // any decoder needs) are no files: none is written. Fragments (archive entries and no more,
    // frames a motion-JPEG decoder reads but nothing verifies) one on every 4 KiB cluster make a
    // run of one family's headers: its first few are written, the rest counted by none. Spaced
    // further apart, or when they pass their checks (real pictures of a pixel), they are written
    // up to the file limit, and each real file takes the place of one; no more files than the
    // limit are left in the folder.
    void fakesNeverHideAFile_data()
    {
        QTest::addColumn<QByteArray>("fake");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<int>("outcome");
        const int none = int(Fakes::NotWritten);
        const int run = int(Fakes::RunsFirstWritten);
        const int limit = int(Fakes::WrittenToTheLimit);
        QTest::newRow("48-byte JPEGs without a frame header")
            << (QByteArray::fromHex("FFD8") +
                jpegSegment(0xE0, QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14)) +
                jpegSegment(0xDA, QByteArray::fromHex("03010002110311003F00")) +
                QByteArray(10, 's') + QByteArray::fromHex("FFD9"))
            << 4096 << none;
        QTest::newRow("GIFs without an image")
            << (QByteArray("GIF89a") + QByteArray::fromHex("10001000000000") + ';') << 4096 << none;
        QTest::newRow("PNGs without image data")
            << (QByteArray::fromHex("89504E470D0A1A0A") +
                CarvedFiles::pngChunk("IHDR", QByteArray::fromHex("00000010000000100802000000")) +
                CarvedFiles::pngChunk("IEND", {}))
            << 4096 << none;
        QTest::newRow("60-byte JPEGs with a frame header and no tables")
            << craftedHeader(Crafted::JpegWithoutTables, 0) << 4096 << none;
        const QByteArray entries =
            zip({{"a.txt", QByteArray(100, 'z')}, {"b.txt", QByteArray(100, 'y')}}).left(135);
        QTest::newRow("archive entries and no more, on every cluster") << entries << 4096 << run;
        // Its quantisation table, no Huffman tables: a motion-JPEG frame, unverified.
        const QByteArray frame = craftedHeader(Crafted::JpegWithoutTables, 0);
        const QByteArray motion =
            frame.left(20) + jpegSegment(0xDB, QByteArray(1, '\0') + QByteArray(64, 'q')) +
            frame.mid(20);
        QTest::newRow("JPEGs without Huffman tables, on every cluster") << motion << 4096 << run;
        QTest::newRow("archive entries and no more, 64 KiB apart") << entries << 65536 << limit;
        QTest::newRow("JPEGs without Huffman tables, 64 KiB apart") << motion << 65536 << limit;
        // Real pictures, each of a pixel or so: larger files found after them still come first.
        QTest::newRow("GIFs of a pixel") << gif(QByteArray(4, 'g')) << 4096 << limit;
        // So for pictures of a pixel larger than most (a JPEG's tables), by their own header.
        QTest::newRow("JPEGs of a pixel by cjpeg") << jpegOfAPixel({}) << 4096 << limit;
        QTest::newRow("JPEGs of a pixel by cjpeg -optimize")
            << jpegOfAPixel({QStringLiteral("-optimize")}) << 4096 << limit;
    }

    void fakesNeverHideAFile()
    {
        QFETCH(QByteArray, fake);
        QFETCH(int, spacing);
        QFETCH(int, outcome);
        if (fake.isEmpty())
            QSKIP("cjpeg is not installed");
        const int fakes = Carver::kMaxFiles + 40;
        const QByteArray photo = jpeg(500);
        const QByteArray picture = png(300);
        // Sparse: the fakes 64 KiB apart make a source of 330 MB, nearly all of it a hole.
        const QString path = m_dir.filePath(QStringLiteral("fakes.img"));
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        const auto put = [fd](qint64 at, const QByteArray &bytes) {
            return ::pwrite(fd, bytes.constData(), size_t(bytes.size()), off_t(at)) ==
                   bytes.size();
        };
        for (int i = 0; i < fakes; ++i)
            QVERIFY(put(qint64(i) * spacing, fake));
        const qint64 photoAt = qint64(fakes) * spacing;
        const qint64 pictureAt = photoAt + photo.size() + 64;
        QVERIFY(put(photoAt, photo) && put(pictureAt, picture));
        QVERIFY(::ftruncate(fd, off_t(pictureAt + picture.size() + 64)) == 0);
        const QString output = freshOutput();
        int withdrawn = 0;
        Carver::Hooks hooks;
        hooks.withdrawn = [&withdrawn](const Carver::Recovered &) { ++withdrawn; };
        const Carver::ScanResult result = Carver::scan({path}, output, all(), 0, hooks);
        const bool toTheLimit = outcome == int(Fakes::WrittenToTheLimit);
        const qsizetype files = toTheLimit                             ? Carver::kMaxFiles
                                : outcome == int(Fakes::NotWritten) ? 2
                                                                      : 64 + 2;
        QCOMPARE(result.files.size(), files);
        QCOMPARE(result.pastFileLimit, toTheLimit ? fakes + 2 - Carver::kMaxFiles : 0);
        QCOMPARE(withdrawn, toTheLimit ? 2 : 0);
        QCOMPARE(QDir(output).entryList(QDir::Files).size(), files);
        const Carver::Recovered &photoFound = result.files[files - 2];
        const Carver::Recovered &pictureFound = result.files[files - 1];
        QCOMPARE(photoFound.offset, photoAt);
        QCOMPARE(pictureFound.offset, pictureAt);
        QVERIFY(!photoFound.partial && !pictureFound.partial);
        QFile photoFile(photoFound.path);
        QVERIFY(photoFile.open(QIODevice::ReadOnly));
        QCOMPARE(photoFile.readAll(), photo);
        QFile pictureFile(pictureFound.path);
        QVERIFY(pictureFile.open(QIODevice::ReadOnly));
        QCOMPARE(pictureFile.readAll(), picture);
        for (const Carver::Recovered &file : result.files)
            QVERIFY(QFileInfo::exists(file.path));
    }

    // Nothing but headers, back to back (a card filled with one pattern): none begins a file,
    // and the scan reads the source once, holds little, moves its progress on every chunk and
    // hears a stop at the next. Counted, not timed: bytes read, heap in use at each progress.
    void denseHeadersCostNoMoreThanAPass_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("start-of-image markers") << QByteArray::fromHex("FFD8");
        QTest::newRow("document headers") << QByteArray("%PDF-");
        QTest::newRow("document headers with a version") << QByteArray("%PDF-1.7\n");
        QTest::newRow("archive headers") << QByteArray::fromHex("504B0304");
    }

    void denseHeadersCostNoMoreThanAPass()
    {
        QFETCH(QByteArray, unit);
        if (!bytesRead() || !heapInUse())
            QSKIP("this system does not count what a process reads or holds");
        constexpr qint64 size = 16 * MiB;
        const QString path = writeSource(unit.repeated(int(size / unit.size()) + 1).left(size));

        const qint64 heapBefore = *heapInUse();
        qint64 heapMost = 0;
        int progressCalls = 0;
        Carver::Hooks hooks;
        hooks.progress = [&](qint64, qint64) {
            ++progressCalls;
            heapMost = std::max(heapMost, *heapInUse() - heapBefore);
        };
        const qint64 before = *bytesRead();
        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, hooks);
        const qint64 read = *bytesRead() - before;
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QVERIFY(result.files.isEmpty());
        QCOMPARE(progressCalls, int(size / (8 * MiB)));
        QVERIFY2(read <= size + size / 8,
                 qPrintable(QStringLiteral("read %1 MiB of %2").arg(read / MiB).arg(size / MiB)));
        QVERIFY2(heapMost <= 64 * MiB,
                 qPrintable(QStringLiteral("held %1 MiB more").arg(heapMost / MiB)));

        // A stop asked at the first progress is seen before the second chunk is carved.
        progressCalls = 0;
        Carver::Hooks stopping;
        stopping.isCancelled = [&progressCalls] { return progressCalls > 0; };
        stopping.progress = [&progressCalls](qint64, qint64) { ++progressCalls; };
        const Carver::ScanResult stopped = Carver::scan({path}, freshOutput(), all(), 0, stopping);
        QCOMPARE(stopped.end, Carver::ScanEnd::Cancelled);
        QCOMPARE(progressCalls, 1);
    }

    // Headers that vary, back to back (a card written full of them, each with one byte of its
    // own after it): each is judged by the bytes after it and none begins a file, so the
    // source is read once, little is held, and all that is written is the whole picture planted
    // after them; a stop asked at the first progress ends the run there, before the picture.
    // Counted, not timed.
    void variedHeadersCostNoMoreThanAPass_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::newRow("JPEG headers") << QByteArray::fromHex("FFD8FF");
        QTest::newRow("document headers with a version") << QByteArray("%PDF-1.");
        QTest::newRow("archive headers") << QByteArray::fromHex("504B0304");
        QTest::newRow("PNG signatures") << QByteArray::fromHex("89504E470D0A1A0A");
        QTest::newRow("media type boxes") << (bigEndian32(24) + "ftyp");
    }

    void variedHeadersCostNoMoreThanAPass()
    {
        QFETCH(QByteArray, unit);
        if (!bytesRead() || !heapInUse())
            QSKIP("this system does not count what a process reads or holds");
        constexpr qint64 size = 16 * MiB;
        QByteArray bytes;
        bytes.reserve(size + 4096);
        QRandomGenerator rng(3);
        while (bytes.size() < size) {
            bytes += unit;
            bytes += char(rng.bounded(256));
        }
        bytes.truncate(size);
        const QByteArray photo =
            jpeg(3000, jpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
        bytes += photo + QByteArray(1000, '\0');
        const QString path = writeSource(bytes);

        const qint64 heapBefore = *heapInUse();
        qint64 heapMost = 0;
        int progressCalls = 0;
        Carver::Hooks hooks;
        hooks.progress = [&](qint64, qint64) {
            ++progressCalls;
            heapMost = std::max(heapMost, *heapInUse() - heapBefore);
        };
        const qint64 before = *bytesRead();
        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, hooks);
        const qint64 read = *bytesRead() - before;
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QCOMPARE(result.files.size(), 1);
        QCOMPARE(result.files[0].offset, size);
        QCOMPARE(result.files[0].bytes, photo.size());
        QVERIFY(!result.files[0].partial);
        QFile written(result.files[0].path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), photo);
        QCOMPARE(result.foundCount(), 1);
        QCOMPARE(progressCalls, 3);
        QVERIFY2(read <= bytes.size() + bytes.size() / 8,
                 qPrintable(QStringLiteral("read %1 MiB of %2").arg(read / MiB).arg(size / MiB)));
        QVERIFY2(heapMost <= 64 * MiB,
                 qPrintable(QStringLiteral("held %1 MiB more").arg(heapMost / MiB)));

        progressCalls = 0;
        Carver::Hooks stopping;
        stopping.isCancelled = [&progressCalls] { return progressCalls > 0; };
        stopping.progress = [&progressCalls](qint64, qint64) { ++progressCalls; };
        const Carver::ScanResult stopped = Carver::scan({path}, freshOutput(), all(), 0, stopping);
        QCOMPARE(stopped.end, Carver::ScanEnd::Cancelled);
        QCOMPARE(progressCalls, 1);
        QVERIFY(stopped.files.isEmpty());
    }

    // Headers of one family back to back, each whole enough to pass the checks a header found
    // is judged by and each a little different (a card written full of crafted headers), then a
    // photo: past the first few of the run, its headers begin no file, so the run costs about a
    // pass, and the photo after it is written. Counted, not timed: files found, bytes read.
    void passingHeadersBeginFewFiles_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("databases every 32 bytes") << int(Crafted::Sqlite);
        QTest::newRow("14-byte GIFs") << int(Crafted::Gif);
        QTest::newRow("PNGs without image data") << int(Crafted::Png);
        QTest::newRow("document heads with an object") << int(Crafted::Pdf);
        QTest::newRow("archive entry headers") << int(Crafted::Zip);
        QTest::newRow("media type boxes and a box after each") << int(Crafted::IsoMedia);
        QTest::newRow("JPEGs without a frame header") << int(Crafted::Jpeg);
    }

    void passingHeadersBeginFewFiles()
    {
        QFETCH(int, family);
        if (!bytesRead())
            QSKIP("this system does not count what a process reads");
        constexpr qint64 size = 16 * MiB;
        QByteArray bytes = craftedRun(Crafted(family), size);
        const QByteArray photo =
            jpeg(3000, jpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
        bytes += photo + QByteArray(1000, '\0');
        const QString path = writeSource(bytes);
        const qint64 before = *bytesRead();
        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, {});
        const qint64 read = *bytesRead() - before;
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QVERIFY2(result.foundCount() <= 200,
                 qPrintable(QStringLiteral("%1 files found").arg(result.foundCount())));
        const Carver::Recovered &last = result.files.last();
        QCOMPARE(last.offset, size);
        QCOMPARE(last.bytes, photo.size());
        QVERIFY(!last.partial);
        QFile written(last.path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), photo);
        // The pass, and the searches of the first heads for an end that lies nowhere ahead (the
        // first one searches the rest, the others are told what it found).
        QVERIFY2(read <= 2 * bytes.size() + bytes.size() / 8,
                 qPrintable(QStringLiteral("read %1 MiB of %2").arg(read / MiB).arg(size / MiB)));
    }

    // A card written full of one family's crafted headers, then a real file of that family
    // and nothing more: past the first few, the run's headers begin no file, yet the real file
    // (the run's last header) is written whole, byte for byte, from where it lies. The run ends
    // inside a slice of the pass, where the pass passed over the family's bytes for a while.
    // Each family's run of headers that pass their checks, and of headers that fail them.
    void realFileAfterADenseRunIsFound_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("failing");
        const QList<std::tuple<const char *, Crafted, QByteArray>> families = {
            {"JPEG", Crafted::Jpeg,
             jpeg(3000, jpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)))},
            {"PNG", Crafted::Png, png(300)},
            {"GIF", Crafted::Gif, gif(QByteArray(400, 'g'))},
            // What the walk that proved it passed over holds what lies there as its own.
            {"GIF holding a picture", Crafted::Gif, gif(png(10) + QByteArray(120, 'g'))},
            {"PDF", Crafted::Pdf, pdf()},
            {"ZIP", Crafted::Zip, zip({{"notes.txt", QByteArray(500, 'n')}})},
            {"SQLite", Crafted::Sqlite, sqliteHeader(4096, 2).leftJustified(8192, 'd')},
            {"ISO media", Crafted::IsoMedia, ftypBox("isom") + box("mdat", QByteArray(600, 'v'))},
        };
        for (const auto &[name, family, file] : families) {
            QTest::newRow(name) << int(family) << file << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 after failing headers").arg(name)))
                << int(family) << file << true;
        }
    }

    void realFileAfterADenseRunIsFound()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, file);
        QFETCH(bool, failing);
        constexpr qint64 size = 13 * MiB + 777;
        const QByteArray run =
            failing ? failingRun(Crafted(family), size) : craftedRun(Crafted(family), size);
        const QByteArray bytes = run + file + QByteArray(1000, '\0');
        const Carver::ScanResult result =
            Carver::scan({writeSource(bytes)}, freshOutput(), all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        const auto real = std::find_if(result.files.cbegin(), result.files.cend(),
                                       [](const Carver::Recovered &f) { return f.offset == size; });
        QVERIFY2(real != result.files.cend(),
                 qPrintable(QStringLiteral("%1 files written, none from the real file's start")
                                .arg(result.files.size())));
        QCOMPARE(real->bytes, file.size());
        QVERIFY(!real->partial);
        QFile written(real->path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), file);
        QVERIFY(std::none_of(result.files.cbegin(), result.files.cend(), [&](const auto &f) {
            return f.offset > size && f.offset < size + file.size();
        }));
    }

    // Small files back to back, far more of one family than a run's headers the pass lists (a
    // cache of icons): each ends before the next begins, so the run is files, and each one is
    // written from its own start, byte for byte, in order.
    void smallFilesBackToBackAreEachWritten_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("PNGs") << png(120);
        QTest::newRow("GIFs") << gif(QByteArray(90, 'g'));
        QTest::newRow("JPEGs")
            << jpeg(150, jpegSegment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
    }

    void smallFilesBackToBackAreEachWritten()
    {
        QFETCH(QByteArray, file);
        constexpr int count = 1500;
        const QByteArray bytes = QByteArray(100, '\0') + file.repeated(count) + QByteArray(100, '\0');
        const Carver::ScanResult result =
            Carver::scan({writeSource(bytes)}, freshOutput(), all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QCOMPARE(result.files.size(), count);
        for (int i = 0; i < count; ++i) {
            const Carver::Recovered &written = result.files[i];
            QCOMPARE(written.offset, 100 + qint64(i) * file.size());
            QCOMPARE(written.bytes, file.size());
            QVERIFY(!written.partial);
        }
        for (const int i : {0, count / 2, count - 1}) {
            QFile written(result.files[i].path);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), file);
        }
    }

    // Archives each written over by the next (a disk reused again and again), from one of its
    // entries' headers or from inside one of its entries' data: each is written on its own from
    // its own first byte up to where the next begins, and marked cut short; the last is whole.
    // An archive names each entry once, so the first name met again begins the next archive.
    // Where each archive names its entries apart and is cut at an entry's header, nothing in the
    // bytes says where one ends (every other archive of the chain is deflated, as one program's
    // archive may mix methods): those before the last stay one, cut short where the last begins.
    void archiveChainsAreWrittenArchiveByArchive_data()
    {
        QTest::addColumn<CarvedFiles::ArchiveChain>("chain");
        // More archives than a run of one family's headers is followed for: each archive's walk
        // shows it is one, so the run never passes them over.
        QTest::newRow("each cut at an entry's header") << archiveChain(150, true, 11);
        QTest::newRow("each cut inside an entry's data") << archiveChain(150, false, 11);
        CarvedFiles::ArchiveChain apart = archiveChain(150, true, 11, true);
        const CarvedFiles::ChainedArchive oldest = apart.archives.first();
        const CarvedFiles::ChainedArchive newest = apart.archives.last();
        apart.archives = {{oldest.offset, newest.offset - oldest.offset, true}, newest};
        QTest::newRow("distinct names, each cut at an entry's header") << apart;
        QTest::newRow("distinct names, each cut inside an entry's data")
            << archiveChain(150, false, 11, true);
        // The first archive's walk, passing over the data the second was written into, lands
        // on the second's next entry by chance: the first still ends where the second begins.
        const QByteArray second =
            zip({{"dir0/file0.txt", QByteArray(163, 'b')}, {"dir0/file1.txt", "second"}});
        const QByteArray first = zip(
            {{"dir0/file0.txt", QByteArray(71, 'a')}, {"dir0/file1.txt", QByteArray(257, 'c')}});
        const qint64 firstData = 2 * (30 + 14) + 71; // where its second entry's data begins
        CarvedFiles::ArchiveChain landing;
        landing.bytes =
            QByteArray(512, '\0') + first.left(firstData + 50) + second + QByteArray(512, '\0');
        landing.archives = {{512, firstData + 50, true},
                            {512 + firstData + 50, second.size(), false}};
        landing.last = second;
        QTest::newRow("a walk that lands on the next archive's second entry") << landing;
        // An archive written into another from one of its entries, ending before the other
        // does: the other's entries and directory after it are written too, cut short, since
        // the directory places its first entries before them.
        QList<std::pair<QByteArray, QByteArray>> outerEntries;
        for (int j = 0; j < 12; ++j)
            outerEntries.append({"outer/file" + QByteArray::number(j) + ".txt",
                                 QByteArray(200 + 10 * j, char('a' + j))});
        const QByteArray outer = zip(outerEntries);
        const QByteArray inner = zip({{"inner/one.txt", QByteArray(300, 'i')},
                                      {"inner/two.txt", QByteArray(250, 'j')}});
        const qint64 into = 2 * 30 + 2 * 15 + 200 + 210; // where the outer's third entry begins
        QByteArray nested = QByteArray(512, '\0') + outer + QByteArray(512, '\0');
        nested.replace(512 + into, inner.size(), inner);
        const qint64 rest = nested.indexOf("PK\3\4", 512 + into + inner.size());
        const qint64 outerEnd = 512 + outer.size();
        CarvedFiles::ArchiveChain within;
        within.bytes = nested;
        within.archives = {{512, into, true},
                           {512 + into, inner.size(), false},
                           {rest, outerEnd - rest, true}};
        within.last = nested.mid(rest, outerEnd - rest);
        QTest::newRow("an archive written into another, ending before it") << within;
    }

    void archiveChainsAreWrittenArchiveByArchive()
    {
        QFETCH(CarvedFiles::ArchiveChain, chain);
        const Carver::ScanResult result =
            Carver::scan({writeSource(chain.bytes)}, freshOutput(), all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QCOMPARE(result.files.size(), chain.archives.size());
        for (qsizetype i = 0; i < chain.archives.size(); ++i) {
            const CarvedFiles::ChainedArchive &archive = chain.archives[i];
            const Carver::Recovered &file = result.files[i];
            QCOMPARE(file.type, QStringLiteral("ZIP/Office"));
            QCOMPARE(file.offset, archive.offset);
            QCOMPARE(file.bytes, archive.length);
            QCOMPARE(file.partial, archive.cut);
        }
        QFile last(result.files.last().path);
        QVERIFY(last.open(QIODevice::ReadOnly));
        QCOMPARE(last.readAll(), chain.last);
    }

    // An archive whose entries share a name is still one archive when its end record says it
    // began at its first entry.
    void archiveNamingAnEntryTwiceIsOne()
    {
        const QByteArray archive =
            zip({{"a.txt", "first"}, {"b.txt", "second"}, {"a.txt", "again"}});
        const Carver::ScanResult result =
            Carver::scan({writeSource(QByteArray(64, '\0') + archive + QByteArray(64, '\0'))},
                         freshOutput(), all(), 0, {});
        QCOMPARE(result.files.size(), 1);
        QCOMPARE(result.files[0].offset, 64);
        QCOMPARE(result.files[0].bytes, archive.size());
        QVERIFY(!result.files[0].partial);
    }

    // A document whose end was written over is written, cut short, whether or not another
    // document's end marker lies later: up to where what was written over it begins, or where
    // its objects stop, or the source ends.
    void documentWithoutAnEndIsWrittenCutShort_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QList<Expected>>("expected");
        const QByteArray objects = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\n"
                                   "endobj\n2 0 obj\n<< /Type /Pages /Count 0 >>\nendobj\n";
        const QByteArray stream = "3 0 obj\n<< /Length 5000 >>\nstream\n" + QByteArray(300, 'z');
        QTest::newRow("cut inside a stream by a picture")
            << (objects + stream + png(40) + QByteArray(2048, '\0'))
            << QList<Expected>{{"PDF", "pdf", 0, objects.size() + stream.size(), true},
                               {"PNG", "png", objects.size() + stream.size(), png(40).size()}};
        QTest::newRow("cut between its objects by a photo")
            << (objects + jpeg(300) + QByteArray(2048, '\0'))
            << QList<Expected>{{"PDF", "pdf", 0, objects.size(), true},
                               {"JPEG", "jpg", objects.size(), jpeg(300).size()}};
        const QByteArray holding = "4 0 obj\n<< /Length 999 /Filter /DCTDecode >>\nstream\n" +
                                   jpeg(200) + "\nendstream\nendobj\n";
        QTest::newRow("its picture kept, its end written over by another")
            << (objects + holding + stream + jpeg(100) + QByteArray(4096, '\0'))
            << QList<Expected>{
                   {"PDF", "pdf", 0, objects.size() + holding.size() + stream.size(), true},
                   {"JPEG", "jpg", objects.size() + holding.indexOf("\xFF\xD8"), jpeg(200).size()},
                   {"JPEG", "jpg", objects.size() + holding.size() + stream.size(),
                    jpeg(100).size()}};
        // Another document's end further on, with its head or without: the first is cut short
        // all the same.
        QTest::newRow("cut by a picture, another document after it")
            << (objects + stream + png(40) + QByteArray(2048, '\0') + pdf())
            << QList<Expected>{{"PDF", "pdf", 0, objects.size() + stream.size(), true},
                               {"PNG", "png", objects.size() + stream.size(), png(40).size()},
                               {"PDF", "pdf",
                                objects.size() + stream.size() + png(40).size() + 2048,
                                pdf().size()}};
        const QByteArray otherTail = pdf().mid(pdf().indexOf("xref"));
        QTest::newRow("cut by a picture, another document's end after it")
            << (objects + jpeg(300) + QByteArray(2048, '\0') + otherTail + QByteArray(64, '\0'))
            << QList<Expected>{{"PDF", "pdf", 0, objects.size(), true},
                               {"JPEG", "jpg", objects.size(), jpeg(300).size()}};
        QTest::newRow("cut inside a stream by a picture, another document's end after it")
            << (objects + stream + png(40) + QByteArray(2048, '\0') + otherTail +
                QByteArray(64, '\0'))
            << QList<Expected>{{"PDF", "pdf", 0, objects.size() + stream.size(), true},
                               {"PNG", "png", objects.size() + stream.size(), png(40).size()}};
        const QByteArray sourceEnd = objects + stream;
        QTest::newRow("cut by the source's end")
            << sourceEnd << QList<Expected>{{"PDF", "pdf", 0, sourceEnd.size(), true}};
        // Zeros from inside a comment line on (a card's erased space, a tool's notes between
        // objects): the document ends where they begin, however far they run. A zero among a
        // comment's bytes is the comment's own.
        const QByteArray note = "%% Contents for page 1";
        QTest::newRow("its end zeroed from inside a comment line")
            << (objects + note + QByteArray(64 * 1024, '\0'))
            << QList<Expected>{{"PDF", "pdf", 0, objects.size() + note.size(), true}};
        // Text without a line break from a comment's first byte on (a log written over it)
        // is no writer's comment: the document ends where it begins, and nothing past that
        // is told as the document's.
        QTest::newRow("its end written over by a line of text that begins as a comment")
            << (objects + "%" + QByteArray(2 * 1024 * 1024, 'x') + "\n" + QByteArray(2048, '\0'))
            << QList<Expected>{{"PDF", "pdf", 0, objects.size(), true}};
        const QByteArray zeroInNote = QByteArray("% a note\0with a zero\n", 21);
        QTest::newRow("a zero inside a comment line, cut by a picture")
            << (objects + zeroInNote + stream + png(40) + QByteArray(2048, '\0'))
            << QList<Expected>{
                   {"PDF", "pdf", 0, objects.size() + zeroInNote.size() + stream.size(), true},
                   {"PNG", "png", objects.size() + zeroInNote.size() + stream.size(),
                    png(40).size()}};
    }

    void documentWithoutAnEndIsWrittenCutShort()
    {
        QFETCH(QByteArray, source);
        QFETCH(QList<Expected>, expected);
        const Carver::ScanResult result =
            Carver::scan({writeSource(source)}, freshOutput(), all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QCOMPARE(result.files.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(result.files[i].type, expected[i].type);
            QCOMPARE(result.files[i].offset, expected[i].offset);
            QCOMPARE(result.files[i].bytes, expected[i].bytes);
            QCOMPARE(result.files[i].partial, expected[i].partial);
        }
    }

    // Cards of files made by the tools real files come from (RealShapedCards), which no rule was
    // made for: every file planted is written byte for byte from its own first byte, marked cut
    // short exactly when something was written over it. The last release's count of such files
    // is the floor: a rule that writes fewer on any card is a fault, whatever it gains
    // elsewhere. What the output folder held before is left as it was.
    void realShapedFilesComeBackWhole_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("floor");
        // What the release before the rules on media tables, header runs and archive settings
        // wrote right of each card.
        const QList<std::pair<const char *, int>> floors = {
            {"media with covers, index first and last", 4},
            {"media without covers, index first and last", 4},
            {"camera movies with a thumbnail in their index", 2},
            {"3,000 small pictures back to back", 3000},
            {"3,000 small pictures on sector starts", 3000},
            {"camera photos with Exif thumbnails", 3},
            {"JPEG fragments, then JPEGs", 200},
            {"PNG fragments, then PNGs", 200},
            {"crafted JPEG headers, then JPEGs", 200},
            {"JPEG fragments, then a camera photo", 1},
            {"a database written over a database", 0},
            {"100 small databases on sector starts", 100},
            {"a database of small databases, one on a sector", 1},
            {"a database of photos", 1},
            {"archives made by zip, on sector starts", 13},
            {"an archive of stored and deflated entries cut by another", 2},
            {"archives written alike, each cut by the next", 1},
            // Cards added since, with what the head before their rules wrote right.
            {"300 short clips and songs back to back", 1},
            {"an archive with 64-bit records, on a sector", 1},
            {"a database's write-ahead log, then the database", 1},
            {"a write-ahead log begun again after a checkpoint, then the database", 0},
            {"a write-ahead log of more than 4,096 frames, then the database", 1},
            {"a database's rollback journal, then the database", 1},
        };
        QCOMPARE(floors.size(), RealShapedCards::names().size());
        for (const auto &[card, floor] : floors) {
            QVERIFY(RealShapedCards::names().contains(QLatin1String(card)));
            QTest::newRow(card) << QString::fromLatin1(card) << floor;
        }
    }

    void realShapedFilesComeBackWhole()
    {
        QFETCH(QString, card);
        QFETCH(int, floor);
        const RealShapedCards::Card made =
            RealShapedCards::make(card, m_dir.filePath(QStringLiteral("made")));
        if (!made.missing.isEmpty())
            QSKIP(qPrintable(made.missing));
        const QString output = freshOutput();
        QVERIFY(QDir().mkpath(output));
        QVERIFY(placeDecoys(QFile::encodeName(output)));
        const Carver::ScanResult result =
            Carver::scan({writeSource(made.bytes)}, output, all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QHash<qint64, const Carver::Recovered *> writtenAt;
        for (const Carver::Recovered &file : result.files)
            writtenAt.insert(file.offset, &file);
        int right = 0;
        QStringList wrong; // the first few, for the message
        for (const RealShapedCards::Planted &planted : made.planted) {
            const Carver::Recovered *file = writtenAt.value(planted.offset);
            QFile written(file ? file->path : QString());
            if (file && file->partial == planted.cut && written.open(QIODevice::ReadOnly) &&
                written.readAll() == planted.bytes) {
                ++right;
                continue;
            }
            if (wrong.size() < 4)
                wrong << (file ? QStringLiteral("at %1: %2 bytes%3 written of %4")
                                     .arg(planted.offset)
                                     .arg(file->bytes)
                                     .arg(file->partial ? QStringLiteral(" cut") : QString())
                                     .arg(planted.bytes.size())
                               : QStringLiteral("at %1: nothing written").arg(planted.offset));
        }
        const QString message = QStringLiteral("%1 of %2 right (%3)")
                                    .arg(right)
                                    .arg(made.planted.size())
                                    .arg(wrong.join(QStringLiteral("; ")));
        QVERIFY2(right >= floor,
                 qPrintable(QStringLiteral("fewer than the last release: ") + message));
        QVERIFY2(right == made.planted.size(), qPrintable(message));
        for (const auto &[name, bytes] : decoys()) {
            QFile decoy(output + u'/' + QString::fromLatin1(name));
            QVERIFY(decoy.open(QIODevice::ReadOnly));
            QCOMPARE(decoy.readAll(), bytes);
        }
    }

    // A database proven whole by its own pages holds what its rows hold: the photos or small
    // databases kept in it as BLOBs are not written as files of their own (a value longer than
    // a page goes on over overflow pages, each naming the next, so such a "file" would hold the
    // page links inside it). Only the database and the photo beside it are written. So for an
    // archive its 64-bit end records prove whole: its entries are not written apart.
    void nothingInsideAWholeFileIsWrittenApart_data()
    {
        QTest::addColumn<QString>("card");
        QTest::newRow("photos") << QStringLiteral("a database of photos");
        QTest::newRow("small databases")
            << QStringLiteral("a database of small databases, one on a sector");
        QTest::newRow("archive with 64-bit records")
            << QStringLiteral("an archive with 64-bit records, on a sector");
        QTest::newRow("short clips and songs")
            << QStringLiteral("300 short clips and songs back to back");
    }

    void nothingInsideAWholeFileIsWrittenApart()
    {
        QFETCH(QString, card);
        const RealShapedCards::Card made =
            RealShapedCards::make(card, m_dir.filePath(QStringLiteral("made")));
        if (!made.missing.isEmpty())
            QSKIP(qPrintable(made.missing));
        const Carver::ScanResult result =
            Carver::scan({writeSource(made.bytes)}, freshOutput(), all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QStringList written;
        for (const Carver::Recovered &file : result.files)
            written << QStringLiteral("%1 at %2").arg(file.type).arg(file.offset);
        QVERIFY2(result.files.size() == made.planted.size(),
                 qPrintable(written.join(QStringLiteral(", "))));
        for (qsizetype i = 0; i < made.planted.size(); ++i) {
            QCOMPARE(result.files[i].offset, made.planted[i].offset);
            QVERIFY(!result.files[i].partial);
            QFile back(result.files[i].path);
            QVERIFY(back.open(QIODevice::ReadOnly));
            QVERIFY(back.readAll() == made.planted[i].bytes);
        }
        QCOMPARE(result.pastFileLimit + result.pastByteLimit, 0);
        QVERIFY(result.pastSizeLimit.isEmpty());
    }

    // A database written unmarked is one SQLite itself reads as whole: PRAGMA integrity_check
    // answers "ok". Images of a database's first page inside a write-ahead log (its frames
    // between its pages) or a rollback journal (its records') are written as the pieces they
    // are, marked cut short, as are databases
    // written over; none of them is taken for a database of its own. An image's piece ends where
    // the next file found begins (the next image of the first page): the pieces don't run on
    // over each other, so none is left out for the bytes they would have come to.
    void databasesWrittenUnmarkedAreWhole_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("pieces"); // at least so many written marked
        QTest::newRow("write-ahead log")
            << QStringLiteral("a database's write-ahead log, then the database") << 2;
        QTest::newRow("write-ahead log begun again")
            << QStringLiteral("a write-ahead log begun again after a checkpoint, then the database")
            << 4;
        // Images of its first page further back from the log's header than a walk once went.
        QTest::newRow("long write-ahead log")
            << QStringLiteral("a write-ahead log of more than 4,096 frames, then the database")
            << 4;
        QTest::newRow("rollback journal")
            << QStringLiteral("a database's rollback journal, then the database") << 1;
        QTest::newRow("written over") << QStringLiteral("a database written over a database") << 1;
        QTest::newRow("small databases")
            << QStringLiteral("100 small databases on sector starts") << 0;
    }

    void databasesWrittenUnmarkedAreWhole()
    {
        QFETCH(QString, card);
        QFETCH(int, pieces);
        const RealShapedCards::Card made =
            RealShapedCards::make(card, m_dir.filePath(QStringLiteral("made")));
        if (!made.missing.isEmpty())
            QSKIP(qPrintable(made.missing));
        const Carver::ScanResult result =
            Carver::scan({writeSource(made.bytes)}, freshOutput(), all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        int marked = 0;
        int whole = 0;
        for (const Carver::Recovered &file : result.files) {
            if (file.type != u"SQLite")
                continue;
            if (file.partial) {
                ++marked;
                continue;
            }
            sqlite3 *db = nullptr;
            QString answer;
            if (sqlite3_open_v2(QFile::encodeName(file.path).constData(), &db, SQLITE_OPEN_READONLY,
                                nullptr) == SQLITE_OK) {
                sqlite3_stmt *check = nullptr;
                if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) ==
                        SQLITE_OK &&
                    sqlite3_step(check) == SQLITE_ROW)
                    answer = QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
                sqlite3_finalize(check);
            }
            sqlite3_close(db);
            QVERIFY2(answer == u"ok", qPrintable(QStringLiteral("%1 bytes at %2, unmarked: %3")
                                                     .arg(file.bytes)
                                                     .arg(file.offset)
                                                     .arg(answer)));
            ++whole;
        }
        QVERIFY2(marked >= pieces, qPrintable(QString::number(marked)));
        QVERIFY(whole >= 1);
        QCOMPARE(result.pastByteLimit, 0);
        qint64 reached = 0;
        for (const Carver::Recovered &file : result.files) {
            if (file.type != u"SQLite" || !file.partial)
                continue;
            QVERIFY2(file.offset >= reached,
                     qPrintable(QStringLiteral("%1 bytes at %2").arg(file.bytes).arg(file.offset)));
            reached = file.offset + file.bytes;
        }
    }

    // A database longer than the longest written unproven (here lowered to 256 KiB; a phone's
    // message store runs past 500 MiB) is written to the length its header gives when its own
    // pages prove it whole, unmarked; one whose last pages were written over can't be told
    // whole and is written up to the limit, marked. The photo beside it comes back either way.
    void longDatabaseIsWrittenWhenItsPagesProveIt_data()
    {
        QTest::addColumn<bool>("writtenOver");
        QTest::newRow("proven whole by its pages") << false;
        QTest::newRow("its last pages written over") << true;
    }

    void longDatabaseIsWrittenWhenItsPagesProveIt()
    {
        QFETCH(bool, writtenOver);
        const QString path = m_dir.filePath(QStringLiteral("long.db"));
        QFile::remove(path);
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        sqlite3_exec(db,
                     "PRAGMA page_size=4096; PRAGMA synchronous=OFF;"
                     "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO notes(body) VALUES(?)", -1, &insert, nullptr);
        for (int i = 0; i < 400; ++i) {
            const QByteArray body(3000 + i % 500, char('a' + i % 26));
            sqlite3_bind_text(insert, 1, body.constData(), int(body.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        QCOMPARE(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray database = file.readAll();
        if (writtenOver) {
            QRandomGenerator noise(7);
            for (qsizetype i = database.size() - 8192; i < database.size(); ++i)
                database[i] = char(noise.bounded(256));
        }
        const Carver::Limits limits{-1, Carver::kLargestUnprovenMedia, 256 * 1024};
        QVERIFY(database.size() > 4 * limits.largestUnprovenDatabase);
        const QByteArray photo = jpeg(3000);
        const qint64 photoAt = 4096 + database.size() + 4096;
        const Carver::ScanResult result = Carver::scan(
            {writeSource(QByteArray(4096, '\0') + database + QByteArray(4096, '\0') + photo +
                         QByteArray(4096, '\0'))},
            freshOutput(), all(), 0, {}, limits);
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QCOMPARE(result.files.size(), 2);
        QCOMPARE(result.files[0].offset, 4096);
        QCOMPARE(result.files[0].partial, writtenOver);
        QFile back(result.files[0].path);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QVERIFY(back.readAll() ==
                (writtenOver ? database.left(limits.largestUnprovenDatabase) : database));
        // What the limit left out is named, with its size.
        QCOMPARE(result.cutAtSizeLimit, writtenOver ? 1 : 0);
        QCOMPARE(result.leftPastSizeLimit,
                 writtenOver ? database.size() - limits.largestUnprovenDatabase : 0);
        CarveSummary::Outcome outcome{result.end,
                                      int(result.files.size()),
                                      {},
                                      QStringLiteral("/out"),
                                      QStringLiteral("card.img")};
        outcome.cutAtSizeLimit = result.cutAtSizeLimit;
        outcome.leftPastSizeLimit = result.leftPastSizeLimit;
        outcome.largestUnprovenDatabase = limits.largestUnprovenDatabase;
        QCOMPARE(CarveSummary::sentence(outcome).contains(QStringLiteral("leaving out")),
                 writtenOver);
        QCOMPARE(result.files[1].offset, photoAt);
        QFile backPhoto(result.files[1].path);
        QVERIFY(backPhoto.open(QIODevice::ReadOnly));
        QVERIFY(backPhoto.readAll() == photo);
    }

    // Pictures whose scans follow rules of their own: a lossless JPEG (as raw files and
    // scanners keep them: its scan header gives a predictor where others give a spectral
    // range) and a JPEG-LS one (a 0xFF in its coded data is followed by a byte below 0x80, not
    // a zero). Each is written whole from its first byte, wherever it lies, and the photo after
    // it too.
    void picturesOfOtherScanRulesComeBackWhole_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<int>("at");
        // 64x64 grey, each row rising by one from 128: with the left sample as predictor, the
        // first of a row differs by 0 (code 0) and each other by +1 (code 10, then a one bit).
        QByteArray bits;
        for (int y = 0; y < 64; ++y) {
            bits += '0';
            for (int x = 1; x < 64; ++x)
                bits += "101";
        }
        while (bits.size() % 8)
            bits += '1';
        QByteArray coded;
        for (qsizetype i = 0; i < bits.size(); i += 8) {
            coded += char(bits.mid(i, 8).toUInt(nullptr, 2));
            if (quint8(coded.back()) == 0xFF)
                coded += '\0';
        }
        QByteArray huffmanCounts(16, '\0');
        huffmanCounts[0] = 1;
        huffmanCounts[1] = 1;
        const QByteArray lossless =
            QByteArray::fromHex("FFD8") +
            jpegSegment(0xC4, QByteArray(1, '\0') + huffmanCounts + QByteArray::fromHex("0001")) +
            jpegSegment(0xC3, QByteArray::fromHex("08004000400101 1100")) +
            jpegSegment(0xDA, QByteArray::fromHex("0101000100 00")) + coded +
            QByteArray::fromHex("FFD9");
        // Coded data full of 0xFF each followed by a byte below 0x80.
        QByteArray lsData;
        for (int i = 0; i < 4000; ++i)
            lsData += (i % 7 == 3) ? char(0xFF) : char((i * 37 + (i % 7 == 4 ? 0 : 0x80)) & 0x7F);
        const QByteArray jpegLs = QByteArray::fromHex("FFD8") +
                                  jpegSegment(0xF7, QByteArray::fromHex("08004000400101 1100")) +
                                  jpegSegment(0xDA, QByteArray::fromHex("0101000000 00")) +
                                  lsData + QByteArray::fromHex("FFD9");
        for (const int at : {4096, 4099}) {
            QTest::newRow(qPrintable(QStringLiteral("lossless at %1").arg(at))) << lossless << at;
            QTest::newRow(qPrintable(QStringLiteral("JPEG-LS at %1").arg(at))) << jpegLs << at;
        }
    }

    void picturesOfOtherScanRulesComeBackWhole()
    {
        QFETCH(QByteArray, picture);
        QFETCH(int, at);
        const QByteArray photo = jpeg(3000);
        const QByteArray source = QByteArray(at, '\0') + picture + QByteArray(1000, '\0') +
                                  photo + QByteArray(4096, '\0');
        const Carver::ScanResult result =
            Carver::scan({writeSource(source)}, freshOutput(), all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QCOMPARE(result.files.size(), 2);
        QCOMPARE(result.files[0].offset, at);
        QVERIFY(!result.files[0].partial);
        QFile back(result.files[0].path);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QVERIFY(back.readAll() == picture);
        QCOMPARE(result.files[1].offset, at + picture.size() + 1000);
        QVERIFY(!result.files[1].partial);
    }

    // A camera card reused: a deleted video (or photo) written over from 30 % of it on by new
    // files on cluster starts. A video's box sizes chain from its first box to its last however
    // much of its middle was written over, and its index may survive after the new files or
    // before them: only its own tables show it whole, and the new files are not part of it. Each
    // new file is written whole; the old one up to where the first begins, marked.
    void cameraCardKeepsEveryNewFile_data()
    {
        QTest::addColumn<QString>("old");   // "video", "fast-start video" or "HEIC"
        QTest::addColumn<QString>("newer"); // "photos", "video" or "HEIC"
        QTest::addColumn<double>("until");  // how far the new files reach, as part of the old
        QTest::newRow("photos over a video up to past its end (its index written over)")
            << "video" << "photos" << 1.2;
        QTest::newRow("photos over a video's middle, its index surviving after them")
            << "video" << "photos" << 0.7;
        QTest::newRow("photos over a fast-start video up to past its end")
            << "fast-start video" << "photos" << 1.2;
        QTest::newRow("photos over a fast-start video's middle") << "fast-start video" << "photos"
                                                                 << 0.7;
        QTest::newRow("a video over a video") << "video" << "video" << 1.0;
        QTest::newRow("a short video inside a fast-start video")
            << "fast-start video" << "short video" << 0.0;
        QTest::newRow("a short video inside a video, its index surviving")
            << "video" << "short video" << 0.0;
        QTest::newRow("a HEIC over a HEIC, ending inside it") << "HEIC" << "HEIC" << 0.0;
    }

    void cameraCardKeepsEveryNewFile()
    {
        QFETCH(QString, old);
        QFETCH(QString, newer);
        QFETCH(double, until);

        QString why;
        const auto heic = [](int width, int height, quint32 seed) {
            QImage picture = QImage::fromData(CameraCard::photo(width, height, seed), "JPEG");
            return heifBytes(picture.convertToFormat(QImage::Format_RGB32), {}, 0, {}, true);
        };
        QByteArray oldFile;
        if (old == "HEIC")
            oldFile = heic(2400, 1800, 1);
        else
            oldFile = CameraCard::video(m_dir.path(), 3, old == "fast-start video", 1, &why);
        if (oldFile.isEmpty())
            QSKIP(qPrintable(why.isEmpty() ? QStringLiteral("no HEIF encoder") : why));
        QList<QByteArray> newFiles;
        if (newer == "photos") {
            qint64 planted = qint64(0.3 * double(oldFile.size()));
            for (quint32 seed = 1; planted < qint64(until * double(oldFile.size())); ++seed) {
                newFiles << CameraCard::photo(480 + int(seed % 5) * 80, 360 + int(seed % 3) * 60,
                                              seed);
                planted += newFiles.last().size() + CameraCard::kCluster;
            }
        } else if (newer == "HEIC") {
            newFiles << heic(960, 720, 2);
        } else {
            newFiles << CameraCard::video(m_dir.path(), newer == "video" ? 3 : 1, false, 2, &why);
        }
        QVERIFY2(!newFiles.last().isEmpty(), qPrintable(why));
        const CameraCard::Image card = CameraCard::writtenOver(oldFile, newFiles, 0.3);
        if (until == 0.0) // the new file ends inside the old one
            QVERIFY(card.newer.last().offset + card.newer.last().bytes.size() <
                    card.old.offset + oldFile.size());

        const QString path = writeSource(card.bytes);
        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QVERIFY(result.unwritten.isEmpty());
        QCOMPARE(result.pastFileLimit + result.pastByteLimit, 0);
        const auto writtenAt = [&result](qint64 offset) -> const Carver::Recovered * {
            for (const Carver::Recovered &file : result.files) {
                if (file.offset == offset)
                    return &file;
            }
            return nullptr;
        };
        const auto contentOf = [](const Carver::Recovered *file) {
            QFile written(file->path);
            return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
        };
        const Carver::Recovered *first = writtenAt(card.old.offset);
        QVERIFY2(first, "the old file is written");
        QVERIFY(first->partial);
        QCOMPARE(first->bytes, card.old.bytes.size());
        QVERIFY(contentOf(first) == card.old.bytes);
        int whole = 0;
        for (const CameraCard::Planted &file : card.newer) {
            const Carver::Recovered *found = writtenAt(file.offset);
            QVERIFY2(found, qPrintable(QStringLiteral("the new file at %1").arg(file.offset)));
            QVERIFY(!found->partial);
            QCOMPARE(found->bytes, file.bytes.size());
            QVERIFY(contentOf(found) == file.bytes);
            ++whole;
        }
        QCOMPARE(whole, card.newer.size());
        QCOMPARE(result.files.size(), card.newer.size() + 1);
    }

    // A video longer than the size written unproven (here lowered to 64 KiB: a phone's minutes
    // of 4K video run past a gigabyte) is written whole, byte for byte, when its own tables show
    // it whole, index first or last. One whose index was written over is written from its type
    // box to the end of its media data when its boxes give that end by their own sizes (32- or
    // 64-bit); one whose media data runs "to the end of the file", which a raw source doesn't
    // mark, can't be told where it ends: it is counted as found and not written, and the run
    // says so.
    void longVideoIsWrittenWhenItsTablesShowItWhole_data()
    {
        QTest::addColumn<bool>("indexFirst");
        QTest::addColumn<bool>("indexGone");
        // How its media data box gives its size: "given" (32 bits), "wide" (64), "none" (to the
        // end of the file).
        QTest::addColumn<QString>("mediaSize");
        QTest::newRow("index first") << true << false << QStringLiteral("given");
        QTest::newRow("index last") << false << false << QStringLiteral("given");
        QTest::newRow("index written over") << false << true << QStringLiteral("given");
        QTest::newRow("index written over, 64-bit media size")
            << false << true << QStringLiteral("wide");
        QTest::newRow("index written over, media to the end")
            << false << true << QStringLiteral("none");
    }

    void longVideoIsWrittenWhenItsTablesShowItWhole()
    {
        QFETCH(bool, indexFirst);
        QFETCH(bool, indexGone);
        QFETCH(QString, mediaSize);
        QString why;
        QByteArray video = CameraCard::video(m_dir.path(), 2, indexFirst, 3, &why);
        if (video.isEmpty())
            QSKIP(qPrintable(why));
        const qsizetype index = video.indexOf("moov") - 4;
        QVERIFY(index > 0);
        // What should come back: all of it, or up to where its index lay.
        QByteArray expected = video;
        if (indexGone) { // zeros where its index lay, as a deleted file's blocks cleared
            video.replace(index, video.size() - index, QByteArray(video.size() - index, '\0'));
            const qsizetype media = video.indexOf("mdat") - 4;
            QVERIFY(media > 0 && media < index);
            QCOMPARE(
                qint64(CarvedFiles::bigEndian32(quint32(index - media)) == video.mid(media, 4)), 1);
            if (mediaSize == u"wide") {
                const quint64 wide = quint64(index - media) + 8;
                video.replace(media, 8,
                              CarvedFiles::bigEndian32(1) + "mdat" +
                                  CarvedFiles::bigEndian32(quint32(wide >> 32)) +
                                  CarvedFiles::bigEndian32(quint32(wide)));
            } else if (mediaSize == u"none") {
                video.replace(media, 4, CarvedFiles::bigEndian32(0));
            }
            expected = video.left(index + (mediaSize == u"wide" ? 8 : 0));
        }
        const Carver::Limits limits{-1, 64 * 1024};
        QVERIFY(video.size() > 4 * limits.largestUnprovenMedia);
        int pastLimitCalls = 0;
        Carver::Hooks hooks;
        hooks.pastLimit = [&pastLimitCalls] { ++pastLimitCalls; };
        const Carver::ScanResult result =
            Carver::scan({writeSource(QByteArray(4096, '\0') + video + QByteArray(4096, '\0'))},
                         freshOutput(), all(), 0, hooks, limits);
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        if (mediaSize == u"none") {
            QVERIFY(result.files.isEmpty());
            // Named with its kind and size: all of it, none of it in a file written.
            QCOMPARE(result.pastSizeLimit.size(), 1);
            const Carver::PastSizeLimit &named = result.pastSizeLimit[0];
            QCOMPARE(named.category, Carver::Category::Video);
            QVERIFY(named.length >= expected.size());
            QCOMPARE(named.leftOut, named.length);
            QCOMPARE(named.bound, limits.largestUnprovenMedia);
            QCOMPARE(pastLimitCalls, 1);
            QVERIFY(CarveSummary::sentence({result.end,
                                            0,
                                            {},
                                            QStringLiteral("/out"),
                                            QStringLiteral("card.img"),
                                            0,
                                            0,
                                            0,
                                            result.pastSizeLimit})
                        .contains(QStringLiteral("a video of about ") + formatBytes(named.length)));
            return;
        }
        QCOMPARE(result.files.size(), 1);
        QVERIFY(result.pastSizeLimit.isEmpty());
        QCOMPARE(result.files[0].offset, 4096);
        QVERIFY(!result.files[0].partial);
        QFile written(result.files[0].path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll() == expected);
    }

    // An archive longer than the longest written unproven (here lowered to 256 KiB; six videos
    // stored run past 600 MB) is written whole, from its first entry to its end record, when
    // that record proves it whole: with 32-bit records, with 64-bit ones (-fz), and written
    // through a pipe (each entry's sizes only in a descriptor after its data, 64-bit sizes
    // promised in its header). The photo after it comes back too, and nothing inside it is
    // written apart.
    void longArchiveIsWrittenWhenItsEndRecordProvesIt_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("piped");
        QTest::newRow("32-bit records") << QStringList{QStringLiteral("-0")} << false;
        QTest::newRow("64-bit records")
            << QStringList{QStringLiteral("-0"), QStringLiteral("-fz")} << false;
        // zip deflates what it writes to a pipe; random bytes hardly shrink.
        QTest::newRow("written through a pipe") << QStringList{} << true;
    }

    void longArchiveIsWrittenWhenItsEndRecordProvesIt()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, piped);
        if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
            QSKIP("zip is not installed");
        const QByteArray archive = zipOfSixFiles(QStringLiteral("stored"), options, 11, piped);
        QVERIFY(!archive.isEmpty());
        // What came through the pipe is what the walk has to take: sizes after each entry's data.
        QVERIFY(!piped || (archive.size() > 8 && (archive[6] & 0x08)));
        Carver::Limits limits;
        limits.largestUnprovenArchive = 256 * 1024;
        QVERIFY(archive.size() > 4 * limits.largestUnprovenArchive);
        const QByteArray photo = jpeg(3000);
        const qint64 photoAt = 4096 + archive.size() + 4096;
        const Carver::ScanResult result =
            Carver::scan({writeSource(QByteArray(4096, '\0') + archive + QByteArray(4096, '\0') +
                                      photo + QByteArray(4096, '\0'))},
                         freshOutput(), all(), 0, {}, limits);
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QStringList written;
        for (const Carver::Recovered &recovered : result.files)
            written << QStringLiteral("%1 at %2").arg(recovered.type).arg(recovered.offset);
        QVERIFY2(result.files.size() == 2, qPrintable(written.join(QStringLiteral(", "))));
        QCOMPARE(result.files[0].offset, 4096);
        QVERIFY(!result.files[0].partial);
        QFile back(result.files[0].path);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QVERIFY(back.readAll() == archive);
        QCOMPARE(result.files[1].offset, photoAt);
        QFile backPhoto(result.files[1].path);
        QVERIFY(backPhoto.open(QIODevice::ReadOnly));
        QVERIFY(backPhoto.readAll() == photo);
    }

    // A file longer than its family's bound (here lowered where the run's limits allow) whose
    // own structure doesn't show where it ends is not written, as before, and the run names it
    // with its kind, its size and the bytes of it no file written holds: an archive whose
    // central directory or 64-bit end record was written over, a picture whose walk runs on past
    // its bound. What was written of it before (an archive's last entries, short enough to be
    // taken unproven) still is, marked cut short: nothing shows it whole. Videos are in
    // longVideoIsWritten... and databases (written cut at their bound, the rest named) in
    // longDatabase...
    void pastSizeLimitIsNamedWithItsSize_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("damage"); // a signature whose every copy is written over
        QTest::newRow("archive, central directory written over")
            << QStringLiteral("zip") << QStringList{QStringLiteral("-0")}
            << QByteArray("PK\x01\x02", 4);
        QTest::newRow("archive, 64-bit end record written over")
            << QStringLiteral("zip") << QStringList{QStringLiteral("-0"), QStringLiteral("-fz")}
            << QByteArray("PK\x06\x06", 4);
        QTest::newRow("picture longer than its bound")
            << QStringLiteral("gif") << QStringList{} << QByteArray();
    }

    void pastSizeLimitIsNamedWithItsSize()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, damage);
        QByteArray file;
        Carver::Limits limits;
        limits.largestUnprovenArchive = 256 * 1024;
        QRandomGenerator noise(17);
        if (family == u"zip") {
            if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
                QSKIP("zip is not installed");
            file = zipOfSixFiles(QStringLiteral("limited"), options, 17);
            QVERIFY(!file.isEmpty());
            // Only what the walk reads as structure is written over: the entries' data stay.
            const qsizetype directory = file.indexOf(QByteArray("PK\x01\x02", 4));
            QVERIFY(directory > 0 && file.indexOf(damage, directory) > 0);
            for (qsizetype at = file.indexOf(damage, directory); at >= 0;
                 at = file.indexOf(damage, at + 4))
                file.replace(at, 4, QByteArray(4, '\0'));
            QVERIFY(file.size() > 4 * limits.largestUnprovenArchive);
        } else {
            QByteArray data(31 * 1024 * 1024, Qt::Uninitialized);
            noise.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
            file = CarvedFiles::gif(data);
        }
        const QByteArray source = QByteArray(4096, '\0') + file + QByteArray(4096, '\0');
        // The screen counts what is not written as the run goes.
        int toldAsFound = 0;
        Carver::Hooks hooks;
        hooks.pastLimit = [&toldAsFound] { ++toldAsFound; };
        const Carver::ScanResult result =
            Carver::scan({writeSource(source)}, freshOutput(), all(), 0, hooks, limits);
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QCOMPARE(toldAsFound,
                 result.pastFileLimit + result.pastByteLimit + int(result.pastSizeLimit.size()));
        // Whatever is written of it is its own bytes, marked as a piece.
        const QStringList written = writtenAsInSource(result, source);
        QVERIFY(!written.contains(QString()));
        qint64 held = 0; // of the file's bytes, in files written
        for (const Carver::Recovered &recovered : result.files) {
            QVERIFY2(recovered.partial, qPrintable(written.join(QStringLiteral("; "))));
            held += recovered.bytes;
        }
        QVERIFY2(result.pastSizeLimit.size() == 1, qPrintable(written.join(QStringLiteral("; "))));
        const Carver::PastSizeLimit &named = result.pastSizeLimit[0];
        QString expected;
        if (family == u"zip") {
            // Its entries walk to where the directory was: the archive's bytes, all but that.
            QCOMPARE(named.category, Carver::Category::Office);
            QVERIFY(!named.atLeast);
            QCOMPARE(named.bound, limits.largestUnprovenArchive);
            QVERIFY(named.length > 6 * 200 * 1024 && named.length <= file.size());
            QCOMPARE(named.leftOut, named.length - held);
            // The last entry, short enough, is written cut short as before.
            QVERIFY2(result.files.size() == 1, qPrintable(written.join(QStringLiteral("; "))));
            expected = QStringLiteral("an archive of about ") + formatBytes(named.length) +
                       QStringLiteral(" (over the ") + formatBytes(named.bound) +
                       QStringLiteral(" limit; ") + formatBytes(named.leftOut) +
                       QStringLiteral(" of it in no file written)");
        } else {
            QCOMPARE(named.category, Carver::Category::Image);
            QVERIFY(named.atLeast);
            QVERIFY(named.bound < file.size());
            QCOMPARE(named.leftOut, named.length);
            QVERIFY2(result.files.isEmpty(), qPrintable(written.join(QStringLiteral("; "))));
            expected = QStringLiteral("a picture longer than the ") + formatBytes(named.bound) +
                       QStringLiteral(" limit");
        }
        CarveSummary::Outcome outcome{result.end, int(result.files.size()), result.unwritten,
                                      QStringLiteral("/out"), QStringLiteral("card.img")};
        outcome.pastSizeLimit = result.pastSizeLimit;
        const QString sentence = CarveSummary::sentence(outcome);
        QVERIFY2(sentence.contains(expected), qPrintable(sentence));
        QCOMPARE(result.foundCount(), int(result.files.size()) + 1);
    }

    // A document longer than its family's bound (lowered here) that its own cross-reference
    // section proves whole, or whose first object names its length (linearized), is written
    // whole and unmarked, the picture it holds part of it. One whose proof was written over is
    // written cut at the bound and marked, as before, and named with the length its objects run
    // to, the bytes of it no file written holds told. Where its picture is stored as a JPEG, the
    // picture ends the piece and is written whole. Ghostscript's documents begin with a comment
    // longer than a line of most writers'.
    void documentLongerThanItsBound_data()
    {
        QTest::addColumn<QStringList>("options"); // Ghostscript's
        QTest::addColumn<QByteArray>("damage");
        const QStringList jpeg;
        const QStringList flate{QStringLiteral("-dAutoFilterColorImages=false"),
                                QStringLiteral("-dColorImageFilter=/FlateEncode")};
        QTest::newRow("picture as JPEG, whole") << jpeg << QByteArray();
        QTest::newRow("picture as JPEG, linearized")
            << (jpeg + QStringList{QStringLiteral("-dFastWebView")}) << QByteArray();
        QTest::newRow("picture as JPEG, its end written over") << jpeg << QByteArray("end");
        QTest::newRow("picture compressed, whole") << flate << QByteArray();
        QTest::newRow("picture compressed, its cross-reference offset written over")
            << flate << QByteArray("offset");
        QTest::newRow("picture compressed, its end written over") << flate << QByteArray("end");
        // The bound falls inside its cross-reference table: its objects end before it, its end
        // marker lies past it, and the offset before that marker leads home all the same.
        QTest::newRow("picture compressed, the bound inside its cross-reference table")
            << flate << QByteArray("bound in table");
        QTest::newRow("picture compressed, the bound inside the word that opens its table")
            << flate << QByteArray("bound in its word");
    }

    void documentLongerThanItsBound()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, damage);
        if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
            QSKIP("Ghostscript is not installed");
        QByteArray file = ghostscriptDocument(QStringLiteral("long"), options);
        QVERIFY(file.size() > 200 * 1024);
        Carver::Limits limits;
        limits.largestUnprovenDocument = 64 * 1024;
        // Where its cross-reference section begins: there its objects stop.
        const qsizetype table = file.lastIndexOf("\nxref") + 1;
        QVERIFY(table > limits.largestUnprovenDocument);
        if (damage.startsWith("bound in")) {
            limits.largestUnprovenDocument = table + (damage == "bound in table" ? 64 : 2);
            QVERIFY(file.lastIndexOf("%%EOF") > limits.largestUnprovenDocument);
            damage.clear();
        }
        if (damage == "offset") {
            const qsizetype digits = file.lastIndexOf("startxref") + 10;
            const qsizetype lineEnd = file.indexOf('\n', digits);
            file.replace(digits, lineEnd - digits, QByteArray(lineEnd - digits, '9'));
        } else if (damage == "end") {
            file.replace(table, file.size() - table, QByteArray(file.size() - table, '\0'));
        }
        constexpr qint64 at = 4096;
        const QByteArray source = QByteArray(at, '\0') + file + QByteArray(4096, '\0');
        const Carver::ScanResult result =
            Carver::scan({writeSource(source)}, freshOutput(), all(), 0, {}, limits);
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        const QStringList written = writtenAsInSource(result, source);
        QVERIFY(!written.contains(QString()));
        QBitArray held(source.size());
        for (const Carver::Recovered &recovered : result.files)
            held.fill(true, recovered.offset, recovered.offset + recovered.bytes);
        const QString list = written.join(QStringLiteral("; "));
        QVERIFY2(!result.files.isEmpty() && result.files[0].type == u"PDF" &&
                     result.files[0].offset == at,
                 qPrintable(list));
        if (damage.isEmpty()) {
            QVERIFY2(result.files.size() == 1, qPrintable(list));
            QCOMPARE(result.files[0].bytes, file.size());
            QVERIFY(!result.files[0].partial);
            QVERIFY(result.pastSizeLimit.isEmpty());
            return;
        }
        QVERIFY(result.files[0].partial);
        const qsizetype picture = file.indexOf(QByteArray::fromHex("FFD8FF"));
        if (picture > 0) {
            // The piece ends where the picture begins, which is written whole.
            QVERIFY2(result.files.size() == 2 && result.files[0].bytes == picture &&
                         result.files[1].type == u"JPEG" &&
                         result.files[1].offset == at + picture && !result.files[1].partial,
                     qPrintable(list));
            QVERIFY(result.pastSizeLimit.isEmpty());
            return;
        }
        QVERIFY2(result.files.size() == 1, qPrintable(list));
        QCOMPARE(result.files[0].bytes, limits.largestUnprovenDocument);
        QCOMPARE(result.pastSizeLimit.size(), 1);
        const Carver::PastSizeLimit &named = result.pastSizeLimit[0];
        QCOMPARE(named.category, Carver::Category::Pdf);
        QCOMPARE(named.type, QStringLiteral("PDF"));
        QVERIFY(!named.atLeast);
        QCOMPARE(named.length, table);
        QCOMPARE(named.bound, limits.largestUnprovenDocument);
        QCOMPARE(named.leftOut, table - limits.largestUnprovenDocument);
        // It is the one file written, told as that, not as one more found.
        QVERIFY(named.writtenUpToBound);
        QCOMPARE(result.foundCount(), 1);
        CarveSummary::Outcome outcome{result.end, int(result.files.size()), result.unwritten,
                                      QStringLiteral("/out"), QStringLiteral("card.img")};
        outcome.pastSizeLimit = result.pastSizeLimit;
        const QString sentence = CarveSummary::sentence(outcome);
        const QString expected =
            QStringLiteral("Recovered 1 file to /out. 1 file was written only up to its kind's "
                           "limit, marked cut short: a PDF of about ") +
            formatBytes(named.length) + QStringLiteral(" (over the ") + formatBytes(named.bound) +
            QStringLiteral(" limit; ") + formatBytes(named.leftOut) +
            QStringLiteral(" of it in no file written). Nothing of its own shows where it ends.");
        QCOMPARE(sentence, expected);
    }

    // A JPEG's header and tables followed by bytes that are no picture's coded data (zeros of an
    // erased card, text) run past the family's bound without a break: nothing is named, as
    // nothing was written. Coded data as an encoder writes it (0xFF stuffed among noise) that
    // runs as far is a picture longer than its bound, and is named.
    void noPictureDataIsNamedPastTheLimit_data()
    {
        QTest::addColumn<QByteArray>("unit"); // repeated past the bound after the header
        QTest::addColumn<bool>("named");
        QTest::newRow("zeros") << QByteArray(4096, '\0') << false;
        QTest::newRow("text") << QByteArray("2026-12-18 09:30:01 backup: copied one more file\n")
                              << false;
        QByteArray coded(64 * 1024, Qt::Uninitialized);
        QRandomGenerator noise(29);
        noise.fillRange(reinterpret_cast<quint32 *>(coded.data()), coded.size() / 4);
        coded.replace(QByteArray(1, char(0xFF)), QByteArray::fromHex("FF00"));
        QTest::newRow("coded data") << coded << true;
    }

    void noPictureDataIsNamedPastTheLimit()
    {
        QFETCH(QByteArray, unit);
        QFETCH(bool, named);
        QByteArray picture = CarvedFiles::jpeg(0);
        picture.chop(2); // the end marker: the scan runs on
        const qsizetype bound = 40 * 1024 * 1024;
        picture.reserve(bound + 2 * unit.size());
        while (picture.size() <= bound + unit.size())
            picture += unit;
        const QByteArray source = QByteArray(4096, '\0') + picture;
        const Carver::ScanResult result =
            Carver::scan({writeSource(source)}, freshOutput(), all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QVERIFY(result.files.isEmpty());
        if (!named) {
            CarveSummary::Outcome outcome{result.end, 0, result.unwritten, QStringLiteral("/out"),
                                          QStringLiteral("card.img")};
            outcome.pastSizeLimit = result.pastSizeLimit;
            QVERIFY2(result.pastSizeLimit.isEmpty(), qPrintable(CarveSummary::sentence(outcome)));
            return;
        }
        QCOMPARE(result.pastSizeLimit.size(), 1);
        QCOMPARE(result.pastSizeLimit[0].type, QStringLiteral("JPEG"));
        QVERIFY(result.pastSizeLimit[0].atLeast);
        QCOMPARE(result.pastSizeLimit[0].bound, bound);
    }

    // A movie whose frames are each a JPEG (as some cameras record) is whole by its tables, and
    // its frames, each at a frame's first byte, are part of it: nothing else is written.
    void movieOfJpegFramesIsOneFile()
    {
        const QString movie = m_dir.filePath(QStringLiteral("frames.mp4"));
        QVERIFY(writeTestMp4(movie, {Qt::red, Qt::green, Qt::blue, Qt::yellow}, 4, {320, 240}));
        QFile file(movie);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QString path = writeSource(QByteArray(4096, '\0') + bytes + QByteArray(4096, '\0'));
        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, {});
        QCOMPARE(result.files.size(), 1);
        QCOMPARE(result.files[0].offset, 4096);
        QCOMPARE(result.files[0].bytes, bytes.size());
        QVERIFY(!result.files[0].partial);
    }

    // The entries of an archive are pieces of it: found inside its walk, they are not walked
    // again each (which read the rest of the archive once per entry). The whole is written
    // once, byte for byte, and a picture after it is found; so where the archive runs on past
    // a chunk's end into the one the pass reads next, whose entries' headers the walk takes
    // from the pass. Nothing beside the output folder is touched, and each file holds the
    // bytes the run says it wrote.
    void archiveOfManyEntriesIsWalkedOnce_data()
    {
        QTest::addColumn<quint16>("method");
        QTest::addColumn<bool>("acrossChunkEnd");
        QTest::newRow("stored, inside one chunk") << quint16(0) << false;
        QTest::newRow("stored, across a chunk's end") << quint16(0) << true;
        // Nothing in compressed data is looked into: only the walk takes the pass on.
        QTest::newRow("compressed, across a chunk's end") << quint16(8) << true;
    }

    void archiveOfManyEntriesIsWalkedOnce()
    {
        QFETCH(quint16, method);
        QFETCH(bool, acrossChunkEnd);
        if (!bytesRead())
            QSKIP("this system does not count what a process reads");
        QList<std::pair<QByteArray, QByteArray>> entries;
        for (int i = 0; i < 3000; ++i)
            entries.append({"dir/file" + QByteArray::number(i) + ".txt",
                            QByteArray(80 + i % 50, char('a' + i % 26))});
        const QByteArray archive = zip(entries, {}, method);
        const qint64 start = acrossChunkEnd ? 8 * MiB - archive.size() / 2 : MiB;
        const QByteArray source = QByteArray(start, '\0') + archive + QByteArray(4096, '\0') +
                                  png(40) + QByteArray(MiB, '\0');
        const QString path = writeSource(source);
        const QString output = freshOutput();
        const QByteArray beside = QFile::encodeName(output + QStringLiteral("-beside.txt"));
        QVERIFY(writeBytes(beside, "keep me"));
        const qint64 before = *bytesRead();
        const Carver::ScanResult result = Carver::scan({path}, output, all(), 0, {});
        const qint64 read = *bytesRead() - before;
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QCOMPARE(result.files.size(), 2);
        QCOMPARE(result.files[0].offset, start);
        QCOMPARE(result.files[0].bytes, archive.size());
        QVERIFY(!result.files[0].partial);
        QFile written(result.files[0].path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), archive);
        QCOMPARE(result.files[1].type, QStringLiteral("PNG"));
        for (const Carver::Recovered &file : result.files)
            QCOMPARE(QFileInfo(file.path).size(), file.bytes);
        QCOMPARE(QDir(output).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QFile besideFile(QFile::decodeName(beside));
        QVERIFY(besideFile.open(QIODevice::ReadOnly));
        QCOMPARE(besideFile.readAll(), QByteArray("keep me"));
        // The source once, the archive once more to follow it and once to copy it, and a few
        // reads past its end.
        QVERIFY2(read <= 3 * source.size(),
                 qPrintable(QStringLiteral("read %1 KiB of a %2 KiB source")
                                .arg(read / 1024)
                                .arg(source.size() / 1024)));
    }

    // An end marker found where the scan's own pass finds it: across a chunk border, in a chunk
    // being read ahead, past those (the pass is taken further), or past more headers and
    // markers than the pass keeps ahead of the carving (the search reads on itself). The file
    // is the same wherever its end lies, and a file after it, in a chunk the search read, is
    // found too.
    void endFarAheadIsFound_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("marker");
        QTest::addColumn<QByteArray>("filler");
        QTest::newRow("a PDF end marker across a chunk border")
            << QByteArray("PDF") << qint64(1000) << 8 * MiB - 2 << QByteArray();
        QTest::newRow("a PDF end marker in a chunk being read ahead")
            << QByteArray("PDF") << 5 * MiB << 21 * MiB + 3 << QByteArray();
        QTest::newRow("a PDF end marker past the chunks read ahead")
            << QByteArray("PDF") << MiB << 50 * MiB + 7 << QByteArray();
        QTest::newRow("an archive end record past the chunks read ahead")
            << QByteArray("ZIP/Office") << 3 * MiB << 45 * MiB + 1 << QByteArray();
        // End records of no archive every 64 bytes on the way.
        QTest::newRow("a PDF end marker past more markers than the pass keeps ahead")
            << QByteArray("PDF") << qint64(0) << 44 * MiB
            << (QByteArray::fromHex("504B0506") + QByteArray(60, ' '));
    }

    void endFarAheadIsFound()
    {
        QFETCH(QByteArray, kind);
        QFETCH(qint64, start);
        QFETCH(qint64, marker);
        QFETCH(QByteArray, filler);
        const auto around = [&kind](qint64 length) {
            return kind == "PDF" ? pdfAround(length) : streamedZipAround(length);
        };
        const QByteArray endMarker =
            kind == "PDF" ? QByteArray("%%EOF") : QByteArray::fromHex("504B0506");
        // A middle long enough to put the end marker (end record) where the row says (the
        // document's head gives the middle's length in digits, so twice).
        LongFile file = around(0);
        for (int round = 0; round < 2; ++round)
            file = around(marker - start - file.head.size() - file.tail.lastIndexOf(endMarker));
        QCOMPARE(start + file.head.size() + file.middle + file.tail.lastIndexOf(endMarker), marker);

        const QString path = m_dir.filePath(QStringLiteral("far-end.img"));
        QFile source(path);
        QVERIFY(source.open(QIODevice::WriteOnly));
        QVERIFY(source.resize(start + file.size() + 2 * MiB));
        QVERIFY(source.seek(start));
        source.write(file.head);
        if (!filler.isEmpty()) {
            QByteArray piece;
            while (piece.size() < MiB)
                piece += filler;
            for (qint64 done = 0; done < file.middle; done += piece.size())
                source.write(piece.left(std::min<qint64>(piece.size(), file.middle - done)));
        }
        QVERIFY(source.seek(start + file.head.size() + file.middle));
        source.write(file.tail);
        const qint64 after = start + file.size() + 100;
        QVERIFY(source.seek(after));
        source.write(png(30));
        source.close();

        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, {});
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QCOMPARE(result.files.size(), 2);
        QCOMPARE(result.files[0].type, QString::fromLatin1(kind));
        QCOMPARE(result.files[0].offset, start);
        QCOMPARE(result.files[0].bytes, file.size());
        QVERIFY(!result.files[0].partial);
        QFile written(result.files[0].path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QVERIFY(source.seek(start));
        for (qint64 done = 0; done < file.size(); done += MiB)
            QVERIFY(written.read(MiB) == source.read(MiB).left(file.size() - done));
        QCOMPARE(result.files[1].type, QStringLiteral("PNG"));
        QCOMPARE(result.files[1].offset, after);
    }

    // The search for a far end hears a stop as it reads: the one document head at the start
    // of a gigabyte without an end marker is followed through the whole source, and the stop
    // asked right after the first question ends the run long before that; no chunk is done,
    // and much less than the source is read. Counted, not timed.
    void stopIsHeardDuringALongSearch()
    {
        const std::optional<qint64> readBefore = bytesRead();
        if (!readBefore)
            QSKIP("this system does not count what a process reads");
        constexpr qint64 size = 1024 * MiB;
        const QString path = m_dir.filePath(QStringLiteral("one-bare-header.img"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
        file.write("%PDF-1.7\n1 0 obj\n<< /Length 100 >>\nstream\n");
        file.close();

        int asked = 0;
        int progressCalls = 0;
        Carver::Hooks hooks;
        hooks.isCancelled = [&asked] { return ++asked > 1; }; // before the first read, then stop
        hooks.progress = [&progressCalls](qint64, qint64) { ++progressCalls; };
        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, hooks);
        const qint64 read = *bytesRead() - *readBefore;
        QFile::remove(path);
        QCOMPARE(result.end, Carver::ScanEnd::Cancelled);
        QVERIFY(result.files.isEmpty());
        QCOMPARE(asked, 2);
        QCOMPARE(progressCalls, 0);
        QVERIFY2(read < size / 4,
                 qPrintable(QStringLiteral("read %1 MiB of %2").arg(read / MiB).arg(size / MiB)));
    }

    // The file limit bounds what is written, not what is searched: past it the scan goes on to
    // the end of the source and counts what it finds, which the closing sentence tells.
    void writesAtMostTheFileLimitAndSearchesOn()
    {
        QByteArray source;
        for (int i = 0; i < Carver::kMaxFiles + 20; ++i)
            source += jpeg(4);
        source += QByteArray(9 * MiB, '\0') + png(30); // in a later chunk
        const QString output = freshOutput();
        int progressCalls = 0;
        int pastLimitCalls = 0;
        Carver::Hooks hooks;
        hooks.progress = [&](qint64, qint64) { ++progressCalls; };
        hooks.pastLimit = [&] { ++pastLimitCalls; };
        const Carver::ScanResult result =
            Carver::scan({writeSource(source)}, output, all(), 0, hooks);
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QCOMPARE(result.files.size(), Carver::kMaxFiles);
        QCOMPARE(QFileInfo(result.files.last().path).fileName(),
                 QStringLiteral("recovered_05000.jpg"));
        QCOMPARE(result.pastFileLimit, 21); // the last 20 pictures and the PNG
        QCOMPARE(pastLimitCalls, 21);
        QCOMPARE(result.foundCount(), Carver::kMaxFiles + 21);
        QCOMPARE(progressCalls, 2);
        QCOMPARE(QDir(output).entryList(QDir::Files).size(), Carver::kMaxFiles);
        QCOMPARE(CarveSummary::sentence({result.end, int(result.files.size()), result.unwritten,
                                         QStringLiteral("/out"), QStringLiteral("card.img"), 0,
                                         result.pastFileLimit, result.pastByteLimit}),
                 QStringLiteral("Recovered 5000 files to /out. 21 more were found and not "
                                "written: one scan writes at most 5000 files."));
    }

    void cancelTakesEffectAfterTheChunk()
    {
        const QString path = m_dir.filePath(QStringLiteral("three-chunks.img"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(24 * MiB));
        for (const qint64 at : {qint64(100), 5 * MiB, 17 * MiB}) {
            QVERIFY(file.seek(at));
            file.write(png(8));
        }
        file.close();

        // Stopped as the first chunk's progress is published.
        int progressCalls = 0;
        Carver::Hooks hooks;
        hooks.isCancelled = [&progressCalls] { return progressCalls > 0; };
        hooks.progress = [&progressCalls](qint64, qint64) { ++progressCalls; };
        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, hooks);
        QCOMPARE(result.end, Carver::ScanEnd::Cancelled);
        QCOMPARE(result.files.size(), 2); // both files of the first chunk
        QCOMPARE(progressCalls, 1);

        Carver::Hooks before;
        bool progressed = false;
        before.isCancelled = [] { return true; };
        before.progress = [&progressed](qint64, qint64) { progressed = true; };
        const Carver::ScanResult none = Carver::scan({path}, freshOutput(), all(), 0, before);
        QCOMPARE(none.end, Carver::ScanEnd::Cancelled);
        QVERIFY(none.files.isEmpty());
        QVERIFY(!progressed);
    }

    void secondRunIntoTheSameFolderKeepsTheFirst()
    {
        const QString first = writeSource(png(10) + png(11));
        const QString second = writeSource(png(50));
        const QString output = freshOutput();
        const Carver::ScanResult a = Carver::scan({first}, output, all(), 0, {});
        const Carver::ScanResult b = Carver::scan({second}, output, all(), 0, {});
        QCOMPARE(a.files.size(), 2);
        QCOMPARE(b.files.size(), 1);
        QCOMPARE(QFileInfo(b.files[0].path).fileName(), QStringLiteral("recovered_00003.png"));
        for (const Carver::Recovered &file : a.files + b.files)
            QCOMPARE(QFileInfo(file.path).size(), file.bytes);
    }

    void sourcesThatCannotBeReadSaySo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("named pipe") << "fifo";
    }

    void sourcesThatCannotBeReadSaySo()
    {
        QFETCH(QString, kind);
        QString path = m_dir.filePath(QStringLiteral("unreadable-") + kind);
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        bool called = false;
        Carver::Hooks hooks;
        hooks.isCancelled = [&called] {
            called = true;
            return false;
        };
        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, hooks);
        QCOMPARE(result.end, Carver::ScanEnd::CouldNotOpen);
        QVERIFY(result.files.isEmpty());
        QVERIFY(!called);
    }

    void emptySourcePublishesNothing()
    {
        bool progressed = false;
        Carver::Hooks hooks;
        hooks.progress = [&progressed](qint64, qint64) { progressed = true; };
        const Carver::ScanResult result =
            Carver::scan({writeSource({})}, freshOutput(), all(), 0, hooks);
        QCOMPARE(result.end, Carver::ScanEnd::Finished);
        QVERIFY(result.files.isEmpty());
        QVERIFY(!progressed);
    }

    // An output that takes no file, or only some: what was found, written and not written are
    // counted apart, with the reason; nothing half-written is left, and what was in the
    // folder before stays as it was.
    void outputThatRefusesIsCounted_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("written"); // -1: some, but not all

        QTest::newRow("a file where the folder should be") << "file" << int(ENOTDIR) << 0;
        QTest::newRow("a drive that fills up") << "capped" << int(ENOSPC) << 5;
        QTest::newRow("a read-only file system") << "read-only" << int(EROFS) << 0;
        QTest::newRow("a small file system that fills up") << "small" << int(ENOSPC) << -1;
    }

    void outputThatRefusesIsCounted()
    {
        QFETCH(QString, output);
        QFETCH(int, error);
        QFETCH(int, written);
        const QByteArray sourceBytes = plantedSource();
        const QString source = writeSource(sourceBytes);
        const QString folder = freshOutput();
        QStringList report;
        if (output == QLatin1String("file")) {
            QVERIFY(writeBytes(QFile::encodeName(folder), "a file of the user's"));
            report = carveAndReport(source, folder, -1);
            QFile kept(folder);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("a file of the user's"));
        } else if (output == QLatin1String("capped")) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(placeDecoys(QFile::encodeName(folder)));
            // Room for the first four files and a little: the fifth (big) fails part way,
            // the sixth (small) fits in what its removal left.
            qint64 room = 600;
            for (int i = 0; i < 4; ++i)
                room += plantedFiles().at(i).size();
            report = carveAndReport(source, folder, room);
        } else {
            QVERIFY(QDir().mkpath(folder));
            // Four pages: the two decoys take two, so two new files fit.
            report =
                carveIntoMountInChild(source, folder, "16k", output == QLatin1String("read-only"));
            if (report.value(0).startsWith(QLatin1String("skip: ")))
                QSKIP(qPrintable(report.value(0).mid(6)));
        }
        QVERIFY2(!report.isEmpty(), "the run gave no report");

        QVERIFY2(report.contains(QStringLiteral("end %1").arg(int(Carver::ScanEnd::Finished))),
                 qPrintable(report.join(u'|')));
        QVERIFY2(report.contains(QStringLiteral("found 6")), qPrintable(report.join(u'|')));
        const int writtenCount =
            report.filter(QRegularExpression("^written ")).value(0).mid(8).toInt();
        if (written >= 0)
            QCOMPARE(writtenCount, written);
        else
            QVERIFY2(writtenCount > 0 && writtenCount < 6, qPrintable(report.join(u'|')));
        QCOMPARE(report.filter(QRegularExpression("^unwritten ")),
                 QStringList{QStringLiteral("unwritten %1 %2").arg(error).arg(6 - writtenCount)});
        QVERIFY(
            report.contains(QStringLiteral("hooks %1 %2").arg(writtenCount).arg(6 - writtenCount)));
        // The written files hold what was planted; nothing else was left in the folder.
        const QStringList files = report.filter(QRegularExpression("^file "));
        QCOMPARE(files.size(), writtenCount);
        QStringList expectedEntries;
        for (const QString &file : files) {
            QVERIFY2(file.endsWith(QLatin1String(" 1")), qPrintable(file));
            expectedEntries << QStringLiteral("entry ") + file.section(u' ', 1, 1);
        }
        if (output != QLatin1String("file")) {
            for (const auto &[name, bytes] : decoys()) {
                expectedEntries << QStringLiteral("entry ") + QString::fromLatin1(name);
                QVERIFY2(
                    report.contains(QStringLiteral("decoy %1 1").arg(QString::fromLatin1(name))),
                    qPrintable(report.join(u'|')));
            }
        }
        expectedEntries.sort();
        QStringList entries = report.filter(QRegularExpression("^entry "));
        entries.sort();
        QCOMPARE(entries, expectedEntries);
        // The source is only read.
        QFile after(source);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), sourceBytes);
    }

    void readsThroughAnOpenDescriptor()
    {
        const QString path = writeSource(QByteArray(9, '\0') + png(12));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Carver::ScanResult result = Carver::scan(
            {QStringLiteral("/nonexistent/raw"), file.handle()}, freshOutput(), all(), 0, {});
        QCOMPARE(result.files.size(), 1);
        QCOMPARE(result.files[0].offset, 9);
        // The caller's descriptor stays open and usable.
        QVERIFY(file.seek(0));
        QCOMPARE(file.read(1), QByteArray(1, '\0'));
    }

    void categoriesKeepTheirRawValuesAndTitles()
    {
        QStringList raw;
        QStringList titles;
        for (const Category category : Carver::allCategories()) {
            raw << Carver::toRaw(category);
            titles << Carver::title(category);
            QCOMPARE(Carver::fromRaw(Carver::toRaw(category)), category);
        }
        QCOMPARE(raw, QStringList({"image", "pdf", "office", "video", "audio", "database"}));
        QCOMPARE(titles, QStringList({"Photos & images", "PDF", "Office / ZIP", "Video", "Audio",
                                      "Databases"}));
        QVERIFY(!Carver::fromRaw(QStringLiteral("Image")));
    }
};

QTEST_GUILESS_MAIN(CarverTest)
#include "tst_Carver.moc"
