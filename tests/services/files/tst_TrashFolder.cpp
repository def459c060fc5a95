#include "Awaited.h"
#include "FakeMounts.h"
#include "Files.h"
#include "MountNamespace.h"
#include "NativePath.h"
#include "TempHome.h"
#include "TrashError.h"
#include "TrashFolder.h"
#include "TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// The message a move to the Trash failed with; empty when it was moved.
QString trashed(const QByteArray &path)
{
    return failureOf<TrashError>(moveBytesToTrash(path));
}

// The home Trash of a TempHome, by its parts.
struct HomeTrash
{
    TempHome home;
    QString trash = home.file(".local/share/Trash");

    QByteArray trashBytes() const { return QFile::encodeName(trash); }
    QStringList entries(const QString &part) const
    {
        return QDir(trash + u'/' + part)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDir::Name);
    }
    QByteArray record(const QByteArray &slot) const
    {
        return TempHome::readNative(trashBytes() + "/info/" + slot + ".trashinfo")
            .value_or(QByteArray());
    }
};

} // namespace

class TestTrashFolder : public QObject
{
    Q_OBJECT

private slots:
    // Where "files" or "info" (or the Trash itself) is a link to a decoy, or a file system is
    // mounted there, nothing is moved in, no record is written, nothing is emptied: the item
    // stays, the decoy is the same byte for byte, and the message names what stands there.
    void aTrashFolderThatIsNotItsOwnIsNeverUsed_data()
    {
        QTest::addColumn<QString>("part");   // relative to the Trash folder
        QTest::addColumn<QString>("layout"); // link, bind, other
        QTest::addColumn<QString>("said");
        QTest::newRow("files a link") << "files"
                                      << "link"
                                      << "is a link to";
        QTest::newRow("info a link") << "info"
                                     << "link"
                                     << "is a link to";
        QTest::newRow("the Trash a link") << ""
                                          << "link"
                                          << "is a link to";
        QTest::newRow("files a bind mount") << "files"
                                            << "bind"
                                            << "is another file system mounted there";
        QTest::newRow("info another file system") << "info"
                                                  << "other"
                                                  << "is another file system mounted there";
    }
    void aTrashFolderThatIsNotItsOwnIsNeverUsed()
    {
        QFETCH(QString, part);
        QFETCH(QString, layout);
        QFETCH(QString, said);
        HomeTrash t;
        QVERIFY(QDir().mkpath(t.trash + "/files") && QDir().mkpath(t.trash + "/info"));
        const QString item = t.home.write("Documents/report.txt", "mine");
        const QString place = part.isEmpty() ? t.trash : t.trash + u'/' + part;
        // What a wrong Trash would act on: the folder a link leads to, or the mount's files.
        QString decoy = t.home.file("Documents/decoy");
        std::optional<FakeMounts> mounts;
        if (layout == "link") {
            t.home.write("Documents/decoy/files/old.txt", "the decoy's");
            t.home.write("Documents/decoy/info/old.txt.trashinfo", "[Trash Info]\n");
            t.home.write("Documents/decoy/kept.txt", "the decoy's own");
            QVERIFY(QDir(place).removeRecursively());
            QVERIFY(QFile::link(decoy, place));
        } else {
            decoy = place;
            t.home.write(".local/share/Trash/" + part + "/old.txt", "the share's own");
            mounts.emplace(QList<FakeMounts::Mount>{
                {place,
                 layout == "bind" ? FakeMounts::Kind::Bind : FakeMounts::Kind::OtherFileSystem}});
        }
        const QMap<QString, QString> before = treeState(decoy);

        const QString message = trashed(QFile::encodeName(item));
        QVERIFY2(message.contains(said), qPrintable(message));
        QVERIFY2(message.contains("~/.local/share/Trash" + (part.isEmpty() ? "" : "/" + part)),
                 qPrintable(message));
        QVERIFY(QFile::exists(item));

        const TrashFolder::Held held = TrashFolder::open(t.trashBytes(), false);
        QVERIFY(!held.usable());
        QVERIFY2(held.refusal.contains(said), qPrintable(held.refusal));
        const TrashFolder::Removal emptied = TrashFolder::empty(held);
        QCOMPARE(emptied.items, 0);

        const QStringList changed = treeDifferences(before, treeState(decoy));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // The same with a real bind mount of the decoy at Trash/files, where the machine allows
    // one: the app's emptying neither deletes nor counts anything of it.
    void aRealBindMountAtFilesIsNotEmptied()
    {
        HomeTrash t;
        QVERIFY(QDir().mkpath(t.trash + "/files") && QDir().mkpath(t.trash + "/info"));
        t.home.write("Documents/decoy/precious.txt", QByteArray(4096, 'p'));
        t.home.write("Documents/decoy/sub/more.txt", "more");
        const QMap<QString, QString> before = treeState(t.home.file("Documents/decoy"));
        const QByteArray decoy = QFile::encodeName(t.home.file("Documents/decoy"));
        const QByteArray files = t.trashBytes() + "/files";
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            if (::mount(decoy.constData(), files.constData(), nullptr, MS_BIND, nullptr) != 0)
                return "skip: no bind mount can be made here";
            const TrashFolder::Held held = TrashFolder::open(t.trashBytes(), false);
            const TrashFolder::Removal emptied = TrashFolder::empty(held);
            return held.refusal.toStdString() + "|" + std::to_string(emptied.items);
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QCOMPARE(
            QString::fromUtf8(answer),
            QStringLiteral("“~/.local/share/Trash/files” is another file system mounted there|0"));
        const QStringList changed =
            treeDifferences(before, treeState(t.home.file("Documents/decoy")));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // A link on the way to the Trash (the data folder, or the folder above it): the move is
    // refused, and nothing is made where the link leads, not even the folders on the way.
    void aLinkAboveTheTrashGetsNothingMade_data()
    {
        QTest::addColumn<QString>("linked"); // below the home
        QTest::newRow("~/.local a link") << ".local";
        QTest::newRow("~/.local/share a link") << ".local/share";
    }
    void aLinkAboveTheTrashGetsNothingMade()
    {
        QFETCH(QString, linked);
        HomeTrash t;
        const QString item = t.home.write("Documents/item.txt", "mine");
        const QString elsewhere = t.home.mkdir("Elsewhere");
        t.home.write("Elsewhere/keep.txt", "keep");
        const QMap<QString, QString> before = treeState(elsewhere);
        QDir(t.home.file(linked)).removeRecursively();
        t.home.mkdir(QFileInfo(t.home.file(linked)).path().mid(t.home.path().size() + 1));
        QVERIFY(QFile::link(elsewhere, t.home.file(linked)));

        const QString message = trashed(QFile::encodeName(item));
        QCOMPARE(message, "“~/" + linked +
                              "” is a link to “~/Elsewhere”, not a real folder, so "
                              "nothing is moved into it.");
        QVERIFY(QFile::exists(item));
        const QStringList changed = treeDifferences(before, treeState(elsewhere));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // Other programs keep the sizes of trashed folders in "directorysizes": a line whose folder
    // the app removed (emptying, or one item for good) goes with it; the others, and lines the
    // app can't read as such, stay. A "directorysizes" that is a link is not written through.
    void theSizesOfFoldersThatWentAreForgotten()
    {
        HomeTrash t;
        for (const char *name : {"Album/one.jpg", "Notes/two.txt"})
            t.home.write(QStringLiteral("Documents/") + name, name);
        for (const char *name : {"Album", "Notes"})
            QCOMPARE(trashed(QFile::encodeName(t.home.file("Documents/") + name)), QString());
        t.home.write(".local/share/Trash/directorysizes",
                     "7 1700000000 Album\n9 1700000001 Notes\n5 1700000002 Gone%20away\n"
                     "what another program wrote\n");
        TrashFolder::Held held = TrashFolder::open(t.trashBytes(), false);
        QVERIFY(held.usable());
        bool whole = false;
        (void)TrashFolder::removeEntry(held.files.get(), "Album", &whole);
        QVERIFY(whole);
        TrashFolder::forgetRecord(held, "Album");
        QCOMPARE(t.home.lines(".local/share/Trash/directorysizes"),
                 (QStringList{"9 1700000001 Notes", "what another program wrote"}));
        (void)TrashFolder::empty(held);
        QCOMPARE(t.home.lines(".local/share/Trash/directorysizes"),
                 QStringList{"what another program wrote"});

        // Through a link, nothing is written.
        const QString theirs = t.home.write("Documents/theirs.txt", "7 1 Nothing\n");
        QVERIFY(QFile::remove(t.trash + "/directorysizes"));
        QVERIFY(QFile::link(theirs, t.trash + "/directorysizes"));
        (void)TrashFolder::empty(TrashFolder::open(t.trashBytes(), false));
        QCOMPARE(t.home.lines("Documents/theirs.txt"), QStringList{"7 1 Nothing"});
        QVERIFY(QFileInfo(t.trash + "/directorysizes").isSymLink());
    }

    // Emptying removes every item with its record, and the records whose items went some other
    // way, so the next item of a name is stored under that name again. A file system mounted
    // inside a trashed folder is left as it is, and that item keeps its record. The decoy beside
    // the Trash stays.
    void emptyingTakesEachRecordWithItsItem()
    {
        HomeTrash t;
        t.home.write("Documents/decoy/keep.txt", "keep");
        const QMap<QString, QString> decoy = treeState(t.home.file("Documents/decoy"));
        for (const char *name :
             {"j.txt", ".profile", "Album/one.jpg", "Album/deep/two.jpg", "Shared/nas/theirs.txt"})
            t.home.write(QStringLiteral("Documents/") + name, name);
        for (const char *name : {"j.txt", ".profile", "Album", "Shared"})
            QCOMPARE(trashed(QFile::encodeName(t.home.file("Documents/") + name)), QString());
        // A record left behind by an item that is gone.
        t.home.write(".local/share/Trash/info/lost.txt.trashinfo", "[Trash Info]\n");
        QCOMPARE(t.entries("info").size(), 5);

        FakeMounts mounts({{t.trash + "/files/Shared/nas", FakeMounts::Kind::OtherFileSystem}});
        const TrashFolder::Removal emptied =
            TrashFolder::empty(TrashFolder::open(t.trashBytes(), false));
        QCOMPARE(emptied.items, 3);
        QCOMPARE(emptied.leftAlone, 1);
        QCOMPARE(emptied.failed, 0);
        QCOMPARE(emptied.bytes, qint64(5 + 8 + 13 + 18));
        QCOMPARE(t.entries("files"), QStringList{"Shared"});
        QCOMPARE(t.entries("info"), QStringList{"Shared.trashinfo"});
        QCOMPARE(t.home.lines(".local/share/Trash/files/Shared/nas/theirs.txt"),
                 QStringList{"Shared/nas/theirs.txt"});

        t.home.write("Documents/j.txt", "again");
        QCOMPARE(trashed(QFile::encodeName(t.home.file("Documents/j.txt"))), QString());
        QCOMPARE(t.entries("files"), (QStringList{"Shared", "j.txt"}));
        QVERIFY(t.record("j.txt").contains(
            "Path=" +
            QFile::encodeName(t.home.file("Documents/j.txt")).toPercentEncoding("/-._~")));
        const QStringList changed =
            treeDifferences(decoy, treeState(t.home.file("Documents/decoy")));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // A record's name is the item's and ".trashinfo", and a name may have 255 bytes: an item
    // whose name is longer than 245 bytes is stored under a shorter one, cut where a character
    // ends and keeping a short extension; its record names the whole path.
    void longNamesAreStoredUnderAShorterOne_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("245 bytes stays") << QByteArray(241, 'a') + ".txt";
        QTest::newRow("246 bytes") << QByteArray(242, 'b') + ".txt";
        QTest::newRow("255 bytes") << QByteArray(251, 'c') + ".txt";
        QTest::newRow("255 bytes of two-byte letters, no extension")
            << QByteArray("x") + QByteArray("\xc3\xa9").repeated(127);
        QTest::newRow("a long extension is cut too")
            << QByteArray(200, 'd') + '.' + QByteArray(54, 'e');
    }
    void longNamesAreStoredUnderAShorterOne()
    {
        QFETCH(QByteArray, name);
        HomeTrash t;
        const QByteArray folder = QFile::encodeName(t.home.mkdir("Documents"));
        const QByteArray path = t.home.writeNative("Documents/" + name, "long");
        QCOMPARE(trashed(path), QString());
        QCOMPARE(t.entries("files").size(), 1);
        const QByteArray slot = QFile::encodeName(t.entries("files").first());
        QVERIFY(slot.size() <= 245);
        QCOMPARE(slot == name, name.size() <= 245);
        QVERIFY(NativePath::isText(slot));
        if (name.endsWith(".txt"))
            QVERIFY(slot.endsWith(".txt"));
        QCOMPARE(TempHome::readNative(t.trashBytes() + "/files/" + slot), QByteArray("long"));
        const TrashFolder::Record record = TrashFolder::parseRecord(t.record(slot));
        QCOMPARE(record.path, folder + '/' + name);
        QVERIFY(record.deleted.has_value());

        // The second of that name takes the next slot, still within the limit.
        t.home.writeNative("Documents/" + name, "long again");
        QCOMPARE(trashed(path), QString());
        QCOMPARE(t.entries("files").size(), 2);
        QVERIFY(TrashFolder::slotName(name, 2).size() <= 245);
        QCOMPARE(TempHome::readNative(t.trashBytes() + "/files/" + TrashFolder::slotName(name, 2)),
                 QByteArray("long again"));
    }
};

QTEST_GUILESS_MAIN(TestTrashFolder)
#include "tst_TrashFolder.moc"
