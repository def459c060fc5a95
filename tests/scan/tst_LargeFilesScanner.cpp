#include "DuplicateFinder.h"
#include "FakeMounts.h"
#include "Files.h"
#include "LargeFilesScanner.h"
#include "MountNamespace.h"
#include "ScanListModel.h"
#include "TempHome.h"
#include "TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

#include <optional>

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// A home whose Movies folder holds a film of its own and a folder where a share is mounted,
// with files of the share's that are large, and copies of one another and of the home's film.
struct HomeWithAShare
{
    TempHome home;
    QByteArray film = QByteArray(3 * kMiB, 'f');
    HomeWithAShare()
    {
        home.write("Movies/film.mov", film);
        home.write("Movies/nas/film copy.mov", film);
        home.write("Movies/nas/sub/film copy 2.mov", film);
        home.write("Movies/nas/other.mkv", QByteArray(4 * kMiB, 'o'));
    }
    QString share() const { return home.file("Movies/nas"); }
    // The rows of one list, as its scanner gives them.
    QList<ScanItem> scan(const QString &list) const
    {
        if (list == "large")
            return scanLargeFiles(1, {home.path(), home.file("Shared")});
        return scanDuplicates(200, {home.path(), home.file("Shared"), home.file("Trash")});
    }
};

QStringList pathsOf(const QList<ScanItem> &rows, ScanItem::Action action)
{
    QStringList paths;
    for (const ScanItem &row : rows) {
        if (row.action == action)
            paths << row.pathText();
    }
    return paths;
}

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
        QCOMPARE(rows[0].title, QStringLiteral("big-\uFFFDFF.iso"));
        QVERIFY(rows[0].subtitle.contains("  ·  used "));
        QCOMPARE(rows[1].pathBytes(), lookAlike);
        // Text, but its own U+FFFD is written out as its bytes, so it never reads as the
        // marked byte; it too is kept by its bytes.
        QCOMPARE(rows[1].title, QStringLiteral("big-\uFFFDEF\uFFFDBF\uFFFDBD.iso"));
        QVERIFY(!rows[1].pathIsText());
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

    // Large files and Duplicates stay on the file system of the folder searched: a share (or
    // another folder bound there) at ~/Movies/nas is not walked, and the list names it as
    // left alone. Removing everything listed moves only the home's own files, reclaims only
    // their bytes, and leaves the share's files as they were, byte for byte.
    void walksStayOnTheFileSystemSearched_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("kind");
        const int other = int(FakeMounts::Kind::OtherFileSystem);
        const int bind = int(FakeMounts::Kind::Bind);
        QTest::newRow("large files, a share") << "large" << other;
        QTest::newRow("large files, a bind mount") << "large" << bind;
        QTest::newRow("duplicates, a share") << "duplicates" << other;
        QTest::newRow("duplicates, a bind mount") << "duplicates" << bind;
    }
    void walksStayOnTheFileSystemSearched()
    {
        QFETCH(QString, list);
        QFETCH(int, kind);
        HomeWithAShare h;
        if (list == "duplicates")
            h.home.write("Documents/film.mov", h.film); // a copy of the home's own
        const QMap<QString, QString> share = treeState(h.share());
        FakeMounts mounts({{h.share(), FakeMounts::Kind(kind)}});
        const QList<ScanItem> rows = h.scan(list);
        const QStringList listed = pathsOf(rows, ScanItem::Action::Trash);
        QVERIFY2(!listed.isEmpty(), "the home's own files are listed");
        for (const QString &path : listed)
            QVERIFY2(!path.startsWith(h.share()), qPrintable(path));
        const auto leftAlone = std::find_if(rows.cbegin(), rows.cend(), [](const ScanItem &row) {
            return row.group == "Folders left alone";
        });
        QVERIFY(leftAlone != rows.cend());
        QCOMPARE(leftAlone->subtitle, QStringLiteral("“~/Movies/nas” is another file system "
                                                     "mounted there, so nothing in it is listed "
                                                     "or removed"));

        ScanListModel model(list == "large" ? Module::LargeFiles : Module::Duplicates, "b", {},
                            [rows](const ScanOptionsMap &) {
                                return QtFuture::makeReadyFuture(QList<ScanItem>(rows));
                            });
        QFuture<void> scanning = model.scan();
        QVERIFY(QTest::qWaitFor([&] { return scanning.isFinished(); }, 20000));
        for (const ScanItem &row : rows)
            model.toggle(row, true);
        QFuture<void> cleaning = model.clean();
        QVERIFY(QTest::qWaitFor([&] { return cleaning.isFinished(); }, 20000));
        QCOMPARE(model.status(), "Reclaimed " + formatBytes(3 * kMiB));
        QCOMPARE(QDir(trashFolder()).entryList(QDir::Files), QStringList{"film.mov"});
        const QStringList changed = treeDifferences(share, treeState(h.share()));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // The same with a real bind mount where the machine allows one.
    void aRealMountInsideIsNotWalked()
    {
        HomeWithAShare h;
        h.home.write("decoy/theirs.mov", QByteArray(5 * kMiB, 't'));
        const QByteArray decoy = QFile::encodeName(h.home.file("decoy"));
        const QByteArray share = QFile::encodeName(h.share());
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            if (::mount(decoy.constData(), share.constData(), nullptr, MS_BIND, nullptr) != 0)
                return "skip: no bind mount can be made here";
            QStringList said;
            for (const QString &list : {QStringLiteral("large"), QStringLiteral("duplicates")}) {
                const QList<ScanItem> rows = h.scan(list);
                said << pathsOf(rows, ScanItem::Action::Trash).filter("/Movies/nas").join(u',');
                said << QString::number(rows.size());
            }
            return said.join(u'|').toStdString();
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        // Large files: the film and the left-alone row; Duplicates: nothing but that row (no
        // file of the home's is copied in it).
        QCOMPARE(QString::fromUtf8(answer), QStringLiteral("|2||1"));
    }

    // Large files and Duplicates search the user's folders as this system names them
    // (user-dirs.dirs) beside the macOS ones: a large video and a pair of copies in ~/Videos, in
    // its localised place or on another disk are found; that folder when it is a link or a
    // mount is left alone and named, as the macOS-named folders are; one the list turns off
    // is not searched.
    void theSystemsUserFoldersAreSearched_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // empty: no such file
        QTest::addColumn<QString>("videos");      // where the files are, in the home or outside
        QTest::addColumn<QString>("stands");      // what that folder is: folder, link or mount
        QTest::addColumn<bool>("found");
        QTest::newRow("no list: ~/Videos") << QByteArray() << "Videos"
                                           << "folder" << true;
        QTest::newRow("$HOME/Videos") << QByteArray("XDG_VIDEOS_DIR=\"$HOME/Videos\"\n") << "Videos"
                                      << "folder" << true;
        QTest::newRow("a localised name")
            << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_VIDEOS_DIR=\"$HOME/Vidéos\"\n")
            << "Vidéos"
            << "folder" << true;
        QTest::newRow("an absolute path on another disk")
            << QByteArray("XDG_VIDEOS_DIR=\"@outside@\"\n") << "@outside@"
            << "folder" << true;
        QTest::newRow("a link") << QByteArray("XDG_VIDEOS_DIR=\"$HOME/Vidéos\"\n") << "Vidéos"
                                << "link" << false;
        QTest::newRow("a mount") << QByteArray("XDG_VIDEOS_DIR=\"$HOME/Vidéos\"\n") << "Vidéos"
                                 << "mount" << false;
        QTest::newRow("turned off") << QByteArray("XDG_VIDEOS_DIR=\"$HOME/\"\n") << "Videos"
                                    << "folder" << false;
    }
    void theSystemsUserFoldersAreSearched()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, videos);
        QFETCH(QString, stands);
        QFETCH(bool, found);
        TempHome home;
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString elsewhere = outside.filePath(QStringLiteral("Videos"));
        userDirs.replace("@outside@", QFile::encodeName(elsewhere));
        if (!userDirs.isEmpty())
            home.write(".config/user-dirs.dirs", userDirs);
        const QString folder = videos == "@outside@" ? elsewhere : home.file(videos);
        // The files: in the folder, or (a link) where the link leads.
        const QString holder =
            stands == "link" ? outside.filePath(QStringLiteral("theirs")) : folder;
        QVERIFY(QDir().mkpath(holder));
        if (stands == "link")
            QVERIFY(QFile::link(holder, folder));
        const QString film = holder + "/film.mkv";
        QFile big(film);
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(3 * kMiB));
        big.close();
        const QByteArray clip(300 * 1024, 'c');
        for (const QString &name :
             {QStringLiteral("/clip.mp4"), QStringLiteral("/clip copy.mp4")}) {
            QFile copy(holder + name);
            QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(clip) == clip.size());
        }
        std::optional<FakeMounts> mounted;
        if (stands == "mount")
            mounted.emplace(QList<FakeMounts::Mount>{{folder, FakeMounts::Kind::OtherFileSystem}});

        const QList<ScanItem> large = scanLargeFiles(1, {home.path(), home.file("Shared")});
        const QList<ScanItem> copies =
            scanDuplicates(200, {home.path(), home.file("Shared"), home.file("Trash")});
        const QStringList bigOnes = pathsOf(large, ScanItem::Action::Trash);
        const QStringList copied = pathsOf(copies, ScanItem::Action::Trash);
        if (found) {
            QCOMPARE(bigOnes, QStringList{film});
            QCOMPARE(copied, QStringList{holder + "/clip copy.mp4"});
            return;
        }
        QVERIFY2(bigOnes.isEmpty(), qPrintable(bigOnes.join(u'\n')));
        QVERIFY2(copied.isEmpty(), qPrintable(copied.join(u'\n')));
        if (stands == "folder")
            return; // turned off: not searched, and nothing to say
        for (const QList<ScanItem> &rows : {large, copies}) {
            const auto leftAlone =
                std::find_if(rows.cbegin(), rows.cend(),
                             [](const ScanItem &row) { return row.group == "Folders left alone"; });
            QVERIFY(leftAlone != rows.cend());
            QVERIFY2(leftAlone->subtitle.contains(QStringLiteral("~/Vidéos")),
                     qPrintable(leftAlone->subtitle));
        }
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
