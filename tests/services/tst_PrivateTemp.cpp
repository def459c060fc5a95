#include "PrivateTemp.h"
#include "TempHome.h"
#include "Volumes.h"

#include <QDir>
#include <QFile>
#include <QSettings>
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

        QSettings(QStringLiteral("Korvane"), QStringLiteral("Korvane"))
            .setValue(QStringLiteral("vxArchiveDrive"), home.path());
        QCOMPARE(archiveDriveRoot(), home.path());
    }

    void aFolderIsNotAMountedVolume()
    {
        QTemporaryDir folder;
        QVERIFY(!isMountedVolume(folder.path()));
        QVERIFY(!isMountedVolume(folder.filePath(QStringLiteral("missing"))));
        QVERIFY(isMountedVolume(QStringLiteral("/")));
        setMountTestForTesting([&](const QString &path) { return path == folder.path(); });
        QVERIFY(isMountedVolume(folder.path()));
        setMountTestForTesting({});
        QVERIFY(!isMountedVolume(folder.path()));
    }
};

QTEST_GUILESS_MAIN(TestPrivateTemp)
#include "tst_PrivateTemp.moc"
