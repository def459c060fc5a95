#include "PrivateTemp.h"
#include "TempHome.h"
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

    void looseFolderIsTightened()
    {
        RuntimeFolder runtime;
        QVERIFY(QDir().mkdir(runtime.path() + QStringLiteral("/korvane")));
        QFile::setPermissions(runtime.path() + QStringLiteral("/korvane"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                  QFileDevice::ExeOther);
        QCOMPARE(modeOf(privateTempFolder()), 0700);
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
        QVERIFY(
            QDir(privateTempFolder())
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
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
        QVERIFY(
            QDir(privateTempFolder())
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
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
