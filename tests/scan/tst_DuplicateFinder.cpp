#include "DuplicateFinder.h"
#include "Files.h"
#include "ScanListModel.h"
#include "TreeSnapshot.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent>
#include <QtTest>

#include <unistd.h>

namespace {

// Bytes that differ from file to file by seed, so unrelated files never match.
QByteArray content(int seed, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = quint32(seed) * 2654435761u + 1;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = char(x >> 24);
    }
    return bytes;
}

QStringList rowPaths(const QList<ScanItem> &rows)
{
    QStringList paths;
    for (const ScanItem &row : rows)
        paths << row.pathText();
    return paths;
}

} // namespace

class TestDuplicateFinder : public QObject
{
    Q_OBJECT

    static DuplicateRoots rootsOf(const TempHome &home)
    {
        return {home.path(), home.file("Shared"), home.file("Trash")};
    }

private slots:
    // A duplicate goes to the Trash only while its set is as it was listed: the copy the set
    // keeps still there with the listed bytes, and the ticked copy unchanged (size, time and
    // identity; the bytes hashed again where one of those changed). Otherwise the set is left
    // alone and named, and no file, nor a decoy beside them, changes.
    void aDuplicateGoesOnlyWhileItsSetIsAsListed_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal"); // empty: the copy goes
        const QString kept = "the copy its set keeps, \u201c~/Documents/photo.jpg\u201d, ";
        QTest::newRow("nothing changed") << "none" << QString();
        QTest::newRow("the kept copy only touched") << "touch kept" << QString();
        QTest::newRow("the kept copy saved again, the same bytes") << "resave kept" << QString();
        QTest::newRow("the kept copy deleted")
            << "delete kept" << kept + "was moved or deleted since the scan; scan again";
        QTest::newRow("the kept copy edited in place")
            << "edit kept" << kept + "changed since the scan; scan again";
        QTest::newRow("the kept copy grown")
            << "grow kept" << kept + "changed since the scan; scan again";
        QTest::newRow("the ticked copy edited in place")
            << "edit copy"
            << "\u201c~/Pictures/photo copy.jpg\u201d changed since the scan; scan again";
    }
    void aDuplicateGoesOnlyWhileItsSetIsAsListed()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        TempHome home;
        const QByteArray photo = content(7, 21 * 1024);
        const QString kept = home.write("Documents/photo.jpg", photo);
        const QString copy = home.write("Pictures/photo copy.jpg", photo);
        home.write("Pictures/decoy.jpg", content(9, 21 * 1024));
        const DuplicateRoots roots = rootsOf(home);
        ScanListModel list(Module::Duplicates, "b", {}, [roots](const ScanOptionsMap &) {
            return QtConcurrent::run([roots] { return scanDuplicates(1, roots); });
        });
        QVERIFY(QTest::qWaitFor([future = list.scan()] { return future.isFinished(); }, 20000));
        QCOMPARE(list.selectedList(), QStringList{copy});

        QByteArray edited = photo;
        edited[100] = char(edited[100] ^ 0x5a);
        const auto rewrite = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::ReadWrite) && file.write(bytes) == bytes.size();
        };
        const auto retime = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadWrite) &&
                   file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                    QFileDevice::FileModificationTime);
        };
        if (change == u"touch kept")
            QVERIFY(retime(kept));
        else if (change == u"resave kept")
            QVERIFY(QFile::remove(kept) && !home.write("Documents/photo.jpg", photo).isEmpty());
        else if (change == u"delete kept")
            QVERIFY(QFile::remove(kept));
        else if (change == u"edit kept")
            QVERIFY(rewrite(kept, edited) && retime(kept));
        else if (change == u"grow kept")
            QVERIFY(rewrite(kept, photo + "more"));
        else if (change == u"edit copy")
            QVERIFY(rewrite(copy, edited) && retime(copy));
        const QMap<QString, QString> before = treeState(home.path(), {".local"});

        QVERIFY(QTest::qWaitFor([future = list.clean()] { return future.isFinished(); }, 20000));
        const QString said = list.status() + u'\n' + list.log().join(u'\n');
        if (refusal.isEmpty()) {
            QCOMPARE(list.status(), "Reclaimed " + formatBytes(photo.size()));
            QVERIFY2(!QFile::exists(copy), qPrintable(said));
            QVERIFY(QFile::exists(trashFolder() + "/photo copy.jpg"));
            QStringList gone = treeDifferences(before, treeState(home.path(), {".local"}));
            QCOMPARE(gone.size(), 1);
            QVERIFY2(gone.first().contains("photo copy.jpg"), qPrintable(gone.join(u'\n')));
        } else {
            QCOMPARE(list.status(), "Reclaimed 0 bytes · 1 left alone: " + refusal);
            const QStringList changed = treeDifferences(before, treeState(home.path(), {".local"}));
            QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n') + u'\n' + said));
            QVERIFY(!QFile::exists(trashFolder() + "/photo copy.jpg"));
        }
    }

    void equalSizeIsNotEqualContent_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<qsizetype>("at");
        const qsizetype size = 300 * 1024;
        QTest::newRow("differs only in the last byte") << size << size - 1;
        QTest::newRow("differs only in the middle") << size << size / 2;
        QTest::newRow("differs only in the first byte") << size << qsizetype(0);
        // Read whole in one go, beyond the first and last 4 KiB.
        QTest::newRow("a small file differs only in the middle")
            << qsizetype(20 * 1024) << qsizetype(10 * 1024);
    }
    void equalSizeIsNotEqualContent()
    {
        QFETCH(qsizetype, size);
        QFETCH(qsizetype, at);
        TempHome home;
        QByteArray a = content(1, size);
        QByteArray b = a;
        b[at] = char(b[at] ^ 0x5a);
        home.write("Downloads/a.bin", a);
        home.write("Documents/b.bin", b);
        QVERIFY(scanDuplicates(1, rootsOf(home)).isEmpty());
        // The same again: a true copy of each is found, and only that.
        home.write("Desktop/a-copy.bin", a);
        const QList<ScanItem> rows = scanDuplicates(1, rootsOf(home));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].pathText(), home.file("Desktop/a-copy.bin"));
    }

    void identicalFilesInThreePlaces()
    {
        TempHome home;
        const QByteArray bytes = content(2, 250 * 1024);
        home.write("Downloads/a.bin", bytes);
        home.write("Documents/Archive/a.bin", bytes);
        home.write("Desktop/a.bin", bytes);
        home.write("Desktop/other.bin", content(3, 250 * 1024));
        const QList<ScanItem> rows = scanDuplicates(1, rootsOf(home));
        // The shortest path stays: Desktop is shorter than Downloads.
        QCOMPARE(rowPaths(rows),
                 (QStringList{home.file("Downloads/a.bin"), home.file("Documents/Archive/a.bin")}));
        QCOMPARE(rows[0].group, "Duplicate set 1 · 256 KB each");
        QCOMPARE(rows[0].bytes, 250 * 1024);
        QCOMPARE(rows[1].title, "a.bin");
        QCOMPARE(rows[1].subtitle, "duplicate of ~/Desktop/a.bin  ·  ~/Documents/Archive/a.bin");
        for (const ScanItem &row : rows) {
            QCOMPARE(row.action, ScanItem::Action::Trash);
            QCOMPARE(row.risk, ScanItem::Risk::Safe);
        }
    }

    // The largest sets come first, numbered as they are listed: set 1, then set 2, each set's
    // rows together under its title, however the walk found them.
    void setsAreNumberedInTheOrderListed()
    {
        TempHome home;
        const qsizetype sizes[] = {210 * 1024, 900 * 1024, 400 * 1024, 400 * 1024};
        for (int i = 0; i < 4; ++i) {
            const QByteArray bytes = content(20 + i, sizes[i]);
            home.write(QStringLiteral("Downloads/set%1.bin").arg(i), bytes);
            home.write(QStringLiteral("Documents/set%1-copy.bin").arg(i), bytes);
        }
        const QList<ScanItem> rows = scanDuplicates(1, rootsOf(home));
        QCOMPARE(rows.size(), 4);
        QStringList groups;
        for (const ScanItem &row : rows)
            groups << row.group.section(QStringLiteral(" · "), 0, 0);
        QCOMPARE(groups, (QStringList{"Duplicate set 1", "Duplicate set 2", "Duplicate set 3",
                                      "Duplicate set 4"}));
        QCOMPARE(rows[0].bytes, 900 * 1024);
        QCOMPARE(rows[3].bytes, 210 * 1024);
    }

    void shortestPathCountsVisibleCharacters()
    {
        TempHome home;
        const QByteArray bytes = content(10, 64 * 1024);
        // Three accented letters stored decomposed: three characters, six code units.
        const QString name = QString::fromUtf8("e\u0301e\u0301e\u0301.bin");
        home.write("Desktop/" + name, bytes);
        const QString plain = home.write("Desktop/abcd.bin", bytes);
        const QList<ScanItem> rows = scanDuplicates(1, rootsOf(home));
        QCOMPARE(rowPaths(rows), QStringList{plain});
        QCOMPARE(rows[0].subtitle, "duplicate of ~/Desktop/" + name + "  ·  ~/Desktop/abcd.bin");
    }

    void sizeThresholdIsExclusive()
    {
        TempHome home;
        const QByteArray exact = content(4, 200 * 1024);
        home.write("Downloads/x", exact);
        home.write("Documents/x", exact);
        QVERIFY(scanDuplicates(200, rootsOf(home)).isEmpty());
        const QByteArray above = content(5, 200 * 1024 + 1);
        home.write("Downloads/y", above);
        home.write("Documents/y", above);
        QCOMPARE(scanDuplicates(200, rootsOf(home)).size(), 1);
    }

    void hardLinksFreeNothing()
    {
        TempHome home;
        const QByteArray bytes = content(6, 100 * 1024);
        const QString first = home.write("Documents/one", bytes);
        QVERIFY(::link(QFile::encodeName(first).constData(),
                       QFile::encodeName(home.file("Documents/two")).constData()) == 0);
        // Two names of one file are no duplicates.
        QVERIFY(scanDuplicates(1, rootsOf(home)).isEmpty());

        // A real copy is; the linked name it may offer frees nothing, so it is not ticked.
        home.write("Desktop/three-copy", bytes);
        const QList<ScanItem> rows = scanDuplicates(1, rootsOf(home));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].pathText(), home.file("Desktop/three-copy"));
        QCOMPARE(rows[0].risk, ScanItem::Risk::Safe);

        home.write("Desktop/3", bytes);
        const QList<ScanItem> again = scanDuplicates(1, rootsOf(home));
        QCOMPARE(again.size(), 2);
        for (const ScanItem &row : again) {
            const bool linked = row.pathText().startsWith(home.file("Documents/"));
            QCOMPARE(row.risk, linked ? ScanItem::Risk::Caution : ScanItem::Risk::Safe);
        }
    }

    void oddNamesBundlesAndTheTrash()
    {
        TempHome home;
        const QByteArray bytes = content(7, 64 * 1024);
        home.write("Documents/data.bin", bytes);
        home.write("Downloads/line\nfeed.bin", bytes);
        home.write("Downloads/Tool.app/Contents/Resources/data.bin", bytes);
        home.write("Documents/.git/objects/data.bin", bytes);
        home.write("Trash/data.bin", bytes);
        home.write("Documents/Trash-not/data.bin", content(8, 64 * 1024));
        DuplicateRoots roots = rootsOf(home);
        roots.trash = home.file("Documents/Trash");
        home.write("Documents/Trash/data.bin", bytes);

        const QList<ScanItem> rows = scanDuplicates(1, roots);
        QStringList paths = rowPaths(rows);
        paths.sort();
        QCOMPARE(paths, (QStringList{home.file("Documents/.git/objects/data.bin"),
                                     home.file("Downloads/Tool.app/Contents/Resources/data.bin"),
                                     home.file("Downloads/line\nfeed.bin")}));
        for (const ScanItem &row : rows) {
            QVERIFY(QFile::exists(row.pathText()));
            // A line feed in a name is shown, not obeyed: one line that names the real file.
            QVERIFY(!row.title.contains(u'\n') && !row.subtitle.contains(u'\n'));
            const bool inside =
                row.pathText().contains(".app/") || row.pathText().contains("/.git/");
            QCOMPARE(row.risk, inside ? ScanItem::Risk::Caution : ScanItem::Risk::Safe);
        }
    }

    void aNameThatIsNotTextIsKeptAsItsBytes()
    {
        TempHome home;
        const QByteArray bytes = content(11, 300 * 1024);
        home.write("Downloads/dup.bin", bytes);
        const QByteArray copy = home.writeNative("Downloads/dup-\xFF"
                                                 "c.bin",
                                                 bytes);
        // Beside it, a file whose name reads the same as text, of the same size but other
        // content: no copy of anything.
        home.writeNative("Downloads/dup-\uFFFD"
                         "c.bin",
                         content(12, 300 * 1024));
        const QList<ScanItem> rows = scanDuplicates(1, rootsOf(home));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].pathBytes(), copy);
        QVERIFY(!rows[0].pathIsText());
        // Shown with the bad byte written out; its id is no path text, so it never joins a
        // look-alike's row.
        QCOMPARE(rows[0].pathText(), home.file(QStringLiteral("Downloads/dup-\uFFFDFFc.bin")));
        QCOMPARE(rows[0].title, QStringLiteral("dup-\uFFFDFFc.bin"));
        QVERIFY(!rows[0].id.startsWith(u'/'));
    }

    void unreadableFilesAreSkipped()
    {
        TempHome home;
        const QByteArray bytes = content(9, 64 * 1024);
        home.write("Documents/a", bytes);
        home.write("Documents/b", bytes);
        const QString locked = home.write("Documents/c", bytes);
        QFile::setPermissions(locked, {});
        QVERIFY(QFile::link(home.file("gone"), home.file("Documents/dangling")));
        const QList<ScanItem> rows = scanDuplicates(1, rootsOf(home));
        QCOMPARE(rows.size(), ::geteuid() == 0 ? 2 : 1);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
    }

    void cancelledSearchFindsNothing()
    {
        TempHome home;
        const QByteArray bytes = content(10, 64 * 1024);
        home.write("Documents/a", bytes);
        home.write("Documents/b", bytes);
        QVERIFY(scanDuplicates(1, rootsOf(home), [] { return true; }).isEmpty());
        QCOMPARE(scanDuplicates(1, rootsOf(home)).size(), 1);
    }

    // One file may be many gigabytes: a stop asked while it is hashed ends the read there,
    // not at the file's end. Two equal 1 GiB files (holes read as zeros) would cost 4 GiB of
    // reads through both hashes; the stop comes once 16 MiB were read, so far less is read.
    void aStopIsHeardInsideOneLargeFile()
    {
        TempHome home;
        for (const char *name : {"Documents/big-a", "Documents/big-b"}) {
            QFile file(home.file(QString::fromLatin1(name)));
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(1) << 30));
        }
        home.write("Documents/decoy", content(11, 4096));
        const auto bytesRead = [] {
            QFile io(QStringLiteral("/proc/self/io"));
            if (!io.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray &line : io.readAll().split('\n')) {
                if (line.startsWith("rchar:"))
                    return line.mid(6).trimmed().toLongLong();
            }
            return qint64(-1);
        };
        const qint64 before = bytesRead();
        if (before < 0)
            QSKIP("not checked: this kernel gives no /proc/self/io to count the bytes read");
        const qint64 stopAfter = 16 << 20;
        QVERIFY(scanDuplicates(1, rootsOf(home), [&] {
                    return bytesRead() - before > stopAfter;
                }).isEmpty());
        QCOMPARE_LT(bytesRead() - before, qint64(256) << 20);
        QCOMPARE(QFile(home.file("Documents/decoy")).size(), 4096);
    }
};

QTEST_GUILESS_MAIN(TestDuplicateFinder)
#include "tst_DuplicateFinder.moc"
