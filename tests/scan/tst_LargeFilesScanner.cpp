#include "LargeFilesScanner.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

} // namespace

class TestLargeFilesScanner : public QObject
{
    Q_OBJECT

private slots:
    void largestFilesGroupedByTheirFolder()
    {
        TempHome home;
        home.writeSparse("Downloads/small.iso", 1 * kMiB);
        home.writeSparse("Downloads/exact.iso", 2 * kMiB);
        const QString big = home.writeSparse("Downloads/big.iso", 5 * kMiB);
        const QString nested = home.writeSparse("Downloads/Old/disk.dmg", 3 * kMiB);
        const QString odd = home.writeSparse("Documents/line\nfeed.mov", 4 * kMiB);
        const QString quoted = home.writeSparse("Movies/it's here/.hidden.mkv", 3 * kMiB);
        const QString vm = home.writeSparse("Parallels/Win.pvm/disk.hdd", 6 * kMiB);
        home.mkdir("Desktop");
        QVERIFY(QFile::link(big, home.file("Desktop/link.iso")));

        const QList<ScanItem> rows = scanLargeFiles(2, {home.path(), home.file("Shared")});
        QStringList paths;
        for (const ScanItem &row : rows) {
            paths << row.pathText();
            QVERIFY(QFile::exists(row.pathText()));
            QCOMPARE(row.risk, ScanItem::Risk::Caution);
            QCOMPARE(row.action, ScanItem::Action::Trash);
        }
        // Largest first; equal sizes in the order found (Downloads before Movies).
        QCOMPARE(paths, (QStringList{vm, big, odd, nested, quoted}));
        QCOMPARE(rows[1].group, "In Downloads");
        QCOMPARE(rows[3].group, "In Old");
        QCOMPARE(rows[0].group, "In Win.pvm");
        QCOMPARE(rows[1].title, "big.iso");
        QVERIFY(rows[1].subtitle.startsWith("~/Downloads/big.iso  ·  used "));
        QCOMPARE(rows[1].bytes, 5 * kMiB);
        // A line feed in a name is shown as a symbol: the row reads as one line that names the
        // real file, not as a shorter path that does not exist.
        QCOMPARE(rows[2].title, QString::fromUtf8("line\u240Afeed.mov"));
        QVERIFY(
            rows[2].subtitle.startsWith(QString::fromUtf8("~/Documents/line\u240Afeed.mov  ·  ")));
    }

    void aNameThatIsNotTextIsKeptAsItsBytes()
    {
        TempHome home;
        const QByteArray named = home.writeNative("Downloads/big-\xFF.iso", {});
        const QByteArray lookAlike = home.writeNative("Downloads/big-\uFFFD.iso", {});
        QVERIFY(::truncate(named.constData(), 3 * kMiB) == 0);
        QVERIFY(::truncate(lookAlike.constData(), 2 * kMiB + 1) == 0);
        const QList<ScanItem> rows = scanLargeFiles(1, {home.path(), home.file("Shared")});
        QCOMPARE(rows.size(), 2);
        // Each row names its own file: two rows, two ids, each path's own bytes.
        QCOMPARE(rows[0].pathBytes(), named);
        QCOMPARE(rows[0].bytes, 3 * kMiB);
        QCOMPARE(rows[0].title, "big-\\xFF.iso");
        QVERIFY(rows[0].subtitle.contains("  ·  used "));
        QCOMPARE(rows[1].pathBytes(), lookAlike);
        QVERIFY(rows[1].pathIsText());
        QVERIFY(rows[0].id != rows[1].id);
    }

    void eachFolderKeepsItsLargestSixHundred()
    {
        TempHome home;
        for (int i = 0; i < 700; ++i)
            home.writeSparse(QString("Downloads/f%1").arg(i), 2 * kMiB + i);
        const QList<ScanItem> rows = scanLargeFiles(1, {home.path(), home.file("Shared")});
        QCOMPARE(rows.size(), 600);
        QCOMPARE(rows.first().bytes, 2 * kMiB + 699);
        QCOMPARE(rows.last().bytes, 2 * kMiB + 100);
    }

    void nothingAboveTheThreshold()
    {
        TempHome home;
        home.writeSparse("Downloads/a", kMiB);
        QVERIFY(scanLargeFiles(100, {home.path(), home.file("Shared")}).isEmpty());
        QVERIFY(scanLargeFiles(1, {home.file("missing"), home.file("Shared")}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLargeFilesScanner)
#include "tst_LargeFilesScanner.moc"
