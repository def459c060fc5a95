#include "Counted.h"
#include "FakeMounts.h"
#include "Files.h"
#include "MountNamespace.h"
#include "NativePath.h"
#include "PicturesModel.h"
#include "SaidRecord.h"
#include "SystemWords.h"
#include "TempHome.h"
#include "TreeSnapshot.h"

#include <QtTest>

#include <sys/mount.h>

using Picture = PicturesModel::Picture;

namespace {

// Names and sources of pictures, in order: "name@source".
QStringList named(const QList<Picture> &pictures)
{
    QStringList list;
    for (const Picture &picture : pictures)
        list.append(picture.name() + u'@' + picture.source);
    return list;
}

QList<PicturesModel::Root> rootsOf(const TempHome &home, bool caches)
{
    return PictureSearch::roots(caches, home.path());
}

} // namespace

class TestPicturesModel : public QObject
{
    Q_OBJECT

private slots:
    void findsSizesAndRepeats();
    void libraryPackagesAndAppDataNeedCaution();
    void groupsLargestTotalFirst();
    void ticks();
    void scanClearsTicksAndSummarises();
    void trashReportsEachFailure();
    void trashWithNothingTickedChangesNothing();
    void namesThatAreNotTextAreListedByTheirBytes();
    void aRootLeadingToTheHomeIsNotSearched_data();
    void aRootLeadingToTheHomeIsNotSearched();
    void aMountBelowARootIsNotEntered_data();
    void aMountBelowARootIsNotEntered();
    void aSearchThatCouldNotStartIsNoEmptyFolder();
};

void TestPicturesModel::findsSizesAndRepeats()
{
    TempHome home;
    const qint64 kb20 = 20 * 1024;
    home.write("Pictures/just-under.jpg", QByteArray(kb20 - 1, 'x'));
    home.write("Pictures/exactly.JPG", QByteArray(kb20, 'x'));
    home.write("Pictures/clip.MOV", QByteArray(3 * kb20, 'x'));
    home.write("Desktop/same-a.png", QByteArray(2 * kb20, 'x'));
    home.write("Desktop/same-b.png", QByteArray(2 * kb20, 'x'));
    home.write("Desktop/notes.txt", QByteArray(9 * kb20, 'x'));
    // Inside two overlapping roots: listed once, under the first (enclosing) one.
    home.write("Library/Containers/com.apple.mail/Data/Library/Mail Downloads/att.heic",
               QByteArray(4 * kb20, 'x'));

    const QList<Picture> found = PicturesModel::findPictures(rootsOf(home, true), 20);
    const QStringList names = named(found);
    QCOMPARE(names.first(), QStringLiteral("att.heic@App containers"));
    QCOMPARE(names.at(1), QStringLiteral("clip.MOV@Pictures"));
    QVERIFY(names.contains("exactly.JPG@Pictures"));
    QVERIFY(!names.contains("just-under.jpg@Pictures"));
    QCOMPARE(names.size(), 5);
    QCOMPARE(found.first().bytes, 4 * kb20);
    // Equal sizes keep the order in which the search found them.
    const QList<QByteArray> desktop =
        findFiles(home.file("Desktop"), PictureSearch::mediaExtensions(), 8000);
    const qsizetype a = names.indexOf("same-a.png@Desktop");
    const qsizetype b = names.indexOf("same-b.png@Desktop");
    QCOMPARE(a < b, desktop.indexOf(QFile::encodeName(home.file("Desktop/same-a.png"))) <
                        desktop.indexOf(QFile::encodeName(home.file("Desktop/same-b.png"))));
    QCOMPARE(qAbs(a - b), 1);

    // Without caches the Mail download is not found; with minKB 0 everything is.
    QVERIFY(!named(PicturesModel::findPictures(rootsOf(home, false), 20))
                 .contains("att.heic@App containers"));
    QCOMPARE(PicturesModel::findPictures(rootsOf(home, false), 0).size(), 5);
}

void TestPicturesModel::libraryPackagesAndAppDataNeedCaution()
{
    TempHome home;
    const QByteArray big(64 * 1024, 'x');
    home.write("Pictures/Photos Library.photoslibrary/originals/A/IMG_1.heic", big);
    home.write("Pictures/Old.PhotoLibrary/Masters/IMG_2.jpg", big);
    home.write("Pictures/holiday/IMG_3.jpg", big);
    home.write("Library/Caches/com.example/thumb.png", big);
    home.write("Library/Messages/Attachments/ab/00/IMG_4.jpg", big);
    home.write("Library/Caches/com.example/Shared.photoslibrary/IMG_5.jpg", big);

    PicturesModel model;
    model.showPictures(PicturesModel::findPictures(rootsOf(home, true), 20));
    QHash<QString, bool> caution;
    for (const Picture &picture : model.pictures())
        caution.insert(picture.name(), picture.caution);
    QCOMPARE(caution.value("IMG_1.heic"), true);
    QCOMPARE(caution.value("IMG_2.jpg"), true);
    QCOMPARE(caution.value("IMG_3.jpg"), false);
    // Caches are copies apps make again; attachments are another app's data.
    QCOMPARE(caution.value("thumb.png"), false);
    QCOMPARE(caution.value("IMG_4.jpg"), true);
    QCOMPARE(caution.value("IMG_5.jpg"), true);

    // Select all never ticks them; one by one it can.
    model.setSelectedForSource("Pictures", true);
    QCOMPARE(model.selectedList(), QStringList{home.file("Pictures/holiday/IMG_3.jpg")});
    model.setSelectedForSource("Messages attachments", true);
    QCOMPARE(model.selectedCount(), 1);
    model.setSelectedForSource("App caches", true);
    QCOMPARE(model.selectedCount(), 2);
    model.setSelectedForSource("App caches", false);
    QCOMPARE(model.selectedCount(), 1);
    const QString library =
        home.file("Pictures/Photos Library.photoslibrary/originals/A/IMG_1.heic");
    model.setSelected(library, true);
    QCOMPARE(model.selectedCount(), 2);
    QCOMPARE(model.selectedCautionCount(), 1);
    // Clear unticks every one of the source, the cautious ones too.
    model.setSelectedForSource("Pictures", false);
    QCOMPARE(model.selectedCount(), 0);
    const QVariantMap pictures = model.groups().first().toMap();
    QCOMPARE(pictures.value("source").toString(), QStringLiteral("Pictures"));
    QCOMPARE(pictures.value("cautionCount").toInt(), 2);
}

void TestPicturesModel::groupsLargestTotalFirst()
{
    QList<Picture> pictures;
    // One large file in Downloads, many smaller ones in Desktop that add up to more.
    pictures.append({"/h/Downloads/big.jpg", 5000, "Downloads", false, {}, {}});
    for (int i = 0; i < 401; ++i)
        pictures.append(
            {QStringLiteral("/h/Desktop/%1.jpg").arg(i), 100 - i / 10, "Desktop", false, {}, {}});
    const QList<PicturesModel::Group> groups = PicturesModel::groupsOf(pictures);
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0).source, QStringLiteral("Desktop"));
    QCOMPARE(groups.at(0).items.size(), 401);
    QCOMPARE(groups.at(0).items.first().name(), QStringLiteral("0.jpg"));

    PicturesModel model;
    model.showPictures(pictures);
    const QVariantMap desktop = model.groups().first().toMap();
    QCOMPARE(desktop.value("count").toInt(), 401);
    QCOMPARE(desktop.value("items").toList().size(), PicturesModel::shownPerGroup);
    // Select all ticks all 401, the one beyond the shown 400 too.
    model.setSelectedForSource("Desktop", true);
    QCOMPARE(model.selectedCount(), 401);
}

void TestPicturesModel::ticks()
{
    PicturesModel model;
    model.showPictures(
        {{"/h/a.jpg", 300, "Desktop", false, {}, {}}, {"/h/b.jpg", 200, "Desktop", false, {}, {}}});
    QCOMPARE(model.selectedBytes(), qint64(0));
    model.setSelected("/h/a.jpg", true);
    model.setSelected("/h/gone.jpg", true); // no longer listed: adds nothing
    QCOMPARE(model.selectedBytes(), qint64(300));
    QCOMPARE(model.selectedCount(), 2);
    model.setSelected("/h/a.jpg", false);
    QCOMPARE(model.selectedBytes(), qint64(0));
    model.setSelectedList({"/h/a.jpg", "/h/b.jpg"});
    QCOMPARE(model.selectedBytes(), qint64(500));
}

void TestPicturesModel::scanClearsTicksAndSummarises()
{
    TempHome home;
    home.write("Pictures/a.jpg", QByteArray(1500 * 1000, 'x'));
    home.write("Downloads/b.png", QByteArray(40 * 1024, 'x'));
    PicturesModel model;
    QCOMPARE(
        model.status(),
        onThisSystem(
            QStringLiteral("Find every picture on this Mac, including hidden and cached copies."),
            QStringLiteral(
                "Find every picture on this computer, including hidden and cached copies.")));
    model.setSelected(home.file("Pictures/a.jpg"), true);
    const BusyRecord busy(model);
    const StatusRecord status(model);
    model.scan();
    QCOMPARE(model.selectedCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), kTryLimitMs);
    QVERIFY(busy.wentBusy());
    QCOMPARE(status.values().value(0), QStringLiteral("Scanning for pictures…"));
    QVERIFY(model.hasScanned());
    QCOMPARE(model.pictureCount(), 2);
    QCOMPARE(model.status(),
             QStringLiteral("2 pictures · ") + formatBytes(1500 * 1000 + 40 * 1024));
}

void TestPicturesModel::trashReportsEachFailure()
{
    TempHome home;
    PicturesModel model;
    model.setMinKB(0);
    for (const char *name :
         {"Pictures/one.jpg", "Pictures/two.jpg", "Pictures/three.jpg", "Pictures/kept.jpg"})
        home.write(name, QByteArray(1000, 'x'));
    model.scan();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), kTryLimitMs);
    QCOMPARE(model.pictureCount(), 4);
    for (const char *name : {"Pictures/one.jpg", "Pictures/two.jpg", "Pictures/three.jpg"})
        model.setSelected(home.file(name), true);
    // Gone before the move: it can't go to the Trash.
    QVERIFY(QFile::remove(home.file("Pictures/two.jpg")));
    const BusyRecord busy(model);
    model.trashSelected();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), kTryLimitMs);
    QVERIFY(busy.wentBusy());
    QCOMPARE(named(model.pictures()).size(), 2);
    QVERIFY(named(model.pictures()).contains("two.jpg@Pictures"));
    QVERIFY(named(model.pictures()).contains("kept.jpg@Pictures"));
    QCOMPARE(model.selectedCount(), 0);
    QCOMPARE(model.status(),
             QStringLiteral("Moved ") + formatBytes(2000) + " of pictures to the Trash · 1 failed");
    QCOMPARE(model.trashFailures().size(), 1);
    QVERIFY(model.trashFailures().first().startsWith("two.jpg: "));
    QVERIFY(QFileInfo::exists(trashFolder() + "/one.jpg"));
    QVERIFY(!QFileInfo::exists(home.file("Pictures/one.jpg")));
}

void TestPicturesModel::trashWithNothingTickedChangesNothing()
{
    PicturesModel model;
    model.showPictures({{"/h/a.jpg", 300, "Desktop", false, {}, {}}});
    model.setSelected("/h/not-listed.jpg", true);
    const QString before = model.status();
    model.trashSelected();
    QVERIFY(!model.isBusy());
    QCOMPARE(model.status(), before);
    QCOMPARE(model.pictureCount(), 1);
}

// A picture whose name, or a folder on its way, is not text is found like any other: listed,
// sized and counted, and ticked and moved to the Trash by its own bytes, never through the
// text it reads as, which names another file (here a decoy beside it).
void TestPicturesModel::namesThatAreNotTextAreListedByTheirBytes()
{
    TempHome home;
    const QByteArray picture(30 * 1024, 'p');
    const QByteArray plain = QFile::encodeName(home.write("Pictures/plain.jpg", picture));
    const QByteArray latin1 = home.writeNative("Pictures/caf\xE9.jpg", picture);
    const QByteArray inFolder = home.writeNative("Pictures/\xFF\xFE album/in.jpg", picture);
    const QByteArray both = home.writeNative("Pictures/\xFF\xFE album/\xE9t\xE9.png", picture);
    // What the Latin-1 name reads as text is the name of another file.
    const QByteArray decoy = home.writeNative("Pictures/caf\xEF\xBF\xBD.jpg", "decoy");
    QCOMPARE(QFile::encodeName(QFile::decodeName(latin1)), decoy);

    PicturesModel model;
    model.scan();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), kTryLimitMs);
    QCOMPARE(model.status(), QStringLiteral("4 pictures · ") + formatBytes(4 * picture.size()));
    QList<QByteArray> found;
    QSet<QString> ids;
    for (const Picture &p : model.pictures()) {
        found.append(p.pathBytes());
        ids.insert(p.id());
        QCOMPARE(p.pathIsText(), p.pathBytes() == plain);
        QCOMPARE(NativePath::fromUrl(p.url()), p.pathBytes());
        QCOMPARE(p.bytes, qint64(picture.size()));
    }
    std::sort(found.begin(), found.end());
    QList<QByteArray> expected{plain, latin1, inFolder, both};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(found, expected);
    QCOMPARE(ids.size(), 4);

    const auto latin1Picture =
        std::find_if(model.pictures().cbegin(), model.pictures().cend(),
                     [&](const Picture &p) { return p.pathBytes() == latin1; });
    QVERIFY(latin1Picture != model.pictures().cend());
    QCOMPARE(latin1Picture->name(), QStringLiteral("caf\uFFFDE9.jpg"));
    model.setSelected(latin1Picture->id(), true);
    QCOMPARE(model.selectedBytes(), qint64(picture.size()));
    model.trashSelected();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), kTryLimitMs);
    QCOMPARE(model.status(),
             QStringLiteral("Moved ") + formatBytes(picture.size()) + " of pictures to the Trash");
    QCOMPARE(model.pictureCount(), 3);
    QVERIFY(!TempHome::readNative(latin1));
    QCOMPARE(TempHome::readNative(decoy), QByteArray("decoy"));
    for (const QByteArray &kept : {plain, inFolder, both})
        QCOMPARE(TempHome::readNative(kept), picture);
}

// A searched folder that is a link is followed (a Pictures folder kept on another disk),
// unless it leads to the home folder or one holding it: that would walk the whole home and
// more, list its pictures again under another name, and offer the system's files for the
// Trash.
void TestPicturesModel::aRootLeadingToTheHomeIsNotSearched_data()
{
    QTest::addColumn<QString>("target"); // where ~/Movies leads
    QTest::addColumn<QString>("said");   // the end of the status; {to} is where Movies leads
    QTest::addColumn<QStringList>("found");
    const QString holds = QStringLiteral(". Movies was not searched: it leads to {to}, which holds "
                                         "your home folder.");
    QTest::newRow("the home folder itself")
        << "{home}"
        << ". Movies was not searched: it leads to {to}, your home folder itself."
        << QStringList{"a.jpg@Pictures"};
    QTest::newRow("the folder holding the home")
        << "{parent}" << holds << QStringList{"a.jpg@Pictures"};
    QTest::newRow("the root folder") << "/" << holds << QStringList{"a.jpg@Pictures"};
    QTest::newRow("a folder kept elsewhere")
        << "{elsewhere}"
        << "" << QStringList{"a.jpg@Pictures", "kept.jpg@Movies"};
}

void TestPicturesModel::aRootLeadingToTheHomeIsNotSearched()
{
    QFETCH(QString, target);
    QFETCH(QString, said);
    QFETCH(QStringList, found);
    TempHome home;
    QTemporaryDir elsewhere;
    const QByteArray picture(30 * 1024, 'p');
    home.write("Pictures/a.jpg", picture);
    QFile kept(elsewhere.filePath("kept.jpg"));
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write(picture) == picture.size());
    kept.close();
    const QString canonicalHome = QFileInfo(home.path()).canonicalFilePath();
    target.replace("{home}", canonicalHome)
        .replace("{parent}", QFileInfo(canonicalHome).absolutePath())
        .replace("{elsewhere}", elsewhere.path());
    QVERIFY(QFile::link(target, home.file("Movies")));

    PicturesModel model;
    model.scan();
    QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 60000);
    std::sort(found.begin(), found.end());
    QStringList names = named(model.pictures());
    std::sort(names.begin(), names.end());
    QCOMPARE(names, found);
    QCOMPARE(model.status(), counted(found.size(), QStringLiteral("picture")) + " · " +
                                 formatBytes(found.size() * picture.size()) +
                                 QString(said).replace("{to}", target));
    QCOMPARE(kept.size(), picture.size());
}

// A file system mounted below a searched folder (a network share, a phone, another folder
// bound there) is not entered: its pictures are not listed for the Trash, a slow share holds
// no search, and the status names it. Bound from the same disk, only the mount table tells it
// from a folder: so also where the table alone lists it (no real mount needed).
void TestPicturesModel::aMountBelowARootIsNotEntered_data()
{
    QTest::addColumn<QString>("mount");
    QTest::addColumn<QString>("name");
    QTest::newRow("an empty file system") << "tmpfs"
                                          << "share";
    QTest::newRow("another folder bound there") << "bind"
                                                << "share";
    QTest::newRow("as the mount table lists it") << "table"
                                                 << "share";
    // The mount point goes into the search line: quoted, its pattern characters escaped.
    QTest::newRow("a hostile name, as the mount table lists it")
        << "table"
        << "it's \"$(touch pwned)\" [1]*?\\x\nline";
}
void TestPicturesModel::aMountBelowARootIsNotEntered()
{
    QFETCH(QString, mount);
    QFETCH(QString, name);
    TempHome home;
    home.write("Pictures/a.jpg", QByteArray(30 * 1024, 'p'));
    home.write("decoy/theirs.jpg", QByteArray(30 * 1024, 'd'));
    const QString share = home.mkdir("Pictures/" + name);
    const QMap<QString, QString> decoy = treeState(home.file("decoy"));
    const auto search = [&]() -> std::string {
        QStringList refused;
        const QList<Picture> found =
            PicturesModel::findPictures(rootsOf(home, false), 20, {}, &refused);
        return (named(found) + refused).join(u'|').toStdString();
    };
    QByteArray answer;
    if (mount == "table") {
        home.write("Pictures/" + name + "/theirs.jpg", QByteArray(30 * 1024, 's'));
        FakeMounts mounts({{share, FakeMounts::Kind::Bind, home.file("decoy")}});
        answer = QByteArray::fromStdString(search());
    } else {
        answer = inMountNamespace([&]() -> std::string {
            if (mount == "tmpfs") {
                if (::mount("none", QFile::encodeName(share).constData(), "tmpfs", 0, nullptr) != 0)
                    return "skip: no tmpfs can be mounted here";
                home.write("Pictures/share/on-the-share.jpg", QByteArray(30 * 1024, 's'));
            } else if (::mount(QFile::encodeName(home.file("decoy")).constData(),
                               QFile::encodeName(share).constData(), nullptr, MS_BIND,
                               nullptr) != 0) {
                return "skip: no bind mount can be made here";
            }
            return search();
        });
    }
    if (answer.startsWith("skip: "))
        QSKIP(answer.constData());
    QCOMPARE(QString::fromUtf8(answer),
             "a.jpg@Pictures|“~/Pictures/" + QString(name).replace(u'\n', QChar(0x240A)) +
                 "” was not searched: another file system is mounted there");
    QVERIFY(!QFileInfo::exists(home.file("pwned")));
    QVERIFY(!QFileInfo::exists(QDir::current().filePath("pwned")));
    if (mount == "tmpfs")
        QVERIFY(QDir(share).isEmpty());
    const QStringList changed = treeDifferences(decoy, treeState(home.file("decoy")));
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
}

// A search whose shell could not be started found nothing because it never ran: the scan says
// so and why, and no root passes for a folder without pictures. (The shell is made unstartable
// for the search only: a file that may not be run is bound over it in a mount namespace.)
void TestPicturesModel::aSearchThatCouldNotStartIsNoEmptyFolder()
{
    TempHome home;
    home.write("Pictures/a.jpg", QByteArray(30 * 1024, 'p'));
    const QString blocker = home.write("not-a-shell", "not a program");
    QVERIFY(QFile::setPermissions(blocker, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray answer = inMountNamespace([&]() -> std::string {
        if (::mount(QFile::encodeName(blocker).constData(), "/bin/zsh", nullptr, MS_BIND,
                    nullptr) != 0)
            return "skip: no bind mount can be made here";
        QStringList refused;
        QString notRun;
        const QList<Picture> found =
            PicturesModel::findPictures(rootsOf(home, false), 20, {}, &refused, &notRun);
        return (QString::number(found.size()) + u'|' + notRun + u'|' +
                refused.filter(QStringLiteral("“~/Pictures”")).value(0))
            .toStdString();
    });
    if (answer.startsWith("skip: "))
        QSKIP(answer.constData());
    const QStringList parts = QString::fromUtf8(answer).split(u'|');
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0), QStringLiteral("0"));
    QVERIFY2(parts.at(1).startsWith(QStringLiteral("the search could not start (/bin/zsh")),
             answer.constData());
    QCOMPARE(parts.at(2), QStringLiteral("“~/Pictures” was not searched: ") + parts.at(1));
}

QTEST_GUILESS_MAIN(TestPicturesModel)
#include "tst_PicturesModel.moc"
