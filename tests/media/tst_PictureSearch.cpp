#include "GeoModel.h"
#include "PictureSearch.h"
#include "PicturesModel.h"
#include "Shell.h"
#include "SlowFind.h"
#include "SystemRoot.h"
#include "TempHome.h"

#include <QtConcurrent>
#include <QtTest>

using namespace PictureSearch;

Q_DECLARE_METATYPE(MountedVolumeFacts)

namespace {

// What the search found, as text: every name these tests make is text.
QStringList foundPaths(const QString &root, const QStringList &extensions, int limit,
                       const std::shared_ptr<ProcessControl> &control = {})
{
    QStringList paths;
    for (const QByteArray &path : findFiles(root, extensions, limit, control))
        paths.append(QFile::decodeName(path));
    return paths;
}

} // namespace

class TestPictureSearch : public QObject
{
    Q_OBJECT

private slots:
    void rootsInOrder();
    void commandQuotesTheRoot();
    void searchOverATree();
    void capPerRoot();
    void missingRootRunsNothing();
    void linkAtTheRootIsFollowedLinksInsideAreNot();
    void stoppedSearchEndsItsTools();
    void scansEndTheirSearchWhenStopped_data();
    void scansEndTheirSearchWhenStopped();
    void externalRootsFromFacts_data();
    void externalRootsFromFacts();
    void externalRootsFromTheMountTable();
    void movieExtensions_data();
    void movieExtensions();
    void avifIsLookedForWhereItCanBeRead_data();
    void avifIsLookedForWhereItCanBeRead();
};

void TestPictureSearch::rootsInOrder()
{
    const auto names = [](const QList<PicturesModelRoot> &roots) {
        QStringList list;
        for (const PicturesModelRoot &root : roots)
            list.append(root.name + (root.cache ? "*" : ""));
        return list;
    };
    // The seven macOS folders, and the freedesktop Videos beside Movies where no list of the
    // user's folders names another (UserFolders).
    const QStringList personal = {"Pictures", "Desktop", "Downloads", "Documents",
                                  "Movies",   "Videos",  "Public",    "Shared"};
    QCOMPARE(names(roots(false, "/home/ann")), personal);
    QCOMPARE(names(roots(true, "/home/ann")),
             (personal + QStringList{"App caches*", "App containers*", "Group containers*",
                                     "Mail downloads*", "Messages attachments*", "Slack*",
                                     "Discord*", "Signal*", "Telegram*", "Chrome data*",
                                     "Firefox data*", "Edge data*", "Arc data*"}));
    const QList<PicturesModelRoot> all = roots(true, "/home/ann");
    QCOMPARE(all.at(0).path, QStringLiteral("/home/ann/Pictures"));
    QCOMPARE(all.at(5).path, QStringLiteral("/home/ann/Videos"));
    QCOMPARE(all.at(7).path, systemRootPath(QStringLiteral("/Users/Shared")));
    QCOMPARE(
        all.at(11).path,
        QStringLiteral("/home/ann/Library/Containers/com.apple.mail/Data/Library/Mail Downloads"));
    QCOMPARE(all.at(16).path,
             QStringLiteral("/home/ann/Library/Application Support/Telegram Desktop"));

    // Where the user's folders have names of their own, those, each after the macOS one.
    TempHome home;
    home.write(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Images\"\n"
                                         "XDG_VIDEOS_DIR=\"$HOME/Vidéos\"\n"
                                         "XDG_PUBLICSHARE_DIR=\"$HOME/\"\n");
    QCOMPARE(names(roots(false, home.path())),
             (QStringList{"Pictures", "Images", "Desktop", "Downloads", "Documents", "Movies",
                          "Vidéos", "Public", "Shared"}));
}

void TestPictureSearch::commandQuotesTheRoot()
{
    const QString command = findCommand("/Users/o'brien/Pictures", pictureExtensions(false), 6000);
    QVERIFY(
        command.startsWith(R"(find -H '/Users/o'\''brien/Pictures' -xdev -type f \( -iname '*.jpg' -o )"
                           R"(-iname '*.jpeg' -o )"));
    QVERIFY(command.contains(R"(-o -iname '*.thumb' \) )"));
    QVERIFY(command.endsWith(" | head -6000"));
}

void TestPictureSearch::searchOverATree()
{
    TempHome home;
    const QString root = home.mkdir("Pic'tures \"and\" $(touch pwned)");
    home.write("Pic'tures \"and\" $(touch pwned)/IMG_0001.JPG", "x");
    home.write("Pic'tures \"and\" $(touch pwned)/deep/clip.MOV", "x");
    home.write("Pic'tures \"and\" $(touch pwned)/photo.jpg.txt", "x");
    home.mkdir("Pic'tures \"and\" $(touch pwned)/album.jpg");
    // A line feed in a name: the whole name comes back as one path, never as two pieces
    // one of which could name some other file.
    home.write("Pic'tures \"and\" $(touch pwned)/two\nlines.png", "x");
    home.mkdir("Pic'tures \"and\" $(touch pwned)/dir\n");
    home.write("Pic'tures \"and\" $(touch pwned)/dir\n/inner.heic", "x");

    QStringList found = foundPaths(root, mediaExtensions(), 8000);
    found.sort();
    QStringList expected = {root + "/IMG_0001.JPG", root + "/deep/clip.MOV",
                            root + "/dir\n/inner.heic", root + "/two\nlines.png"};
    expected.sort();
    QCOMPARE(found, expected);
    for (const QString &path : found)
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
    QVERIFY(!QFileInfo::exists(home.file("pwned")));
    QVERIFY(!QFileInfo::exists(QDir::current().filePath("pwned")));

    // Pictures only: the video is not among them.
    found = foundPaths(root, pictureExtensions(), 6000);
    QCOMPARE(found.size(), 3);
    QVERIFY(!found.contains(root + "/deep/clip.MOV"));
}

void TestPictureSearch::capPerRoot()
{
    TempHome home;
    for (int i = 0; i < 7; ++i) {
        home.write(QStringLiteral("a/%1.jpg").arg(i), "x");
        home.write(QStringLiteral("b/%1.jpg").arg(i), "x");
    }
    const QStringList first = foundPaths(home.file("a"), pictureExtensions(), 5);
    QCOMPARE(first.size(), 5);
    for (const QString &path : first)
        QVERIFY(path.startsWith(home.file("a/")));
    // The next root counts from zero again.
    QCOMPARE(foundPaths(home.file("b"), pictureExtensions(), 5).size(), 5);
    QCOMPARE(foundPaths(home.file("b"), pictureExtensions(), 6000).size(), 7);
}

void TestPictureSearch::missingRootRunsNothing()
{
    TempHome home;
    // A stand-in find that leaves a trace: it must not run for a root that isn't there.
    home.installScript("find", "#!/bin/sh\ntouch \"$HOME/ran\"\n");
    QVERIFY(foundPaths(home.file("nowhere"), pictureExtensions(), 6000).isEmpty());
    QVERIFY(!QFileInfo::exists(home.file("ran")));
}

// ~/Pictures kept on another disk through a link is the user's own choice and is searched;
// a link inside it may lead anywhere (the whole disk, a loop) and is not.
void TestPictureSearch::linkAtTheRootIsFollowedLinksInsideAreNot()
{
    TempHome home;
    const QString elsewhere = home.mkdir("elsewhere/Pictures");
    home.write("elsewhere/Pictures/IMG_0001.JPG", "x");
    home.write("elsewhere/Pictures/trip/IMG_0002.heic", "x");
    home.write("outside/IMG_9999.JPG", "x");
    home.write("outside/single.png", "x");
    QVERIFY(QFile::link(home.file("outside"), elsewhere + "/linked folder"));
    QVERIFY(QFile::link(home.file("outside/single.png"), elsewhere + "/linked.png"));
    QVERIFY(QFile::link(elsewhere, home.file("Pictures")));

    const QString root = home.file("Pictures");
    QStringList found = foundPaths(root, pictureExtensions(), 6000);
    found.sort();
    QCOMPARE(found, (QStringList{root + "/IMG_0001.JPG", root + "/trip/IMG_0002.heic"}));
}

// Stopping a search ends its tools at once, wherever they are, and no later search starts.
void TestPictureSearch::stoppedSearchEndsItsTools()
{
    TempHome home;
    home.write("Pictures/a.jpg", "x");
    SlowFind::install(home);
    const auto control = std::make_shared<ProcessControl>();
    QFuture<QStringList> search = QtConcurrent::run([&home, control] {
        return foundPaths(home.file("Pictures"), pictureExtensions(), 6000, control);
    });
    qint64 pid = 0;
    QTRY_VERIFY((pid = SlowFind::runningPid(home)) > 0);
    control->terminate();
    search.waitForFinished();
    QVERIFY(search.result().isEmpty());
    // The tool itself is gone, not only the shell that started it.
    QTRY_VERIFY(!SlowFind::processRuns(pid));

    QFile::remove(home.file("find.pid"));
    QVERIFY(foundPaths(home.file("Pictures"), pictureExtensions(), 6000, control).isEmpty());
    QVERIFY(!QFileInfo::exists(home.file("find.pid")));
}

void TestPictureSearch::scansEndTheirSearchWhenStopped_data()
{
    QTest::addColumn<bool>("pictures"); // else the photo places
    QTest::addColumn<bool>("quit");     // else the model goes
    QTest::newRow("places, model destroyed") << false << false;
    QTest::newRow("places, the app quits") << false << true;
    QTest::newRow("pictures, model destroyed") << true << false;
    QTest::newRow("pictures, the app quits") << true << true;
}

// A window closed mid-scan: the search tool ends then, so the app, which waits for its
// background work, ends too instead of living on until the search has run its course.
void TestPictureSearch::scansEndTheirSearchWhenStopped()
{
    QFETCH(bool, pictures);
    QFETCH(bool, quit);
    TempHome home;
    home.write("Pictures/a.jpg", "x");
    SlowFind::install(home);
    std::unique_ptr<QObject> model;
    if (pictures)
        model = std::make_unique<PicturesModel>();
    else
        model = std::make_unique<GeoModel>();
    QVERIFY(QMetaObject::invokeMethod(model.get(), "scan"));
    qint64 pid = 0;
    QTRY_VERIFY((pid = SlowFind::runningPid(home)) > 0);
    if (quit) {
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        // The scan's background work is over: nothing for the app to wait for.
        QTRY_VERIFY(!model->property("isBusy").toBool());
    } else {
        model.reset();
    }
    QTRY_VERIFY(!SlowFind::processRuns(pid));
}

void TestPictureSearch::externalRootsFromFacts_data()
{
    QTest::addColumn<MountedVolumeFacts>("volume");
    QTest::addColumn<QString>("name"); // empty: not offered

    QTest::newRow("named local drive")
        << MountedVolumeFacts{"/media/ann/Backup", QStringLiteral("Backup"), false, true, true}
        << "Drive · Backup";
    QTest::newRow("startup volume")
        << MountedVolumeFacts{"/", QStringLiteral("System"), true, true, true} << "";
    QTest::newRow("network volume")
        << MountedVolumeFacts{"/mnt/nas", QStringLiteral("nas"), false, true, false} << "";
    QTest::newRow("hidden from browsing")
        << MountedVolumeFacts{"/boot", std::nullopt, false, false, true} << "";
    QTest::newRow("nothing known") << MountedVolumeFacts{"/media/ann/Card", std::nullopt,
                                                         std::nullopt, std::nullopt, std::nullopt}
                                   << "Drive · Card";
}

void TestPictureSearch::externalRootsFromFacts()
{
    QFETCH(MountedVolumeFacts, volume);
    QFETCH(QString, name);
    const QList<PicturesModelRoot> roots = externalRoots({volume});
    if (name.isEmpty()) {
        QVERIFY(roots.isEmpty());
        return;
    }
    QCOMPARE(roots.size(), 1);
    QCOMPARE(roots.first().name, name);
    QCOMPARE(roots.first().path, volume.path);
    QVERIFY(!roots.first().cache);
}

void TestPictureSearch::externalRootsFromTheMountTable()
{
    TempHome home;
    const QString table = home.write(
        "mountinfo", "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                     "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
                     "24 22 8:2 / /boot rw,relatime shared:2 - ext4 /dev/sda2 rw\n"
                     "40 22 8:17 / /media/ann/My\\040Disk rw,nosuid shared:9 - exfat /dev/sdb1 rw\n"
                     "41 22 0:50 / /mnt/nas rw shared:10 - nfs4 server:/export rw\n"
                     "42 22 8:33 / /run/media/ann/.hidden rw shared:11 - vfat /dev/sdc1 rw\n"
                     "43 22 8:49 / /mnt/data rw shared:12 - ext4 /dev/sdd1 rw\n");
    QStringList names;
    for (const PicturesModelRoot &root : externalRoots(mountedVolumes(table)))
        names.append(root.name + " @ " + root.path);
    QCOMPARE(names,
             (QStringList{"Drive · My Disk @ /media/ann/My Disk", "Drive · data @ /mnt/data"}));
    // No table, no drives; this machine's own table never offers its startup volume.
    QVERIFY(mountedVolumes(home.file("missing")).isEmpty());
    for (const PicturesModelRoot &root : externalRoots(mountedVolumes()))
        QVERIFY(root.name.startsWith("Drive · ") && root.path != "/");
}

void TestPictureSearch::movieExtensions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("movie");
    QTest::newRow("upper-case MOV") << "/x/clip.MOV" << true;
    QTest::newRow("mpeg") << "/x/a.mpeg" << true;
    QTest::newRow("mpe is no video") << "/x/a.mpe" << false;
    QTest::newRow("picture") << "/x/a.heic" << false;
    QTest::newRow("no extension") << "/x/mov" << false;
    QTest::newRow("dot in a folder only") << "/x.mov/file" << false;
}

void TestPictureSearch::movieExtensions()
{
    QFETCH(QString, path);
    QFETCH(bool, movie);
    QCOMPARE(isMovie(path), movie);
}

// AVIF is found only where the decoding process can read it (a picture listed must show), after
// the long-standing picture kinds; where it can't, the search says it left AVIF out. This system's
// libheif reads it (the dependency script installs its AV1 decoder).
void TestPictureSearch::avifIsLookedForWhereItCanBeRead_data()
{
    QTest::addColumn<bool>("readsAvif");
    QTest::newRow("a reader for AVIF") << true;
    QTest::newRow("no reader for AVIF") << false;
}

void TestPictureSearch::avifIsLookedForWhereItCanBeRead()
{
    QFETCH(bool, readsAvif);
    QVERIFY(ImageDecode::readsAvif());
    const QStringList longStanding{"jpg",  "jpeg", "png", "heic", "heif", "gif",
                             "tiff", "tif",  "bmp", "webp", "thumb"};
    const QStringList pictures = pictureExtensions(readsAvif);
    const QStringList media = mediaExtensions(readsAvif);
    QCOMPARE(pictures.first(longStanding.size()), longStanding);
    QCOMPARE(pictures.contains("avif"), readsAvif);
    QCOMPARE(media.first(pictures.size()), pictures);
    const QStringList movies = media.mid(pictures.size());
    QCOMPARE(movies, PictureSearch::movieExtensions());
    TempHome home;
    const QString root = home.mkdir("Pictures");
    home.write("Pictures/IMG_0001.AVIF", "x");
    home.write("Pictures/IMG_0002.jpg", "x");
    QStringList found = foundPaths(root, mediaExtensions(readsAvif), 8000);
    found.sort();
    QStringList expected{root + "/IMG_0002.jpg"};
    if (readsAvif)
        expected.prepend(root + "/IMG_0001.AVIF");
    QCOMPARE(found, expected);
    QCOMPARE(unreadableKinds(readsAvif).isEmpty(), readsAvif);
    if (!readsAvif)
        QVERIFY(unreadableKinds(false).startsWith("AVIF pictures are not looked for"));
}

QTEST_GUILESS_MAIN(TestPictureSearch)
#include "tst_PictureSearch.moc"
