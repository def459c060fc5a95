#include "PrivateTemp.h"
#include "SourceScan.h"
#include "TempHome.h"
#include "TreeSnapshot.h"
#include "Volumes.h"

#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

int modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// Points XDG_RUNTIME_DIR (and TMPDIR) at a folder of the test's own while it lives.
class RuntimeFolder
{
public:
    RuntimeFolder() : m_oldRuntime(qgetenv("XDG_RUNTIME_DIR")), m_oldTemp(qgetenv("TMPDIR"))
    {
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
    }
    ~RuntimeFolder()
    {
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
        qputenv("TMPDIR", m_oldTemp);
    }
    [[nodiscard]] QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldRuntime;
    QByteArray m_oldTemp;
};

// What a private folder holds but the app's own mark.
QStringList entriesBesideTheMark(const QString &folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                 QDir::NoDotAndDotDot);
    entries.removeAll(QString::fromLatin1(kPrivateFolderMark));
    return entries;
}

} // namespace

class TestPrivateTemp : public QObject
{
    Q_OBJECT

private slots:
    void folderIsPrivateAndUnderTheRuntimeFolder()
    {
        RuntimeFolder runtime;
        const QString folder = privateTempFolder();
        QCOMPARE(folder, runtime.path() + QStringLiteral("/korvane"));
        QCOMPARE(modeOf(folder), 0700);

        const auto file = makePrivateTempFile(QStringLiteral("vxthumb_"), QStringLiteral(".png"));
        QVERIFY(file);
        QVERIFY(file->startsWith(folder + QStringLiteral("/vxthumb_")));
        QVERIFY(file->endsWith(QStringLiteral(".png")));
        QCOMPARE(modeOf(*file), 0600);

        const auto sub = makePrivateTempFolder(QStringLiteral("vx_"));
        QVERIFY(sub);
        QCOMPARE(modeOf(*sub), 0700);
        QVERIFY(isInPrivateTempFolder(*sub));
    }

    // A runtime folder, and a "korvane" folder in it, that the app did not make are not its own:
    // a runtime folder that is not already the user's alone (XDG_RUNTIME_DIR at a home open to
    // others) is not used, and a "korvane" folder without the app's mark (the user's own, loose
    // or closed) is neither used nor cleared; neither has its mode changed. The app's own folder
    // from an earlier start, marked, is used and cleared.
    void aFolderTheAppDidNotMakeIsNotItsOwn_data()
    {
        QTest::addColumn<int>("runtimeMode");
        QTest::addColumn<int>("korvaneMode");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("privateIn"); // below the runtime folder, or "temp"
        QTest::newRow("the home as the runtime folder, open to others, holding the user's korvane")
            << 0755 << 0755 << false << "temp";
        QTest::newRow("a runtime folder of the user's holding the user's korvane")
            << 0700 << 0700 << false << "korvane-2";
        QTest::newRow("the user's korvane, open to others") << 0700 << 0705 << false << "korvane-2";
        QTest::newRow("the app's own korvane from an earlier start")
            << 0700 << 0700 << true << "korvane";
    }
    void aFolderTheAppDidNotMakeIsNotItsOwn()
    {
        QFETCH(int, runtimeMode);
        QFETCH(int, korvaneMode);
        QFETCH(bool, marked);
        QFETCH(QString, privateIn);
        RuntimeFolder scratch;
        const QString runtime = scratch.path() + QStringLiteral("/home");
        const QString korvane = runtime + QStringLiteral("/korvane");
        QVERIFY(QDir().mkpath(korvane + QStringLiteral("/sub")));
        QVERIFY(writePrivateFile(korvane + QStringLiteral("/notes.txt"), "the user's notes"));
        QVERIFY(writePrivateFile(korvane + QStringLiteral("/sub/more.txt"), "more"));
        if (marked)
            QVERIFY(writePrivateFile(korvane + u'/' + QString::fromLatin1(kPrivateFolderMark), {}));
        QCOMPARE(::chmod(QFile::encodeName(korvane).constData(), mode_t(korvaneMode)), 0);
        QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(runtimeMode)), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const auto before = treeState(runtime, {QStringLiteral("korvane-2")});

        QCOMPARE(userRuntimeFolder(), runtimeMode == 0700 ? runtime : QString());
        const QString folder = privateTempFolder();
        QCOMPARE(folder, privateIn == u"temp" ? scratch.path() + QStringLiteral("/korvane-") +
                                                    QString::number(::getuid())
                                              : runtime + u'/' + privateIn);
        QCOMPARE(modeOf(folder), 0700);
        QVERIFY(makePrivateTempFile(QStringLiteral("vxf_")));
        clearPrivateTempFolder();
        QCOMPARE(entriesBesideTheMark(folder), QStringList());

        const QStringList changed =
            treeDifferences(before, treeState(runtime, {QStringLiteral("korvane-2")}));
        if (marked)
            QCOMPARE(changed.size(), 3); // notes.txt, sub and more.txt went
        else
            QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
        QCOMPARE(modeOf(runtime), runtimeMode);
        QCOMPARE(modeOf(korvane), korvaneMode);
    }

    // The rule over every place: the runtime folder is taken from one helper, which takes it
    // only as it is (userRuntimeFolder); nothing else reads XDG_RUNTIME_DIR or asks Qt for it.
    void theRuntimeFolderIsReadInOnePlace()
    {
        const QStringList readers = linesNotExcepted(
            sourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h"),
                                 QStringLiteral("*.qml")},
                                QRegularExpression(QStringLiteral("XDG_RUNTIME_DIR|RuntimeLocation"))),
            {{QStringLiteral("services/files/PrivateTemp.cpp"), QStringLiteral("XDG_RUNTIME_DIR")},
             {QStringLiteral("services/files/PrivateTemp.h"), QStringLiteral("XDG_RUNTIME_DIR")}});
        QVERIFY2(readers.isEmpty(), qPrintable(readers.join(u'\n')));
    }

    void linkInItsPlaceIsNeverFollowed()
    {
        RuntimeFolder runtime;
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), runtime.path() + QStringLiteral("/korvane")));
        const QString folder = privateTempFolder();
        QVERIFY(!folder.isEmpty());
        QVERIFY(!folder.startsWith(elsewhere.path()));
        QVERIFY(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
        const auto file = makePrivateTempFile(QStringLiteral("vxf_"));
        QVERIFY(file);
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }

    void writeNeverReplacesOrFollows()
    {
        RuntimeFolder runtime;
        const QString target = privateTempFolder() + QStringLiteral("/vxf_one");
        QVERIFY(writePrivateFile(target, "first"));
        QVERIFY(!writePrivateFile(target, "second"));
        QFile read(target);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), QByteArray("first"));

        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        const QString link = privateTempFolder() + QStringLiteral("/vxf_link");
        QVERIFY(QFile::link(victim, link));
        QVERIFY(!writePrivateFile(link, "x"));
        QVERIFY(!QFileInfo::exists(victim));
    }

    void clearAndRemoveTouchOnlyTheFolder()
    {
        RuntimeFolder runtime;
        QTemporaryDir outside;
        const QString keep = outside.filePath(QStringLiteral("keep.txt"));
        QVERIFY(writePrivateFile(keep, "mine"));
        const auto sub = makePrivateTempFolder(QStringLiteral("vx_"));
        QVERIFY(sub);
        QVERIFY(writePrivateFile(*sub + QStringLiteral("/db.sqlite"), "x"));
        // A link inside to an outside folder: clearing removes the link, not what it points to.
        QVERIFY(QFile::link(outside.path(), privateTempFolder() + QStringLiteral("/vx_link")));

        QVERIFY(!removePrivateTempItem(keep));
        QVERIFY(!removePrivateTempItem(privateTempFolder() + QStringLiteral("/../") +
                                       QFileInfo(privateTempFolder()).fileName() +
                                       QStringLiteral("/../outside")));
        QVERIFY(QFileInfo::exists(keep));

        clearPrivateTempFolder();
        QCOMPARE(entriesBesideTheMark(privateTempFolder()), QStringList());
        QVERIFY(QFileInfo::exists(keep));
    }

    // A copy goes where it fits: the runtime folder (often a small memory file system) when
    // it has room, otherwise a private folder in the cache folder on disk, and nowhere when
    // neither has room, so no copy is begun that can't be finished. The folder on disk is
    // emptied with the other at start, and nothing beside it is touched.
    void roomDecidesWhereACopyGoes_data()
    {
        QTest::addColumn<qint64>("runtimeRoom");
        QTest::addColumn<qint64>("diskRoom");
        QTest::addColumn<QString>("where"); // "runtime", "disk" or "" (none)
        const qint64 copy = qint64(451) << 20;
        const qint64 plenty = qint64(100) << 30;
        QTest::newRow("room in the runtime folder") << plenty << plenty << "runtime";
        QTest::newRow("runtime folder too small") << qint64(100) << plenty << "disk";
        QTest::newRow("just the copy's bytes, no margin") << copy << copy << "";
        QTest::newRow("no room anywhere") << qint64(100) << qint64(100) << "";
    }
    void roomDecidesWhereACopyGoes()
    {
        QFETCH(qint64, runtimeRoom);
        QFETCH(qint64, diskRoom);
        QFETCH(QString, where);
        TempHome home;
        RuntimeFolder runtime;
        const QString decoy = home.write(".cache/other-app/keep", "theirs");
        QStringList asked;
        setRoomProbe([&](const QString &folder) -> std::optional<qint64> {
            asked.append(folder);
            return folder.startsWith(runtime.path() + '/') ? runtimeRoom : diskRoom;
        });
        const auto made = makePrivateTempFolder(QStringLiteral("db-"), qint64(451) << 20);
        setRoomProbe({});
        const QString disk = home.file(".cache/korvane/private");
        if (where.isEmpty()) {
            QVERIFY(!made);
            QVERIFY(QDir(disk).isEmpty());
        } else {
            QVERIFY(made);
            const QString folder = where == "runtime" ? privateTempFolder() : disk;
            QCOMPARE(QFileInfo(*made).path(), folder);
            QVERIFY(QFileInfo(*made).fileName().startsWith("db-"));
            QCOMPARE(modeOf(*made), 0700);
            QCOMPARE(modeOf(folder), 0700);
            QVERIFY(writePrivateFile(*made + "/chat.db", "copy"));
        }
        if (where != "disk")
            QVERIFY(!QFileInfo::exists(disk) || QDir(disk).isEmpty());
        clearPrivateTempFolder();
        QVERIFY(!QFileInfo::exists(disk) ||
                QDir(disk).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot));
        QCOMPARE(entriesBesideTheMark(privateTempFolder()), QStringList());
        QCOMPARE(QFile(decoy).size(), qint64(6));
        QVERIFY(!asked.isEmpty());
    }

    // A link in the place of the folder on disk is never followed.
    void linkInPlaceOfTheDiskFolderIsNeverFollowed()
    {
        TempHome home;
        QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(home.file(".cache/korvane")));
        const QString keep = elsewhere.filePath(QStringLiteral("keep"));
        QVERIFY(writePrivateFile(keep, "theirs"));
        QVERIFY(QFile::link(elsewhere.path(), home.file(".cache/korvane/private")));
        QVERIFY(privateDiskFolder().isEmpty());
        clearPrivateTempFolder();
        QVERIFY(QFileInfo::exists(keep));
    }

    // A link standing anywhere on the way to one of the app's folders (the cache folder, its
    // "korvane" folder, the folder in the runtime folder, a folder inside the private one) is
    // never made, closed or cleared through: the decoy it leads to keeps every file and its
    // mode. The folder on disk is then not used and what stood in the way is said; the one in
    // the runtime folder falls back to another folder of our own.
    void linkOnTheWayLeavesTheDecoyAlone_data()
    {
        QTest::addColumn<QString>("linked");  // relative to the home, "runtime:" for the runtime folder
        QTest::addColumn<QString>("refusal"); // what the disk folder's refusal names
        QTest::newRow("~/.cache/korvane a link")
            << ".cache/korvane" << "“~/.cache/korvane” is a link to “~/Documents/decoy”";
        QTest::newRow("~/.cache a link") << ".cache" << "“~/.cache” is a link to “~/Documents/decoy”";
        QTest::newRow("~/.cache/korvane/private a link")
            << ".cache/korvane/private"
            << "“~/.cache/korvane/private” is a link to “~/Documents/decoy”";
        QTest::newRow("the runtime folder's korvane a link") << "runtime:korvane" << "";
    }
    void linkOnTheWayLeavesTheDecoyAlone()
    {
        QFETCH(QString, linked);
        QFETCH(QString, refusal);
        TempHome home;
        RuntimeFolder runtime;
        const QString decoy = home.file("Documents/decoy");
        home.write("Documents/decoy/private/keep.txt", "the user's");
        home.write("Documents/decoy/korvane/private/keep.txt", "the user's");
        home.write("Documents/decoy/keep.txt", "the user's");
        QFile::setPermissions(decoy + "/private", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                     QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                     QFileDevice::ExeOther);
        const auto before = treeState(decoy);

        const bool inRuntime = linked.startsWith("runtime:");
        const QString link = inRuntime ? runtime.path() + u'/' + linked.mid(8) : home.file(linked);
        QVERIFY(QDir().mkpath(QFileInfo(link).path()));
        QVERIFY(QFile::link(decoy, link));

        clearPrivateTempFolder();
        setRoomProbe([&](const QString &folder) -> std::optional<qint64> {
            // No room in the runtime folder: a large copy would go to the disk folder.
            return folder.startsWith(runtime.path() + u'/') ? 0 : qint64(100) << 30;
        });
        const auto undoProbe = qScopeGuard([] { setRoomProbe({}); });
        const auto large = makePrivateTempFolder(QStringLiteral("db-"), qint64(1) << 20);
        const auto small = makePrivateTempFolder(QStringLiteral("vx_"));
        QVERIFY(small);
        if (large)
            QVERIFY(removePrivateTempItem(*large));
        QVERIFY(removePrivateTempItem(*small));
        clearPrivateTempFolder();

        QCOMPARE(treeDifferences(before, treeState(decoy)), QStringList());
        const QString tempFolder = privateTempFolder();
        QVERIFY(!tempFolder.isEmpty());
        QVERIFY(!QFileInfo(tempFolder).isSymLink());
        QVERIFY(!QFileInfo(tempFolder).canonicalFilePath().startsWith(decoy));
        if (inRuntime) {
            QVERIFY(tempFolder != link);
            QVERIFY(large); // the disk folder is there for it
            QCOMPARE(privateDiskFolderRefusal(), QString());
        } else {
            QVERIFY(!large);
            QCOMPARE(privateDiskFolder(), QString());
            QVERIFY2(privateDiskFolderRefusal().startsWith(refusal),
                     qPrintable(privateDiskFolderRefusal()));
        }
    }

    // A folder inside the private one swapped for a link: removing an item through it
    // removes nothing where the link leads.
    void removingThroughALinkInsideRemovesNothing()
    {
        RuntimeFolder runtime;
        QTemporaryDir elsewhere;
        const QString keep = elsewhere.filePath(QStringLiteral("keep.txt"));
        QVERIFY(writePrivateFile(keep, "theirs"));
        QVERIFY(QFile::link(elsewhere.path(), privateTempFolder() + QStringLiteral("/vx_swapped")));
        QVERIFY(!removePrivateTempItem(privateTempFolder() + QStringLiteral("/vx_swapped/keep.txt")));
        QVERIFY(QFileInfo::exists(keep));
        QVERIFY(removePrivateTempItem(privateTempFolder() + QStringLiteral("/vx_swapped")));
        QVERIFY(QFileInfo::exists(keep));
        QVERIFY(!QFileInfo(privateTempFolder() + QStringLiteral("/vx_swapped")).isSymLink());
    }

    void volumesMapToThisSystemsMountRoots()
    {
        TempHome home;
#ifdef Q_OS_MACOS
        QCOMPARE(mappedVolumePath(QStringLiteral("/Volumes/Storage/DeviceArchives")),
                 QStringLiteral("/Volumes/Storage/DeviceArchives"));
#else
        const QString first = volumeMountRoots().constFirst();
        QCOMPARE(mappedVolumePath(QStringLiteral("/Volumes/Storage/DeviceArchives")),
                 first + QStringLiteral("/Storage/DeviceArchives"));
        QCOMPARE(mappedVolumePath(QStringLiteral("/Volumes/Storage")),
                 first + QStringLiteral("/Storage"));
        QCOMPARE(archiveDriveRoot(), first + QStringLiteral("/Storage"));
#endif
        QCOMPARE(mappedVolumePath(QStringLiteral("/home/me/Storage")),
                 QStringLiteral("/home/me/Storage"));
        QCOMPARE(mappedVolumePath(QStringLiteral("/Volumes/../etc")),
                 QStringLiteral("/Volumes/../etc"));

        SettingsStore::setValue(QStringLiteral("vxArchiveDrive"), home.path());
        QCOMPARE(archiveDriveRoot(), home.path());
    }

    void aFolderIsNotAMountedVolume()
    {
        QTemporaryDir folder;
        QVERIFY(!isMountedVolume(folder.path()));
        QVERIFY(!isMountedVolume(folder.filePath(QStringLiteral("missing"))));
        QVERIFY(isMountedVolume(QStringLiteral("/")));
        setMountTestForTesting([&](const QString &path) { return path == folder.path(); });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setMountTestForTesting({}); });
        QVERIFY(isMountedVolume(folder.path()));
        setMountTestForTesting({});
        QVERIFY(!isMountedVolume(folder.path()));
    }
};

QTEST_GUILESS_MAIN(TestPrivateTemp)
#include "tst_PrivateTemp.moc"
