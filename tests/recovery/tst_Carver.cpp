#include "Carver.h"
#include "HeaderSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using Carver::Category;

namespace {

constexpr qint64 MiB = 1024 * 1024;

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

QByteArray be64(quint64 v)
{
    return be32(quint32(v >> 32)) + be32(quint32(v));
}

QByteArray png(int body = 20)
{
    return QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(body, 'p') +
           QByteArray::fromHex("0000000049454E44AE426082");
}

QByteArray jpegWithThumbnail()
{
    return QByteArray::fromHex("FFD8FFE1") + QByteArray(6, 'e') + QByteArray::fromHex("FFD8FFDB") +
           QByteArray(5, 't') + QByteArray::fromHex("FFD9") + QByteArray(9, 'm') +
           QByteArray::fromHex("FFD9");
}

QByteArray box(const char *type, const QByteArray &body)
{
    return be32(quint32(8 + body.size())) + QByteArray(type, 4) + body;
}

QByteArray ftypBox(const QByteArray &brand)
{
    return box("ftyp", brand + QByteArray(4, '\0') + QByteArray("isomiso2mp41"));
}

// An SQLite header: the magic, the page size field and the page count field.
QByteArray sqliteHeader(quint16 pageSizeField, quint32 pageCount)
{
    QByteArray h("SQLite format 3", 16);
    h += char(pageSizeField >> 8);
    h += char(pageSizeField & 0xFF);
    h += QByteArray(10, '\1');
    h += be32(pageCount);
    return h;
}

QByteArray zipWithComment()
{
    QByteArray eocd = QByteArray::fromHex("504B0506") + QByteArray(12, '\0') + QByteArray(4, '\0');
    eocd += char(10);
    eocd += char(0);
    return QByteArray::fromHex("504B0304") + QByteArray(30, 'z') + eocd + QByteArray("0123456789");
}

struct Expected
{
    QString type;
    QString ext;
    qint64 offset;
    qint64 bytes;
    bool partial = false;
};

} // namespace

Q_DECLARE_METATYPE(Expected)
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

    static Carver::Categories all()
    {
        return {Carver::allCategories().cbegin(), Carver::allCategories().cend()};
    }

    QTemporaryDir m_dir;
    int m_sources = 0;
    int m_outputs = 0;

private slots:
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

        // Against a plain search, over bytes where the headers' leading bytes are common.
        const QList<QByteArray> headers = {QByteArray::fromHex("FFD8FF"),
                                           QByteArray::fromHex("89504E47"),
                                           QByteArray("GIF8"),
                                           QByteArray("%PDF-"),
                                           QByteArray::fromHex("504B0304"),
                                           QByteArray("SQLi"),
                                           QByteArray("ftyp"),
                                           QByteArray::fromHex("0000")};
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

    void carvesAsTheTableSays_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<Carver::Categories>("enabled");
        QTest::addColumn<QList<Expected>>("expected");

        const QByteArray two = png(20) + png(33);
        QTest::newRow("two PNGs back to back, numbered in order")
            << two << all() << QList<Expected>{{"PNG", "png", 0, 40}, {"PNG", "png", 40, 53}};

        QTest::newRow("JPEG with an embedded thumbnail ends with the thumbnail")
            << (QByteArray(7, 'x') + jpegWithThumbnail()) << all()
            << QList<Expected>{{"JPEG", "jpg", 7, 4 + 6 + 4 + 5 + 2}};

        const QByteArray pdf = QByteArray("%PDF-1.4\nbody\n%%EOF\nupdate\n%%EOF\n");
        QTest::newRow("PDF with two end markers is cut at the first")
            << (QByteArray(3, '\0') + pdf) << all()
            << QList<Expected>{{"PDF", "pdf", 3, qint64(pdf.indexOf("%%EOF") + 5)}};

        QTest::newRow("ZIP length takes in the end record and its comment")
            << (QByteArray(5, '\0') + zipWithComment() + QByteArray(40, '\0')) << all()
            << QList<Expected>{{"ZIP/Office", "zip", 5, 4 + 30 + 22 + 10}};

        QByteArray bigPages = sqliteHeader(1, 3);
        bigPages += QByteArray(3 * 65536 - bigPages.size() + 100, '\0');
        QTest::newRow("SQLite page size field 1 means 65,536")
            << bigPages << all() << QList<Expected>{{"SQLite", "db", 0, 196608}};

        QByteArray smallPages = sqliteHeader(256, 3) + QByteArray(2048, '\0');
        QTest::newRow("SQLite page size 256 is no database")
            << smallPages << all() << QList<Expected>{};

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

        QTest::newRow("only PDF wanted: no ISO file is looked for")
            << (mp4 + QByteArray(8, '\0') + pdf) << Carver::Categories{Category::Pdf}
            << QList<Expected>{
                   {"PDF", "pdf", qint64(mp4.size() + 8), qint64(pdf.indexOf("%%EOF") + 5)}};
        QTest::newRow("audio wanted, video not: an MP4 is found but not written")
            << (mp4 + QByteArray(8, '\0') + m4a + QByteArray(8, '\0'))
            << Carver::Categories{Category::Audio}
            << QList<Expected>{{"M4A", "m4a", qint64(mp4.size() + 8), qint64(m4a.size())}};

        QTest::newRow("text after a movie is not taken for more boxes")
            << (QByteArray(4, '\0') + mp4 +
                QByteArray("Dear Anna, the photos from Sunday are attached."))
            << all() << QList<Expected>{{"MP4", "mp4", 4, qint64(mp4.size())}};

        const QByteArray large =
            ftypBox("isom") + be32(1) + QByteArray("mdat") + be64(16 + 64) + QByteArray(64, 'L');
        QTest::newRow("a 64-bit last box is carved whole")
            << (large + QByteArray(8, '\0')) << all()
            << QList<Expected>{{"MP4", "mp4", 0, qint64(large.size())}};

        const QByteArray open =
            ftypBox("isom") + be32(0) + QByteArray("mdat") + QByteArray(50, 'o');
        QTest::newRow("a box to the end runs up to the next file")
            << (open + png(10)) << all()
            << QList<Expected>{{"MP4", "mp4", 0, qint64(open.size())},
                               {"PNG", "png", qint64(open.size()), 30}};
        QTest::newRow("a box to the end runs to the end of the source")
            << open << all() << QList<Expected>{{"MP4", "mp4", 0, qint64(open.size())}};

        const QByteArray cut = ftypBox("isom") + box("mdat", QByteArray(400, 'c')).left(100);
        QTest::newRow("an ISO file past the end is clamped and marked")
            << cut << all() << QList<Expected>{{"MP4", "mp4", 0, qint64(cut.size()), true}};

        QTest::newRow("a header at the very end without its footer gives nothing")
            << (png(4) + QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(3, 'x')) << all()
            << QList<Expected>{{"PNG", "png", 0, 24}};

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
        QList<Carver::Recovered> found;
        Carver::Hooks hooks;
        hooks.found = [&found](const Carver::Recovered &file) { found.append(file); };
        const Carver::ScanResult result = Carver::scan({path}, output, enabled, 0, hooks);

        QCOMPARE(result.end, Carver::ScanEnd::Finished);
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
        QCOMPARE(QDir(output).entryList(QDir::Files).size(), expected.size());
    }

    void headerAcrossTheChunkBorderIsFound()
    {
        const QString path = m_dir.filePath(QStringLiteral("border.img"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(20 * MiB));
        const qint64 at = 8 * MiB - 3;
        QVERIFY(file.seek(at));
        file.write(png(20));
        file.close();

        qint64 progressCalls = 0;
        qint64 lastRead = 0;
        Carver::Hooks hooks;
        hooks.progress = [&](qint64 read, qint64 total) {
            ++progressCalls;
            lastRead = read;
            QCOMPARE(total, 20 * MiB);
        };
        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, hooks);
        QCOMPARE(result.files.size(), 1);
        QCOMPARE(result.files[0].offset, at);
        QCOMPARE(result.files[0].bytes, 40);
        QCOMPARE(progressCalls, 3);
        QCOMPARE(lastRead, 20 * MiB);
    }

    void stopsAfterFiveThousandFiles()
    {
        QByteArray source;
        for (int i = 0; i < Carver::kMaxFiles + 20; ++i)
            source += QByteArray::fromHex("FFD8FFD9");
        const QString output = freshOutput();
        int progressCalls = 0;
        Carver::Hooks hooks;
        hooks.progress = [&](qint64, qint64) { ++progressCalls; };
        const Carver::ScanResult result =
            Carver::scan({writeSource(source)}, output, all(), 0, hooks);
        QCOMPARE(result.end, Carver::ScanEnd::Capped);
        QCOMPARE(result.files.size(), Carver::kMaxFiles);
        QCOMPARE(QFileInfo(result.files.last().path).fileName(),
                 QStringLiteral("recovered_05000.jpg"));
        QCOMPARE(progressCalls, 0);
        QCOMPARE(QDir(output).entryList(QDir::Files).size(), Carver::kMaxFiles);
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

        int asked = 0;
        Carver::Hooks hooks;
        hooks.isCancelled = [&asked] { return ++asked > 1; }; // before the first read, then stop
        const Carver::ScanResult result = Carver::scan({path}, freshOutput(), all(), 0, hooks);
        QCOMPARE(result.end, Carver::ScanEnd::Cancelled);
        QCOMPARE(result.files.size(), 2); // both files of the first chunk
        QCOMPARE(asked, 2);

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
