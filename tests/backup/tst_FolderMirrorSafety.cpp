#include "FakeMounts.h"
#include "FolderMirrorPlan.h"
#include "FolderMirrorRun.h"
#include "MacFolderSyncModel.h"
#include "MirrorOwners.h"
#include "MountInfo.h"
#include "MountNamespace.h"
#include "NativePath.h"
#include "TempHome.h"
#include "TreeSnapshot.h"
#include "VisibleText.h"
#include "Volumes.h"

#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class MountedFor
{
public:
    explicit MountedFor(QStringList paths)
    {
        setMountTestForTesting([paths](const QString &path) { return paths.contains(path); });
    }
    ~MountedFor() { setMountTestForTesting({}); }
};

// A copy's tree as its source's tree should look on the drive: .DS_Store left out, the link
// counts compared only between the copy's own entries.
QMap<QString, QString> copiedState(const QString &root)
{
    QMap<QString, QString> state = treeState(root);
    state.remove(QString());
    for (auto it = state.begin(); it != state.end();) {
        if (QFileInfo(it.key()).fileName() == QStringLiteral(".DS_Store"))
            it = state.erase(it);
        else
            ++it;
    }
    return state;
}

enum class Case {
    OwnedFolderBecameALink,
    LinkWhereANewCopyWouldGo,
    LinkInsideACopy,
    DestinationIsALinkIntoASource,
    DestinationPassesThroughALinkOnTheDrive,
    SourceInsideAnotherSourcesCopy,
    SourceInsideTheBackupFolder,
    SameNamedSourceAfterTheFirstIsRemoved,
    FolderOfThatNameNotMadeByUs,
    FolderKeptForAnotherComputer,
    UnreadableOwnerList,
    SparseFileAndHardLinks,
};

// A home with folders to back up, a decoy beside them, and a drive (a folder the mount test
// counts as mounted) whose backup folder is media/Drive/Mac.
struct MirrorBench
{
    TempHome home;
    QString media = home.mkdir("media");
    QString drive = home.mkdir("media/Drive");
    QString dest = home.mkdir("media/Drive/Mac");
    MountedFor mounted{{drive}};
    std::unique_ptr<MacFolderSyncModel> model;

    MirrorBench()
    {
        home.write("Documents/a.txt", "a");
        home.write("Documents/sub/deep.txt", "deep");
        home.write("Documents/.DS_Store", "finder");
        home.write("decoy/keep.txt", "keep");
        home.write("decoy/sub/deep.txt", "decoy deep");
    }

    QString file(const QString &relative) const { return home.file(relative); }

    void start(const QStringList &sources, const QString &destination)
    {
        SettingsStore::setValue("vxSyncSources", sources);
        model = std::make_unique<MacFolderSyncModel>(QStringList{media}, nullptr);
        model->setDestination(destination);
        model->setMirror(true);
    }

    // One run to its end (a run whose checks end it may be over when sync() returns).
    bool run()
    {
        QSignalSpy finished(model.get(), &MacFolderSyncModel::syncFinished);
        model->sync();
        return !finished.isEmpty() || (model->isSyncing() && finished.wait(60000));
    }
};

QString canonicalOf(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// A folder of a copy turned into a link to another folder.
void replaceWithLink(const QString &folder, const QString &target)
{
    QDir(folder).removeRecursively();
    QFile::link(target, folder);
}

// Builds the case up to the run under test (earlier runs included); returns the destination.
QString arrange(Case which, MirrorBench &b)
{
    const QString documents = b.file("Documents");
    switch (which) {
    case Case::OwnedFolderBecameALink:
        b.start({documents}, b.dest);
        if (!b.run())
            return {};
        replaceWithLink(b.dest + "/Documents", b.file("decoy"));
        b.home.write("Documents/b.txt", "b");
        return b.dest;
    case Case::LinkWhereANewCopyWouldGo:
        QFile::link(b.file("decoy"), b.dest + "/Documents");
        b.start({documents}, b.dest);
        return b.dest;
    case Case::LinkInsideACopy:
        b.start({documents}, b.dest);
        if (!b.run())
            return {};
        replaceWithLink(b.dest + "/Documents/sub", b.file("decoy"));
        return b.dest;
    case Case::DestinationIsALinkIntoASource:
        b.home.write("Documents/inner/mine.txt", "mine");
        QFile::link(b.file("Documents/inner"), b.file("Backup"));
        b.start({documents}, b.file("Backup"));
        return b.file("Backup");
    case Case::DestinationPassesThroughALinkOnTheDrive:
        QFile::link(documents, b.drive + "/Backups");
        b.start({documents}, b.drive + "/Backups/Mac");
        return b.drive + "/Backups/Mac";
    case Case::SourceInsideAnotherSourcesCopy:
        b.start({documents}, b.dest);
        if (!b.run())
            return {};
        b.home.write("media/Drive/Mac/Documents/Inner/precious.txt", "precious");
        b.model->setSources({documents, b.dest + "/Documents/Inner"});
        return b.dest;
    case Case::SourceInsideTheBackupFolder:
        b.home.write("media/Drive/Mac/Loose/precious.txt", "precious");
        b.start({documents, b.dest + "/Loose"}, b.dest);
        return b.dest;
    case Case::SameNamedSourceAfterTheFirstIsRemoved:
        b.home.write("work/Documents/old.txt", "old");
        b.start({documents, b.file("work/Documents")}, b.dest);
        if (!b.run())
            return {};
        b.model->removeSource(documents);
        QFile::remove(b.file("work/Documents/old.txt"));
        b.home.write("work/Documents/new.txt", "new");
        return b.dest;
    case Case::FolderOfThatNameNotMadeByUs:
        b.home.write("media/Drive/Mac/Documents/mine.txt", "made by hand");
        b.start({documents}, b.dest);
        return b.dest;
    case Case::FolderKeptForAnotherComputer: {
        b.home.write("media/Drive/Mac/Documents/theirs.txt", "theirs");
        const QJsonObject entry{{"name", "Documents"},
                                {"source", canonicalOf(documents)},
                                {"computer", "another-computer"}};
        b.home.write(
            "media/Drive/Mac/" + QString::fromLatin1(MirrorOwners::kRecordName),
            QJsonDocument(QJsonObject{{"format", 1}, {"folders", QJsonArray{entry}}}).toJson());
        b.start({documents}, b.dest);
        return b.dest;
    }
    case Case::UnreadableOwnerList:
        b.home.write("media/Drive/Mac/" + QString::fromLatin1(MirrorOwners::kRecordName), "{");
        b.home.write("media/Drive/Mac/Documents/a.txt", "older");
        b.start({documents}, b.dest);
        return b.dest;
    case Case::SparseFileAndHardLinks: {
        // 32 MiB on paper, 8 KiB of data in the middle.
        const QString image = b.home.writeSparse("Documents/disk.img", 32 << 20);
        QFile file(image);
        if (!file.open(QIODevice::ReadWrite) || !file.seek(16 << 20) ||
            file.write(QByteArray(8192, 'x')) != 8192)
            return {};
        file.close();
        b.home.write("Documents/one", "linked");
        ::link(QFile::encodeName(b.file("Documents/one")).constData(),
               QFile::encodeName(b.file("Documents/two")).constData());
        b.start({documents}, b.dest);
        return b.dest;
    }
    }
    return {};
}

// Holds the stand-in rsync (tests/fakebin/rsync) at its start, after the run's last check and
// before the copy, while step changes what the checks saw; then lets it go on to the real rsync.
// The wait is on a thread of its own, so a model's event loop goes on meanwhile.
class RsyncGate
{
public:
    explicit RsyncGate(const TempHome &home) : m_dir(home.mkdir("rsync-gate"))
    {
        ::mkfifo(QFile::encodeName(m_dir + "/started").constData(), 0600);
        ::mkfifo(QFile::encodeName(m_dir + "/go").constData(), 0600);
    }
    ~RsyncGate()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    RsyncGate(const RsyncGate &) = delete;
    RsyncGate &operator=(const RsyncGate &) = delete;

    void open(std::function<void()> step)
    {
        m_thread = std::thread([this, step = std::move(step)] {
            // Opened without waiting for a writer, so a run that never starts rsync can't
            // hold the test: the answer is waited for with a generous bound instead.
            const int started = ::open(QFile::encodeName(m_dir + "/started").constData(),
                                       O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            pollfd ready{started, POLLIN, 0};
            if (started < 0 || ::poll(&ready, 1, 120000) != 1) {
                if (started >= 0)
                    ::close(started);
                return;
            }
            char buffer[4096];
            const ssize_t got = ::read(started, buffer, sizeof buffer);
            ::close(started);
            m_arguments = QString::fromLocal8Bit(buffer, std::max<ssize_t>(got, 0)).trimmed();
            step();
            const int go =
                ::open(QFile::encodeName(m_dir + "/go").constData(), O_WRONLY | O_CLOEXEC);
            if (go >= 0) {
                (void)::write(go, "go\n", 3);
                ::close(go);
            }
        });
    }
    // The arguments rsync was started with, once it was let go; empty when it never started.
    QString arguments()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_arguments;
    }

private:
    QString m_dir;
    std::thread m_thread;
    QString m_arguments;
};

// What changes in the gap between the last check and rsync's start.
enum class Gap {
    SourceSwappedForAnEmptyFolder,
    SourceSwappedForALink,
    CopysFolderSwappedForALink,
    BackupFolderRenamed,
    BackupFolderOnTheStartUpDiskRenamed,
    EmptySourceFilledAgain,
};

// What the file system says of the entry itself (zeroes when there is none).
struct stat entryStat(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The files directly in a folder given by its bytes (a name need not be text), each as
// "name=content", sorted; empty when it is no real folder.
QStringList filesIn(const QByteArray &folder)
{
    QStringList found;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return found;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int item = ::openat(fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        char buffer[256] = {};
        const ssize_t got = item >= 0 ? ::read(item, buffer, sizeof buffer - 1) : -1;
        if (item >= 0)
            ::close(item);
        found << QString::fromLatin1(QByteArray(entry->d_name).toPercentEncoding()) + u'=' +
                     QString::fromLatin1(QByteArray(buffer, std::max<ssize_t>(got, 0)));
    }
    ::closedir(dir);
    found.sort();
    return found;
}

// A folder given by its bytes with count small files in it.
bool makeFolderOfFiles(const QByteArray &folder, int count)
{
    if (::mkdir(folder.constData(), 0755) != 0 && errno != EEXIST)
        return false;
    for (int i = 1; i <= count; ++i) {
        const QByteArray file = folder + "/f" + QByteArray::number(i) + ".txt";
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "share", 5) != 5)
            return false;
        ::close(fd);
    }
    return true;
}

// Notes in the backup folder's ownership record that file systems were mounted at paths inside
// the source whose copy is the folder target, as a run that saw them mounted notes them.
bool noteMounts(const QString &backupFolder, const QString &target, const QList<QByteArray> &paths)
{
    QFile file(backupFolder + u'/' + QString::fromLatin1(MirrorOwners::kRecordName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray folders = document.value("folders").toArray();
    bool noted = false;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QJsonObject entry = folders.at(i).toObject();
        if (entry.value("name").toString() != target)
            continue;
        QJsonArray texts;
        QJsonArray encoded;
        for (const QByteArray &path : paths) {
            if (QString::fromUtf8(path).toUtf8() == path)
                texts.append(QString::fromUtf8(path));
            else
                encoded.append(QString::fromLatin1(path.toBase64()));
        }
        entry.remove("mounts");
        entry.remove("mountBytes");
        if (!texts.isEmpty())
            entry.insert("mounts", texts);
        if (!encoded.isEmpty())
            entry.insert("mountBytes", encoded);
        folders.replace(i, entry);
        noted = true;
    }
    document.insert("folders", folders);
    return noted && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(QJsonDocument(document).toJson()) > 0;
}

bool noteMount(const QString &backupFolder, const QString &target, const QByteArray &path)
{
    return noteMounts(backupFolder, target, {path});
}

// A file given by its bytes holding content.
bool writeNativeFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool wrote = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return wrote;
}

// What a file given by its bytes holds; "(none)" when it can't be read.
QByteArray contentOf(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return "(none)";
    char buffer[256];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return QByteArray(buffer, std::max<ssize_t>(got, 0));
}

// The mounts the ownership record in a backup folder keeps for its first folder.
QList<QByteArray> notedMounts(const QString &backupFolder)
{
    QFile file(backupFolder + u'/' + QString::fromLatin1(MirrorOwners::kRecordName));
    QString error;
    const auto record =
        file.open(QIODevice::ReadOnly) ? MirrorOwners::parse(file.readAll(), &error) : std::nullopt;
    return record && !record->owners.isEmpty() ? record->owners.constFirst().mounts
                                               : QList<QByteArray>();
}

// In a mount namespace's child: a run of one source into a backup folder on the start-up disk
// is prepared and its first copy made in mirror mode. Why it could not be, or empty with job
// set.
std::string prepareAndCopy(const FolderMirrorRun::Setup &setup, FolderMirrorRun::Job *job)
{
    const FolderMirrorRun::Prepared prepared = FolderMirrorRun::prepare(setup);
    if (!prepared.refusal.isEmpty() || prepared.jobs.size() != 1)
        return "not prepared: " + prepared.refusal.toStdString();
    *job = prepared.jobs.constFirst();
    const FolderMirrorRun::Result first = FolderMirrorRun::copy(setup, *job, true);
    if (first.outcome != FolderMirrorRun::Outcome::Copied)
        return "first copy: " + first.reason.toStdString();
    return {};
}

// A path of folders whose rsync rule's pattern (escaped, after its kind and blank) has exactly
// length bytes: folders of wildcard characters, each written twice as long in the rule, then
// one of letters to make up the rest. Its own bytes stay far within what a path may hold.
QByteArray pathWithRulePattern(qsizetype length)
{
    QByteArray path;
    qsizetype pattern = 1; // the rule's leading "/"
    while (length - pattern > 250) {
        if (!path.isEmpty()) {
            path += '/';
            ++pattern;
        }
        path += QByteArray(100, '*');
        pattern += 200;
    }
    path += '/' + QByteArray(length - pattern - 1, 'a');
    return path;
}

// Makes every folder of a relative path below root.
bool makeFolders(const QByteArray &root, const QByteArray &relative)
{
    QByteArray reached = root;
    for (const QByteArray &name : relative.split('/')) {
        reached += '/' + name;
        if (::mkdir(reached.constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

FolderMirrorRun::Setup setupOnTheStartUpDisk(const QString &backup, const QString &source)
{
    FolderMirrorRun::Setup setup;
    setup.destination = backup;
    setup.root = backup;
    setup.sources = {source};
    return setup;
}

} // namespace

class TestFolderMirrorSafety : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one way a mirror run could reach outside its copies. The run under test goes
    // with mirror mode on; afterwards everything in the home outside the copies it was meant
    // to write (written: folder in the backup folder = source relative to the home) is
    // unchanged, byte for byte, and each written copy is its source's tree.
    void neverTouchesAnythingButItsOwnCopies_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("status");

        const QString one = QStringLiteral("Backed up 1 folder to the drive.");
        QTest::newRow("the copy's folder became a link")
            << int(Case::OwnedFolderBecameALink) << QStringList()
            << "Backed up 0 folders to the drive. Documents was not backed up: "
               "\u201cDocuments\u201d "
               "on the drive is a link, not a real folder.";
        QTest::newRow("a link where a new copy would go")
            << int(Case::LinkWhereANewCopyWouldGo) << QStringList{"Documents ({home})=Documents"}
            << one;
        QTest::newRow("a link inside a copy is replaced, not followed")
            << int(Case::LinkInsideACopy) << QStringList{"Documents=Documents"} << one;
        QTest::newRow("the backup folder is a link into a source")
            << int(Case::DestinationIsALinkIntoASource) << QStringList()
            << "The backup folder is inside \"{path}/Documents\", which it backs up. Choose a "
               "backup folder outside the folders to back up.";
        QTest::newRow("the backup folder is reached through a link on the drive")
            << int(Case::DestinationPassesThroughALinkOnTheDrive) << QStringList()
            << "The backup folder can't be used: \u201cBackups\u201d on the drive is a link, not a "
               "real folder. Nothing was copied.";
        QTest::newRow("a source inside another source's copy")
            << int(Case::SourceInsideAnotherSourcesCopy) << QStringList()
            << "Backed up 0 folders to the drive. Documents was not backed up: its folder on the "
               "drive, \u201cDocuments\u201d, holds \u201c{path}/media/Drive/Mac/Documents/"
               "Inner\u201d, which is also backed up. Inner was not backed up: it lies inside the "
               "backup folder on the drive.";
        QTest::newRow("a source inside the backup folder")
            << int(Case::SourceInsideTheBackupFolder) << QStringList{"Documents=Documents"}
            << "Backed up 1 folder to the drive. Loose was not backed up: it lies inside the "
               "backup folder on the drive.";
        QTest::newRow("same-named folders, the first one removed")
            << int(Case::SameNamedSourceAfterTheFirstIsRemoved)
            << QStringList{"Documents (work)=work/Documents"} << one;
        QTest::newRow("a folder of that name not made by the mirror")
            << int(Case::FolderOfThatNameNotMadeByUs) << QStringList{"Documents ({home})=Documents"}
            << one;
        QTest::newRow("a folder kept for another computer")
            << int(Case::FolderKeptForAnotherComputer)
            << QStringList{"Documents ({home})=Documents"} << one;
        QTest::newRow("an unreadable list of owners")
            << int(Case::UnreadableOwnerList) << QStringList()
            << "The list of which folder on the drive belongs to which folder here "
               "(\u201c.korvane-mirror.json\u201d in the backup folder) can't be read: it is not a "
               "list of folders. Nothing was copied; move that file away to start a new list.";
        QTest::newRow("a sparse file and hard links")
            << int(Case::SparseFileAndHardLinks) << QStringList{"Documents=Documents"} << one;
    }
    void neverTouchesAnythingButItsOwnCopies()
    {
        QFETCH(int, which);
        QFETCH(QStringList, written);
        QFETCH(QString, status);
        MirrorBench b;
        const QString homeName = QFileInfo(b.home.path()).fileName();
        const QString destination = arrange(Case(which), b);
        QVERIFY(!destination.isEmpty());
        const QString destRelative = QDir(b.home.path()).relativeFilePath(destination);

        QStringList skip{QStringLiteral(".config"),
                         destRelative + u'/' + QString::fromLatin1(MirrorOwners::kRecordName)};
        QMap<QString, QString> copies; // folder in the backup folder -> source
        for (const QString &pair : std::as_const(written)) {
            const QString target = pair.section(u'=', 0, 0).replace("{home}", homeName);
            copies.insert(target, pair.section(u'=', 1));
            skip.append(destRelative + u'/' + target);
        }
        const QMap<QString, QString> before = treeState(b.home.path(), skip);

        QVERIFY2(b.run(), qPrintable(b.model->status()));
        QCOMPARE(b.model->status(),
                 QString(status).replace("{path}", b.home.path()).replace("{home}", homeName));
        const QStringList changed = treeDifferences(before, treeState(b.home.path(), skip));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
        for (auto it = copies.begin(); it != copies.end(); ++it) {
            const QStringList wrong = treeDifferences(copiedState(b.file(it.value())),
                                                      copiedState(destination + u'/' + it.key()));
            QVERIFY2(wrong.isEmpty(), qPrintable(it.key() + ":\n" + wrong.join(u'\n')));
            QCOMPARE(b.model->targetFolders().value(b.file(it.value())).toString(), it.key());
        }
        if (Case(which) == Case::SparseFileAndHardLinks) {
            const QString copy = destination + "/Documents/";
            // Holes stay holes: the copy takes about what its source takes, not its 32 MiB.
            const qint64 used = qint64(entryStat(copy + "disk.img").st_blocks) * 512;
            const qint64 original = qint64(entryStat(b.file("Documents/disk.img")).st_blocks) * 512;
            QVERIFY2(used <= original + 65536, qPrintable(QString::number(used)));
            QCOMPARE(entryStat(copy + "one").st_ino, entryStat(copy + "two").st_ino);
        }
    }

    // A bind mount gives a folder a second name elsewhere: the backup folder bound from a
    // folder inside a source, a source bound from a folder inside the backup folder, or a
    // source holding a bind mount of its own copy, is still inside it, and nothing is copied
    // there. Nothing is made either: a backup folder that would lie inside a source is refused
    // before it is created.
    void aBindMountIsTheFolderItShows_data()
    {
        QTest::addColumn<QString>("from");        // bound from, below the home
        QTest::addColumn<QString>("onto");        // bound onto
        QTest::addColumn<QString>("destination"); // the backup folder
        QTest::addColumn<QString>("root");        // its drive's root
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("refusal");
        const QString inside = "The backup folder is inside \"{home}/data\", which it backs up. "
                               "Choose a backup folder outside the folders to back up.";
        QTest::newRow("the backup folder bound from inside a source")
            << "data/inner"
            << "bound"
            << "bound"
            << "bound" << QStringList{"data"} << inside;
        QTest::newRow("a drive bound from inside a source, its backup folder not made yet")
            << "data/inner"
            << "bound"
            << "bound/Backup"
            << "bound" << QStringList{"data"} << inside;
        QTest::newRow("a source bound from inside the backup folder")
            << "bk/Mine"
            << "bound"
            << "bk"
            << "bk" << QStringList{"data", "bound"}
            << "|it lies inside the backup folder on the drive";
        QTest::newRow("a source holding a bind mount of its own copy")
            << "bk/data"
            << "data/mnt"
            << "bk"
            << "bk" << QStringList{"data"}
            << "The backup folder is inside \"{home}/data\", which it backs up, through the mount "
               "at \u201c{home}/data/mnt\u201d. Choose a backup folder outside the folders to back "
               "up.";
        QTest::newRow("a source holding a bind mount of the drive")
            << "bound"
            << "data/mnt"
            << "bound/Backup"
            << "bound" << QStringList{"data"}
            << "The backup folder is inside \"{home}/data\", which it backs up, through the mount "
               "at \u201c{home}/data/mnt\u201d. Choose a backup folder outside the folders to back "
               "up.";
    }
    void aBindMountIsTheFolderItShows()
    {
        QFETCH(QString, from);
        QFETCH(QString, onto);
        QFETCH(QString, destination);
        QFETCH(QString, root);
        QFETCH(QStringList, sources);
        QFETCH(QString, refusal);
        TempHome home;
        home.write("data/inner/keep.txt", "keep");
        home.write("data/a.txt", "a");
        home.write("bk/Mine/notes.txt", "notes");
        home.mkdir("bk/data"); // an empty folder the copy of data may take
        home.mkdir("bound");
        home.mkdir(onto);
        const QMap<QString, QString> before = treeState(home.path(), {".config"});
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            if (::mount(QFile::encodeName(home.file(from)).constData(),
                        QFile::encodeName(home.file(onto)).constData(), nullptr, MS_BIND,
                        nullptr) != 0)
                return "skip: no bind mount can be made here";
            FolderMirrorRun::Setup setup;
            setup.destination = home.file(destination);
            setup.root = home.file(root);
            setup.components = *FolderMirrorPlan::componentsBelow(setup.destination, setup.root);
            for (const QString &source : sources)
                setup.sources.append(home.file(source));
            const FolderMirrorRun::Prepared prepared = FolderMirrorRun::prepare(setup);
            QString said = prepared.refusal;
            for (const FolderMirrorRun::Job &job : prepared.jobs) {
                if (!job.refusal.isEmpty())
                    said += u'|' + job.refusal;
            }
            return said.toStdString();
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QCOMPARE(QString::fromUtf8(answer), QString(refusal).replace("{home}", home.path()));
        QStringList changed = treeDifferences(before, treeState(home.path(), {".config"}));
        // The record of which folder is whose is the one thing written, in the backup folder.
        changed.removeIf([](const QString &line) { return line.contains("bk/.korvane-mirror"); });
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // rsync is handed the folders that were checked, held open, never their names: whatever
    // happens to the names after the checks (an unmounted source leaves an empty folder, a
    // folder becomes a link) changes neither what is read nor where --delete deletes. The
    // copy and a decoy stay byte for byte, and the status says what happened: a copy that is
    // no longer where its name leads (its folder or the whole backup folder moved, on a drive
    // that is still there or on the start-up disk) is a failure, and the last backup stays
    // when it was; a source empty when held and filled by the end gets one true sentence.
    void whatWasCheckedIsWhatIsCopied_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<QString>("copyNow"); // where the copy is afterwards, below the home
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("backedUp"); // the last backup's time moves on
        const QString replaced = QStringLiteral(
            "Backed up 1 folder to the drive. Documents was unmounted, moved or replaced while it "
            "was being copied; its copy holds it as it was when the copy began.");
        const QString backupFolderMoved = QStringLiteral(
            "Backed up 0, 1 failed. The copy of Documents failed: the backup folder on the drive "
            "was moved or replaced while it was being copied; the copy went into the folder that "
            "was checked.");
        QTest::newRow("the source swapped for an empty folder, as by an unmount")
            << int(Gap::SourceSwappedForAnEmptyFolder) << "media/Drive/Mac/Documents" << replaced
            << true;
        QTest::newRow("the source swapped for a link to the decoy")
            << int(Gap::SourceSwappedForALink) << "media/Drive/Mac/Documents" << replaced << true;
        QTest::newRow("the copy's folder swapped for a link to the decoy")
            << int(Gap::CopysFolderSwappedForALink) << "media/Drive/Mac/Documents.moved"
            << "Backed up 0, 1 failed. The copy of Documents failed: its folder on the drive was "
               "moved or replaced while it was being copied; the copy went into the folder that "
               "was checked."
            << false;
        QTest::newRow("the backup folder renamed on the drive")
            << int(Gap::BackupFolderRenamed) << "media/Drive/Mac2/Documents" << backupFolderMoved
            << false;
        QTest::newRow("the backup folder renamed on the start-up disk")
            << int(Gap::BackupFolderOnTheStartUpDiskRenamed) << "Backup2/Documents"
            << backupFolderMoved << false;
        QTest::newRow("an empty source filled again, as by a mount")
            << int(Gap::EmptySourceFilledAgain) << "media/Drive/Mac/Documents"
            << "Backed up 1 folder to the drive. Documents was empty when its copy began, so its "
               "copy on the drive was kept as it was; it was mounted, moved or replaced since, so "
               "back up again to copy what it holds now."
            << true;
    }
    void whatWasCheckedIsWhatIsCopied()
    {
        QFETCH(int, gap);
        QFETCH(QString, copyNow);
        QFETCH(QString, status);
        QFETCH(bool, backedUp);
        MirrorBench b;
        const bool startUpDisk = Gap(gap) == Gap::BackupFolderOnTheStartUpDiskRenamed;
        const QString destination = startUpDisk ? b.home.mkdir("Backup") : b.dest;
        b.start({b.file("Documents")}, destination);
        QVERIFY(b.run());
        QCOMPARE(b.model->status(), QStringLiteral("Backed up 1 folder to the drive."));
        const QMap<QString, QString> copy = treeState(destination + "/Documents");
        const QMap<QString, QString> source = treeState(b.file("Documents"));
        const QMap<QString, QString> decoy = treeState(b.file("decoy"));
        const std::optional<QDateTime> lastRun = b.model->lastRun();
        QVERIFY(lastRun);

        if (Gap(gap) == Gap::EmptySourceFilledAgain) {
            // Empty when the run holds it, as a mount point with nothing mounted.
            QVERIFY(QDir().rename(b.file("Documents"), b.file("Documents.full")));
            QVERIFY(QDir().mkdir(b.file("Documents")));
        }
        b.model->setRsyncForTesting(b.home.installFakeTool("rsync"));
        RsyncGate gate(b.home);
        const bool sourceMoves = Gap(gap) == Gap::SourceSwappedForAnEmptyFolder ||
                                 Gap(gap) == Gap::SourceSwappedForALink;
        const QString sourceNow = sourceMoves ? b.file("Documents.away") : b.file("Documents");
        gate.open([&] {
            switch (Gap(gap)) {
            case Gap::SourceSwappedForAnEmptyFolder:
                QDir().rename(b.file("Documents"), sourceNow);
                QDir().mkdir(b.file("Documents"));
                break;
            case Gap::SourceSwappedForALink:
                QDir().rename(b.file("Documents"), sourceNow);
                QFile::link(b.file("decoy"), b.file("Documents"));
                break;
            case Gap::CopysFolderSwappedForALink:
                QDir().rename(b.dest + "/Documents", b.dest + "/Documents.moved");
                QFile::link(b.file("decoy"), b.dest + "/Documents");
                break;
            case Gap::BackupFolderRenamed:
                QDir().rename(b.dest, b.dest + "2");
                break;
            case Gap::BackupFolderOnTheStartUpDiskRenamed:
                QDir().rename(destination, destination + "2");
                break;
            case Gap::EmptySourceFilledAgain:
                QDir().rmdir(b.file("Documents"));
                QDir().rename(b.file("Documents.full"), b.file("Documents"));
                break;
            }
        });
        QVERIFY(b.run());
        const QString arguments = gate.arguments();
        QVERIFY2(!arguments.isEmpty(), "the stand-in rsync never started");
        if (Gap(gap) != Gap::EmptySourceFilledAgain)
            QVERIFY2(arguments.contains("--delete /proc/self/fd/"), qPrintable(arguments));

        QCOMPARE(b.model->status(), status);
        const QStringList copyChanged = treeDifferences(copy, treeState(b.file(copyNow)));
        QVERIFY2(copyChanged.isEmpty(), qPrintable(copyChanged.join(u'\n')));
        const QStringList sourceChanged = treeDifferences(source, treeState(sourceNow));
        QVERIFY2(sourceChanged.isEmpty(), qPrintable(sourceChanged.join(u'\n')));
        const QStringList decoyChanged = treeDifferences(decoy, treeState(b.file("decoy")));
        QVERIFY2(decoyChanged.isEmpty(), qPrintable(decoyChanged.join(u'\n')));
        QCOMPARE(b.model->lastRun() != lastRun, backedUp);
    }

    // A folder inside a source where a file system was mounted when its copy was made (a
    // network share or a USB stick at Documents/nas), not mounted at the next run, leaves an
    // empty folder, no folder, or whatever was put there (a file a program wrote into the bare
    // folder): a mirror keeps that folder's copy as it was, still deletes elsewhere, and the
    // status names it. The drive's ownership record
    // says the folder was a mount, as a run that saw it mounted writes it. A folder whose path
    // rsync could not be told to keep (its rule past rsync's limit) makes the run delete nothing
    // at all, and the status says why.
    void aMountInsideASourceThatIsGoneKeepsItsCopy_data()
    {
        QTest::addColumn<QByteArray>("mount"); // below Documents
        QTest::addColumn<QString>("now");      // what stands there at the run
        QTest::addColumn<bool>("deletes");     // elsewhere in the source
        QTest::newRow("an empty folder, as an unmounted share leaves")
            << QByteArray("nas") << "empty" << true;
        QTest::newRow("nothing, its folder gone too") << QByteArray("nas") << "gone" << true;
        QTest::newRow("a link to elsewhere in its place") << QByteArray("nas") << "link" << true;
        QTest::newRow("a file a program wrote into its bare folder meanwhile")
            << QByteArray("nas") << "stray" << true;
        QTest::newRow("deeper, wildcard characters and a backslash in its name")
            << QByteArray("sub/Share [1] *?\\x") << "empty" << true;
        QTest::newRow("a name that is not text") << QByteArray("caf\xe9") << "empty" << true;
        QTest::newRow("a path whose rule is just within rsync's limit")
            << pathWithRulePattern(4095) << "empty" << true;
        QTest::newRow("a path whose rule reaches rsync's limit")
            << pathWithRulePattern(4096) << "empty" << false;
    }
    void aMountInsideASourceThatIsGoneKeepsItsCopy()
    {
        QFETCH(QByteArray, mount);
        QFETCH(QString, now);
        QFETCH(bool, deletes);
        MirrorBench b;
        const QByteArray documents = QFile::encodeName(b.file("Documents"));
        QVERIFY(makeFolders(documents, mount));
        QVERIFY(makeFolderOfFiles(documents + '/' + mount, 5));
        b.start({b.file("Documents")}, b.dest);
        QVERIFY(b.run());
        QCOMPARE(b.model->status(), QStringLiteral("Backed up 1 folder to the drive."));
        QVERIFY(noteMount(b.dest, "Documents", mount));
        const QByteArray copyOfMount = QFile::encodeName(b.dest + "/Documents/") + mount;
        const QStringList kept = filesIn(copyOfMount);
        QCOMPARE(kept.size(), 5);

        // The share goes; a file elsewhere in the source goes too.
        const QByteArray inSource = documents + '/' + mount;
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(::unlink(inSource + "/f" + QByteArray::number(i) + ".txt"), 0);
        if (now == "stray")
            b.home.writeNative("Documents/" + mount + "/stray.log", "a program's");
        else if (now != "empty")
            QCOMPARE(::rmdir(inSource.constData()), 0);
        if (now == "link")
            QCOMPARE(
                ::symlink(QFile::encodeName(b.file("decoy")).constData(), inSource.constData()), 0);
        QVERIFY(QFile::remove(b.file("Documents/a.txt")));
        const QMap<QString, QString> decoy = treeState(b.file("decoy"));

        QVERIFY(b.run());
        const QString notDeleted =
            " Documents was copied without deleting anything from its copy on the drive: the "
            "path of “" +
            shownPart(NativePath::visible(mount), kShownInSentence) +
            "” inside it is too long for rsync to be told to keep its copy (4095 bytes at most).";
        QCOMPARE(b.model->status(),
                 "Backed up 1 folder to the drive. Documents/" + NativePath::visible(mount) +
                     " was not mounted, so its copy on the drive was kept as it was." +
                     (deletes ? QString() : notDeleted));
        QCOMPARE(filesIn(copyOfMount), kept);
        QCOMPARE(QFileInfo::exists(b.dest + "/Documents/a.txt"), !deletes);
        QVERIFY(QFileInfo::exists(b.dest + "/Documents/sub/deep.txt"));
        const QStringList decoyChanged = treeDifferences(decoy, treeState(b.file("decoy")));
        QVERIFY2(decoyChanged.isEmpty(), qPrintable(decoyChanged.join(u'\n')));
        // Still known as a mount for the run after.
        QCOMPARE(notedMounts(b.dest), QList<QByteArray>{mount});
    }

    // The same with real mounts, in a mount namespace of the test's own: the first copy, made
    // while a file system is mounted inside the source, notes it on the drive by itself and
    // copies it by a run of its own into the folder of the same name, byte for byte (a name
    // that is not text included); after it is unmounted the next copy keeps that copy. An
    // empty file system mounted over a folder since the last copy keeps that folder's copy
    // too. Beside the mount, a folder named as the mount's name reads as text (its look-alike)
    // is copied as itself and never mixed with it; a decoy outside the source stays.
    void aMountInsideASourceIsNotedAndKept_data()
    {
        QTest::addColumn<bool>("mountedFirst"); // else mounted (empty) for the second copy
        QTest::addColumn<QByteArray>("mount");  // below Docs
        QTest::addColumn<QString>("said");
        QTest::newRow("unmounted since the last copy")
            << true << QByteArray("nas") << "Docs/nas not mounted";
        QTest::newRow("an empty file system mounted there since")
            << false << QByteArray("nas") << "Docs/nas mounted";
        QTest::newRow("a name that is not text, unmounted since")
            << true << QByteArray("caf\xe9") << QStringLiteral("Docs/caf\uFFFDE9 not mounted");
        QTest::newRow("a name of two bytes that are not text, unmounted since")
            << true << QByteArray("\xff\xfe")
            << QStringLiteral("Docs/\uFFFDFF\uFFFDFE not mounted");
        QTest::newRow("a name that is not text, deeper, unmounted since")
            << true << QByteArray("sub/caf\xe9")
            << QStringLiteral("Docs/sub/caf\uFFFDE9 not mounted");
    }
    void aMountInsideASourceIsNotedAndKept()
    {
        QFETCH(bool, mountedFirst);
        QFETCH(QByteArray, mount);
        QFETCH(QString, said);
        TempHome home;
        home.write("Docs/a.txt", "a");
        const QByteArray docs = QFile::encodeName(home.file("Docs"));
        const QByteArray mountPoint = docs + '/' + mount;
        if (mount.contains('/'))
            QVERIFY(::mkdir(docs + '/' + mount.left(mount.lastIndexOf('/')), 0755) == 0);
        QVERIFY(::mkdir(mountPoint.constData(), 0755) == 0);
        // What the mount's name becomes as text and back: another folder of the source.
        const QByteArray lookAlike = QFile::encodeName(QFile::decodeName(mount));
        if (lookAlike != mount)
            home.writeNative("Docs/" + lookAlike + "/look-alike.txt", "its own");
        home.write("decoy/keep.txt", "keep");
        QVERIFY(makeFolderOfFiles(mountedFirst ? QFile::encodeName(home.file("share")) : mountPoint,
                                  5));
        const QString backup = home.mkdir("bk");
        const QByteArray copyOfMount = QFile::encodeName(backup + "/Docs/") + mount;
        const QByteArray copyOfLookAlike = QFile::encodeName(backup + "/Docs/") + lookAlike;
        const QStringList written{".config", "bk/Docs", "bk/.korvane-mirror.json"};
        const QMap<QString, QString> decoys = treeState(home.path(), written);
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            if (mountedFirst && ::mount(QFile::encodeName(home.file("share")).constData(),
                                        mountPoint.constData(), nullptr, MS_BIND, nullptr) != 0)
                return "skip: no bind mount can be made here";
            const FolderMirrorRun::Setup setup = setupOnTheStartUpDisk(backup, home.file("Docs"));
            FolderMirrorRun::Job job;
            if (const std::string failed = prepareAndCopy(setup, &job); !failed.empty())
                return failed;
            const QStringList copied = filesIn(copyOfMount);
            if (copied.size() != 5)
                return "the first copy holds " + std::to_string(copied.size()) + " files";
            if (lookAlike != mount &&
                filesIn(copyOfLookAlike) != QStringList{"look-alike.txt=its own"})
                return "the look-alike's copy holds " +
                       filesIn(copyOfLookAlike).join(u',').toStdString();
            if (mountedFirst) {
                if (notedMounts(backup) != QList<QByteArray>{mount})
                    return "the mount was not noted";
                ::umount2(mountPoint.constData(), MNT_DETACH);
            } else if (::mount("none", mountPoint.constData(), "tmpfs", 0, nullptr) != 0) {
                return "skip: no tmpfs can be mounted here";
            }
            const FolderMirrorRun::Result second = FolderMirrorRun::copy(setup, job, true);
            QStringList answer{second.outcome == FolderMirrorRun::Outcome::Copied ? "copied"
                                                                                  : "not copied",
                               second.reason};
            using Why = FolderMirrorRun::KeptMount::Why;
            for (const FolderMirrorRun::KeptMount &kept : second.keptMounts)
                answer << kept.name + (kept.why == Why::Empty        ? " mounted"
                                       : kept.why == Why::NotMounted ? " not mounted"
                                                                     : " unreadable");
            if (filesIn(copyOfMount) != copied)
                answer << "the copy of the mount changed: " + filesIn(copyOfMount).join(u',');
            if (lookAlike != mount &&
                filesIn(copyOfLookAlike) != QStringList{"look-alike.txt=its own"})
                answer << "the look-alike's copy changed";
            if (notedMounts(backup) != QList<QByteArray>{mount})
                answer << "the mount is no longer noted";
            return answer.join(u'|').toStdString();
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QCOMPARE(QString::fromUtf8(answer), "copied||" + said);
        const QStringList changed = treeDifferences(decoys, treeState(home.path(), written));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // The rules rsync is handed, read by rsync itself: each kept path (wildcard characters, a
    // backslash, not text, one byte, spaces, a leading dash, a line feed) keeps exactly its own
    // folder in the copy, and every look-alike beside it, which the source no longer holds, is
    // deleted by the mirror.
    void filterRulesKeepOnlyTheirOwnNamesInRsync()
    {
        TempHome home;
        home.write("src/keep.txt", "keep");
        home.write("src/sub/other.txt", "other");
        home.write("decoy/cafe/keep.txt", "keep");
        const QMap<QString, QString> decoy = treeState(home.file("decoy"));
        const QByteArray source = QFile::encodeName(home.file("src"));
        const QByteArray copy = QFile::encodeName(home.mkdir("copy"));
        QVERIFY(::mkdir(copy + "/sub", 0755) == 0);
        const QList<QByteArray> kept{"caf\xe9", "\xff", "a*b", "why?",  "[1]", "a\\b",
                                     "a\\b*",   " sp ", "-rf", "nl\nx", "**",  "sub/caf\xe9"};
        const QList<QByteArray> lookAlikes{
            "cafe", "cafZ",  "caf", "caf\xef\xbf\xbd", "a",      "Z",   "\xfe", "aXb", "ab", "whyX",
            "why",  "1",     "[1",  "a\\bX",           "a\\bb",  "ab*", "sp",   " sp", "rf", "nl",
            "nlx",  "nl\ny", "*",   "sub/cafe",        "sub/caf"};
        QByteArray rules;
        for (const QByteArray &path : kept) {
            QVERIFY(makeFolderOfFiles(copy + '/' + path, 1));
            rules += FolderMirrorPlan::filterRule('-', path) + '\0';
        }
        for (const QByteArray &path : lookAlikes)
            QVERIFY(makeFolderOfFiles(copy + '/' + path, 1));
        const QString rulesFile = home.file("rules");
        QFile file(rulesFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(rules) == rules.size());
        file.close();
        QProcess rsync;
        rsync.start("/usr/bin/rsync",
                    {"-a", "--from0", "--filter=. " + rulesFile, "--delete",
                     QFile::decodeName(source) + '/', QFile::decodeName(copy) + '/'});
        QVERIFY(rsync.waitForFinished(kTryLimitMs));
        QCOMPARE(rsync.exitCode(), 0);
        for (const QByteArray &path : kept)
            QVERIFY2(filesIn(copy + '/' + path) == QStringList{"f1.txt=share"},
                     path.toPercentEncoding().constData());
        for (const QByteArray &path : lookAlikes)
            QVERIFY2(filesIn(copy + '/' + path).isEmpty(), path.toPercentEncoding().constData());
        QCOMPARE(contentOf(copy + "/keep.txt"), QByteArray("keep"));
        const QStringList decoyChanged = treeDifferences(decoy, treeState(home.file("decoy")));
        QVERIFY2(decoyChanged.isEmpty(), qPrintable(decoyChanged.join(u'\n')));
    }

    // rsync itself reads a rule whose pattern, escaped, is within its limit of 4,096 bytes, and
    // keeps that folder; at the limit it drops the rule with a warning and goes on (status 0),
    // deleting what the rule should have kept. The rule writer finds such a rule beforehand.
    void rsyncDropsARuleAtItsLimit_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::newRow("just within rsync's limit") << 4095;
        QTest::newRow("at rsync's limit") << 4096;
    }
    void rsyncDropsARuleAtItsLimit()
    {
        QFETCH(int, pattern);
        const QByteArray kept = pathWithRulePattern(pattern);
        QCOMPARE(FolderMirrorPlan::filterRule('-', kept).size() - 2, qsizetype(pattern));
        const bool within = pattern < FolderMirrorPlan::kRsyncPatternLimit;
        QCOMPARE(FolderMirrorPlan::firstPastRuleLimit({"nas", kept}).has_value(), !within);
        TempHome home;
        home.write("decoy/keep.txt", "keep");
        const QMap<QString, QString> decoy = treeState(home.file("decoy"));
        const QByteArray copy = QFile::encodeName(home.mkdir("copy"));
        QVERIFY(makeFolders(copy, kept));
        QVERIFY(makeFolderOfFiles(copy + '/' + kept, 1));
        const QString rules = home.write("rules", FolderMirrorPlan::filterRule('-', kept) + '\0');
        QProcess rsync;
        rsync.start("/usr/bin/rsync", {"-a", "--from0", "--filter=. " + rules, "--delete",
                                       home.mkdir("empty") + '/', QFile::decodeName(copy) + '/'});
        QVERIFY(rsync.waitForFinished(kTryLimitMs));
        QCOMPARE(rsync.exitCode(), 0);
        QCOMPARE(filesIn(copy + '/' + kept).size(), within ? 1 : 0);
        QCOMPARE(treeDifferences(decoy, treeState(home.file("decoy"))), QStringList());
    }

    // A source whose only entries are file systems mounted in it (copied by runs of their own,
    // so rsync's first step sees nothing but the folder itself) still holds something: a file
    // removed from it since the last copy goes from its copy too, and each mount's copy stays.
    void aSourceHoldingOnlyMountsStillDeletesWhatWasRemoved()
    {
        TempHome home;
        const QByteArray docs = QFile::encodeName(home.file("Docs"));
        home.write("Docs/old.txt", "removed since");
        QVERIFY(::mkdir(docs + "/nas", 0755) == 0);
        QVERIFY(makeFolderOfFiles(QFile::encodeName(home.file("share")), 3));
        home.write("decoy/keep.txt", "keep");
        const QString backup = home.mkdir("bk");
        const QStringList written{".config", "bk/Docs", "bk/.korvane-mirror.json", "Docs/old.txt"};
        const QMap<QString, QString> decoys = treeState(home.path(), written);
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            if (::mount(QFile::encodeName(home.file("share")).constData(),
                        (docs + "/nas").constData(), nullptr, MS_BIND, nullptr) != 0)
                return "skip: no bind mount can be made here";
            const FolderMirrorRun::Setup setup = setupOnTheStartUpDisk(backup, home.file("Docs"));
            FolderMirrorRun::Job job;
            if (const std::string failed = prepareAndCopy(setup, &job); !failed.empty())
                return failed;
            if (!QFileInfo::exists(backup + "/Docs/old.txt"))
                return "the first copy holds no old.txt";
            if (!QFile::remove(home.file("Docs/old.txt")))
                return "old.txt can't be removed";
            const FolderMirrorRun::Result second = FolderMirrorRun::copy(setup, job, true);
            QStringList said{second.outcome == FolderMirrorRun::Outcome::Copied ? "copied"
                                                                                : "not copied",
                             second.reason};
            said << (QFileInfo::exists(backup + "/Docs/old.txt") ? "old.txt kept"
                                                                 : "old.txt deleted");
            said << filesIn(QFile::encodeName(backup + "/Docs/nas"));
            return said.join(u'|').toStdString();
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QCOMPARE(QString::fromUtf8(answer),
                 QStringLiteral("copied||old.txt deleted|f1.txt=share|f2.txt=share|f3.txt=share"));
        const QStringList changed = treeDifferences(decoys, treeState(home.path(), written));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // Real mounts inside a source at a name that is not text and at a one-byte name, and a file
    // bound over a file, beside folders and files named as their look-alikes and other one-byte
    // names: every sibling is copied and stays on the drive, through a mirror with the mounts
    // there and one after they are gone. Each mount's copy is kept once it is not mounted; the
    // bound file is copied as a file (its own content once unbound) and never kept as a mount,
    // even where an earlier run noted it. A decoy outside the source stays.
    void mountsBesideLookAlikesKeepEverySibling()
    {
        TempHome home;
        const QByteArray docs = QFile::encodeName(home.mkdir("Docs"));
        const QList<QByteArray> mounts{"caf\xe9", "\xff"};
        const QList<QByteArray> folders{"cafe", "cafZ", "caf", "caf\xef\xbf\xbd", "Z"};
        const QList<QByteArray> files{"a", "\xfe", "b c"};
        for (const QByteArray &mount : mounts)
            QVERIFY(::mkdir(docs + '/' + mount, 0755) == 0);
        for (const QByteArray &folder : folders)
            QVERIFY(makeFolderOfFiles(docs + '/' + folder, 2));
        for (const QByteArray &name : files)
            QVERIFY(writeNativeFile(docs + '/' + name, "one " + name));
        QVERIFY(writeNativeFile(docs + "/notes.txt", "the file under the bind"));
        home.write("bound.txt", "bound");
        QVERIFY(makeFolderOfFiles(QFile::encodeName(home.file("share")), 5));
        home.write("decoy/keep.txt", "keep");
        const QString backup = home.mkdir("bk");
        const QByteArray copy = QFile::encodeName(backup + "/Docs");
        const QStringList written{".config", "bk/Docs", "bk/.korvane-mirror.json", "Docs/cafe"};
        const QMap<QString, QString> decoys = treeState(home.path(), written);
        // What the copy's siblings hold, cafe with one more file the second time.
        const auto siblingsKept = [&](bool second) -> QStringList {
            QStringList wrong;
            for (const QByteArray &folder : folders) {
                const qsizetype expected = second && folder == "cafe" ? 3 : 2;
                if (filesIn(copy + '/' + folder).size() != expected)
                    wrong << "sibling " + QString::fromLatin1(folder.toPercentEncoding()) +
                                 " holds " + filesIn(copy + '/' + folder).join(u',');
            }
            for (const QByteArray &name : files) {
                if (contentOf(copy + '/' + name) != "one " + name)
                    wrong << "file " + QString::fromLatin1(name.toPercentEncoding()) + " is " +
                                 QString::fromLatin1(contentOf(copy + '/' + name));
            }
            for (const QByteArray &mount : mounts) {
                if (filesIn(copy + '/' + mount).size() != 5)
                    wrong << "the copy of " + QString::fromLatin1(mount.toPercentEncoding()) +
                                 " holds " + filesIn(copy + '/' + mount).join(u',');
            }
            return wrong;
        };
        QList<QByteArray> sortedMounts = mounts;
        std::sort(sortedMounts.begin(), sortedMounts.end());
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            const QByteArray share = QFile::encodeName(home.file("share"));
            if (::mount(share.constData(), (docs + '/' + mounts.at(0)).constData(), nullptr,
                        MS_BIND, nullptr) != 0 ||
                ::mount(share.constData(), (docs + '/' + mounts.at(1)).constData(), nullptr,
                        MS_BIND, nullptr) != 0 ||
                ::mount(QFile::encodeName(home.file("bound.txt")).constData(),
                        (docs + "/notes.txt").constData(), nullptr, MS_BIND, nullptr) != 0)
                return "skip: no bind mount can be made here";
            const FolderMirrorRun::Setup setup =
                setupOnTheStartUpDisk(backup, QFile::decodeName(docs));
            FolderMirrorRun::Job job;
            if (const std::string failed = prepareAndCopy(setup, &job); !failed.empty())
                return failed;
            QStringList said{"first"};
            said += siblingsKept(false);
            said << QString::fromLatin1(contentOf(copy + "/notes.txt"));
            if (notedMounts(backup) != sortedMounts)
                said << "noted after the first copy: " +
                            QString::number(notedMounts(backup).size());

            for (const QByteArray &path :
                 {docs + "/notes.txt", docs + '/' + mounts.at(0), docs + '/' + mounts.at(1)})
                ::umount2(path.constData(), MNT_DETACH);
            if (!writeNativeFile(docs + "/cafe/new.txt", "new"))
                return "cafe can't be written";
            // As a run before bound files were told apart noted it.
            if (!noteMounts(backup, "Docs", mounts + QList<QByteArray>{"notes.txt"}))
                return "the mounts can't be noted";
            const FolderMirrorRun::Result second = FolderMirrorRun::copy(setup, job, true);
            said << "second"
                 << (second.outcome == FolderMirrorRun::Outcome::Copied ? "copied" : "not copied")
                 << second.reason;
            for (const FolderMirrorRun::KeptMount &kept : second.keptMounts)
                said << kept.name + (kept.why == FolderMirrorRun::KeptMount::Why::NotMounted
                                         ? " not mounted"
                                         : " kept otherwise");
            said += siblingsKept(true);
            said << QString::fromLatin1(contentOf(copy + "/notes.txt"));
            if (notedMounts(backup) != sortedMounts)
                said << "noted after the second copy: " +
                            QString::number(notedMounts(backup).size());
            return said.join(u'|').toStdString();
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QCOMPARE(QString::fromUtf8(answer),
                 QStringLiteral("first|bound|second|copied||Docs/caf\uFFFDE9 not mounted|"
                                "Docs/\uFFFDFF not mounted|the file under the bind"));
        const QStringList changed = treeDifferences(decoys, treeState(home.path(), written));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // A source removed, or emptied, after the run's last check and before rsync reads it: rsync
    // reads the held folder, which is then empty; the mirror deletes nothing of the copy, and
    // the status says what became of the source. A decoy beside it stays.
    void aSourceRemovedAsItsCopyBeginsKeepsItsCopy_data()
    {
        QTest::addColumn<bool>("removed"); // else emptied
        QTest::addColumn<bool>("mirror");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("backedUp"); // the last backup's time moves on
        const QString removedText = "Backed up 1 folder to the drive. Documents was removed as "
                                    "its copy began, so its copy on the drive was kept as it was.";
        QTest::newRow("removed") << true << true << removedText << false;
        QTest::newRow("removed, copied without a mirror") << true << false << removedText << false;
        QTest::newRow("emptied") << false << true
                                 << "Backed up 1 folder to the drive. Documents was empty, so its "
                                    "copy on the drive was kept as it was."
                                 << true;
    }
    void aSourceRemovedAsItsCopyBeginsKeepsItsCopy()
    {
        QFETCH(bool, removed);
        QFETCH(bool, mirror);
        QFETCH(QString, status);
        QFETCH(bool, backedUp);
        MirrorBench b;
        b.home.write("Documents/more/deeper/file.txt", "more");
        b.start({b.file("Documents")}, b.dest);
        QVERIFY(b.run());
        QCOMPARE(b.model->status(), QStringLiteral("Backed up 1 folder to the drive."));
        const QMap<QString, QString> copy = treeState(b.dest + "/Documents");
        const QMap<QString, QString> decoy = treeState(b.file("decoy"));
        QVERIFY(copy.size() > 4);
        const std::optional<QDateTime> lastRun = b.model->lastRun();
        QVERIFY(lastRun);
        b.model->setMirror(mirror);

        b.model->setRsyncForTesting(b.home.installFakeTool("rsync"));
        RsyncGate gate(b.home);
        gate.open([&] {
            QDir documents(b.file("Documents"));
            if (removed) {
                documents.removeRecursively();
                return;
            }
            for (const QFileInfo &entry :
                 documents.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
                if (entry.isDir())
                    QDir(entry.filePath()).removeRecursively();
                else
                    QFile::remove(entry.filePath());
            }
        });
        QVERIFY(b.run());
        const QString arguments = gate.arguments();
        QVERIFY2(arguments.contains("--delete /proc/self/fd/") == mirror, qPrintable(arguments));
        QCOMPARE(b.model->status(), status);
        QCOMPARE(b.model->lastRun() != lastRun, backedUp);
        const QStringList copyChanged = treeDifferences(copy, treeState(b.dest + "/Documents"));
        QVERIFY2(copyChanged.isEmpty(), qPrintable(copyChanged.join(u'\n')));
        const QStringList decoyChanged = treeDifferences(decoy, treeState(b.file("decoy")));
        QVERIFY2(decoyChanged.isEmpty(), qPrintable(decoyChanged.join(u'\n')));
    }

    // A source on a file system of its own, unmounted while rsync starts (the drive or the
    // network folder went away): rsync reads the folder that was checked, not the empty mount
    // point left behind, and the copy keeps everything.
    void anUnmountedSourceKeepsItsCopy()
    {
        TempHome home;
        home.write("real/a.txt", "a");
        home.write("real/sub/deep.txt", "deep");
        home.write("decoy/keep.txt", "keep");
        home.write("bk/Kept by hand/keep.txt", "keep");
        const QString docs = home.mkdir("Docs");
        const QString backup = home.file("bk");
        const QString rsync = home.installFakeTool("rsync");
        const QStringList written{".config", "bk/Docs", "bk/.korvane-mirror.json", "rsync-gate"};
        const QMap<QString, QString> decoys = treeState(home.path(), written);
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            if (::mount(QFile::encodeName(home.file("real")).constData(),
                        QFile::encodeName(docs).constData(), nullptr, MS_BIND, nullptr) != 0)
                return "skip: no bind mount can be made here";
            FolderMirrorRun::Setup setup = setupOnTheStartUpDisk(backup, docs);
            FolderMirrorRun::Job job;
            if (const std::string failed = prepareAndCopy(setup, &job); !failed.empty())
                return failed;
            const QMap<QString, QString> copy = treeState(backup + "/Docs");

            setup.rsync = rsync;
            RsyncGate gate(home);
            gate.open([&] { ::umount2(QFile::encodeName(docs).constData(), MNT_DETACH); });
            const FolderMirrorRun::Result second = FolderMirrorRun::copy(setup, job, true);
            if (gate.arguments().isEmpty())
                return "the stand-in rsync never started";
            QStringList said{second.outcome == FolderMirrorRun::Outcome::Copied ? "copied"
                                                                                : "not copied",
                             second.reason, second.sourceReplaced ? "replaced" : "in place"};
            said += treeDifferences(copy, treeState(backup + "/Docs"));
            return said.join(u'|').toStdString();
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QCOMPARE(QString::fromUtf8(answer), QStringLiteral("copied||replaced"));
        const QStringList changed = treeDifferences(decoys, treeState(home.path(), written));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // A source that is itself a mount point (a card at ~/Card) is recorded as one on the drive
    // by its first copy. Unmounted, its bare folder holding a file of its own, the next mirror
    // keeps the copy as it was and says the source was not mounted; the record still says it
    // is a mount. As the checks see a bind mount, and with a real one where the machine allows.
    void aSourceThatIsAMountPointKeepsItsCopyWhenUnmounted_data()
    {
        QTest::addColumn<bool>("real");
        QTest::newRow("as the checks see it") << false;
        QTest::newRow("a real bind mount") << true;
    }
    void aSourceThatIsAMountPointKeepsItsCopyWhenUnmounted()
    {
        QFETCH(bool, real);
        TempHome home;
        QVERIFY(makeFolderOfFiles(QFile::encodeName(home.file(real ? "card" : "Card")), 5));
        const QString card = home.mkdir("Card");
        home.write("decoy/keep.txt", "keep");
        const QString backup = home.mkdir("bk");
        const QMap<QString, QString> decoy = treeState(home.file("decoy"));
        const auto runs = [&]() -> std::string {
            std::optional<FakeMounts> mounted;
            if (real) {
                if (::mount(QFile::encodeName(home.file("card")).constData(),
                            QFile::encodeName(card).constData(), nullptr, MS_BIND, nullptr) != 0)
                    return "skip: no bind mount can be made here";
            } else {
                mounted.emplace(QList<FakeMounts::Mount>{{card, FakeMounts::Kind::Bind}});
            }
            const FolderMirrorRun::Setup setup = setupOnTheStartUpDisk(backup, card);
            FolderMirrorRun::Job job;
            if (const std::string failed = prepareAndCopy(setup, &job); !failed.empty())
                return failed;
            QFile record(backup + u'/' + QString::fromLatin1(MirrorOwners::kRecordName));
            QString error;
            const auto owners = record.open(QIODevice::ReadOnly)
                                    ? MirrorOwners::parse(record.readAll(), &error)
                                    : std::nullopt;
            if (!owners || owners->owners.size() != 1 || !owners->owners.first().sourceMount)
                return "the source was not recorded as a mount point";
            record.close();
            if (real)
                ::umount2(QFile::encodeName(card).constData(), MNT_DETACH);
            mounted.reset();
            if (!makeFolderOfFiles(QFile::encodeName(card), 0))
                return "the bare folder is gone";
            home.write("Card/stray.log", "a program's");
            const FolderMirrorRun::Result second = FolderMirrorRun::copy(setup, job, true);
            QStringList said{second.outcome == FolderMirrorRun::Outcome::Copied ? "copied"
                                                                                : "not copied",
                             second.reason};
            for (const FolderMirrorRun::KeptMount &kept : second.keptMounts)
                said << kept.name + (kept.why == FolderMirrorRun::KeptMount::Why::NotMounted
                                         ? " not mounted"
                                         : " kept");
            said << QString::number(filesIn(QFile::encodeName(backup + "/Card")).size());
            return said.join(u'|').toStdString();
        };
        const QByteArray answer = real ? inMountNamespace(runs) : QByteArray::fromStdString(runs());
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QCOMPARE(QString::fromUtf8(answer), QStringLiteral("copied||Card not mounted|5"));
        const QStringList changed = treeDifferences(decoy, treeState(home.file("decoy")));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // A file system mounted over a folder inside the source after the run's checks, before
    // rsync reads it: rsync stays on the source's file system, so the folder's copy keeps its
    // files and the status says it was mounted meanwhile. Another folder bound there shows the
    // same file system, which rsync can't tell from a folder: that copy fails and says to back
    // up again. The folder mounted is never written.
    void aMountAfterTheChecksIsNotEntered_data()
    {
        QTest::addColumn<bool>("bind"); // else an empty file system of its own
        QTest::addColumn<QString>("said");
        QTest::newRow("an empty file system")
            << false
            << "copied||Docs/sub was mounted meanwhile|f1.txt=share,f2.txt=share,f3.txt=share";
        QTest::newRow("another folder bound there")
            << true
            << "not copied|another folder was mounted at “Docs/sub” while it was being copied, so "
               "the copy of that folder may hold what was mounted there; back up again to copy it "
               "as it is";
    }
    void aMountAfterTheChecksIsNotEntered()
    {
        QFETCH(bool, bind);
        QFETCH(QString, said);
        TempHome home;
        home.write("Docs/a.txt", "a");
        QVERIFY(makeFolderOfFiles(QFile::encodeName(home.file("Docs/sub")), 3));
        home.write("decoy/keep.txt", "keep");
        const QString backup = home.mkdir("bk");
        const QString rsync = home.installFakeTool("rsync");
        const QMap<QString, QString> decoy = treeState(home.file("decoy"));
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            FolderMirrorRun::Setup setup = setupOnTheStartUpDisk(backup, home.file("Docs"));
            FolderMirrorRun::Job job;
            if (const std::string failed = prepareAndCopy(setup, &job); !failed.empty())
                return failed;
            setup.rsync = rsync;
            RsyncGate gate(home);
            bool mounted = false;
            const QByteArray sub = QFile::encodeName(home.file("Docs/sub"));
            gate.open([&] {
                mounted = bind ? ::mount(QFile::encodeName(home.file("decoy")).constData(),
                                         sub.constData(), nullptr, MS_BIND, nullptr) == 0
                               : ::mount("none", sub.constData(), "tmpfs", 0, nullptr) == 0;
            });
            const FolderMirrorRun::Result second = FolderMirrorRun::copy(setup, job, true);
            if (gate.arguments().isEmpty())
                return "the stand-in rsync never started";
            if (!mounted)
                return "skip: no file system can be mounted here";
            QStringList answer{second.outcome == FolderMirrorRun::Outcome::Copied ? "copied"
                                                                                  : "not copied",
                               second.reason};
            for (const FolderMirrorRun::KeptMount &kept : second.keptMounts)
                answer << kept.name + (kept.why == FolderMirrorRun::KeptMount::Why::MountedMeanwhile
                                           ? " was mounted meanwhile"
                                           : " kept");
            if (!bind)
                answer << filesIn(QFile::encodeName(backup + "/Docs/sub")).join(u',');
            return answer.join(u'|').toStdString();
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QCOMPARE(QString::fromUtf8(answer), said);
        const QStringList changed = treeDifferences(decoy, treeState(home.file("decoy")));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    void ownershipDecidesEachCopysFolder_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("onTheDrive"); // names that are not free there
        QTest::addColumn<QStringList>("taken");      // names other sources of the run took
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("claimed");

        const QByteArray mine =
            R"j({"format":1,"folders":[{"name":"Docs (old)","source":"/h/Docs","computer":"me"}]})j";
        QTest::newRow("its own folder, whatever is there")
            << mine << "/h/Docs" << QStringList{"Docs", "Docs (old)"} << QStringList()
            << "Docs (old)" << false;
        QTest::newRow("a fresh drive")
            << QByteArray() << "/h/Docs" << QStringList() << QStringList() << "Docs" << true;
        QTest::newRow("the name is in use on the drive")
            << QByteArray() << "/h/Docs" << QStringList{"Docs"} << QStringList() << "Docs (h)"
            << true;
        QTest::newRow("another source took it in this run")
            << QByteArray() << "/h/Docs" << QStringList() << QStringList{"Docs", "Docs (h)"}
            << "Docs (h) 2" << true;
        QTest::newRow("a name that differs only in case is the same folder")
            << QByteArray() << "/h/Docs" << QStringList() << QStringList{"docs"} << "Docs (h)"
            << true;
        QTest::newRow("kept for another source")
            << QByteArray(
                   R"j({"format":1,"folders":[{"name":"Docs","source":"/x/Docs","computer":"me"}]})j")
            << "/h/Docs" << QStringList() << QStringList() << "Docs (h)" << true;
        QTest::newRow("kept for the same path on another computer")
            << QByteArray(R"j({"format":1,"folders":[{"name":"Docs","source":"/h/Docs",)j"
                          R"j("computer":"them"}]})j")
            << "/h/Docs" << QStringList() << QStringList() << "Docs (h)" << true;
        QTest::newRow("an entry without a source keeps its name from everybody")
            << QByteArray(R"j({"format":1,"folders":[{"name":"Docs"}]})j") << "/h/Docs"
            << QStringList() << QStringList() << "Docs (h)" << true;
        QTest::newRow("an entry naming no folder of the backup folder is ignored")
            << QByteArray(R"j({"format":1,"folders":[{"name":"../Docs","source":"/h/Docs",)j"
                          R"j("computer":"me"}]})j")
            << "/h/Docs" << QStringList() << QStringList() << "Docs" << true;
        QTest::newRow("a folder named like the list itself")
            << QByteArray() << "/h/.korvane-mirror.json" << QStringList() << QStringList()
            << ".korvane-mirror.json (h)" << true;
        QTest::newRow("a folder at the top of the disk")
            << QByteArray() << "/Docs" << QStringList{"Docs"} << QStringList() << "Docs 2" << true;
    }
    void ownershipDecidesEachCopysFolder()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, source);
        QFETCH(QStringList, onTheDrive);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QFETCH(bool, claimed);
        QString error;
        const auto parsed =
            record.isEmpty() ? MirrorOwners::Record{} : MirrorOwners::parse(record, &error);
        QVERIFY2(parsed, qPrintable(error));
        bool isNew = !claimed;
        const auto chosen = MirrorOwners::targetFor(
            source, source.toUtf8(), QStringLiteral("me"), parsed->owners,
            QSet<QString>(taken.begin(), taken.end()),
            [&onTheDrive](const QString &n) { return !onTheDrive.contains(n); }, &isNew);
        QCOMPARE(chosen.value_or(QStringLiteral("<none>")), name);
        QCOMPARE(isNew, claimed);

        // What is written back keeps every entry read and adds the new one.
        if (claimed) {
            const auto again = MirrorOwners::parse(
                MirrorOwners::serialize(*parsed, {{name, source.toUtf8(), "me", {}}}), &error);
            QVERIFY(again);
            QCOMPARE(again->owners.size(), parsed->owners.size() + 1);
            QCOMPARE(again->owners.constLast(),
                     (MirrorOwners::Owner{name, source.toUtf8(), QStringLiteral("me"), {}}));
        }
    }

    void ownerListsThatCantBeRelied_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("not JSON") << QByteArray("{");
        QTest::newRow("a list, not an object") << QByteArray("[]");
        QTest::newRow("another format") << QByteArray(R"j({"format":2,"folders":[]})j");
        QTest::newRow("no format") << QByteArray(R"j({"folders":[]})j");
        QTest::newRow("folders not a list") << QByteArray(R"j({"format":1,"folders":{}})j");
        QTest::newRow("an entry that is no object")
            << QByteArray(R"j({"format":1,"folders":["Docs"]})j");
    }
    void ownerListsThatCantBeRelied()
    {
        QFETCH(QByteArray, record);
        QString error;
        QVERIFY(!MirrorOwners::parse(record, &error));
        QVERIFY(!error.isEmpty());
    }

    void aPathThatIsNotTextIsKeptAsItsBytes()
    {
        const QByteArray odd("/h/caf\xe9");
        QString error;
        const auto read = MirrorOwners::parse(
            MirrorOwners::serialize(MirrorOwners::Record{}, {{"caf", odd, "me", {}}}), &error);
        QVERIFY(read);
        QCOMPARE(read->owners.constFirst().source, odd);
        // Its look-alike after a lossy decoding owns nothing.
        bool claimed = false;
        const QByteArray lookAlike = QString::fromUtf8(odd).toUtf8();
        QCOMPARE(MirrorOwners::targetFor(
                     "/h/caf", lookAlike, "me", read->owners, {},
                     [](const QString &) { return true; }, &claimed),
                 std::optional<QString>("caf (h)"));
    }

    void pathsBelowADrive_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QVariant>("components"); // invalid: none
        QTest::newRow("below") << "/media/me/Drive/Backups/Mac/"
                               << "/media/me/Drive" << QVariant(QStringList{"Backups", "Mac"});
        QTest::newRow("the root itself") << "/media/me/Drive"
                                         << "/media/me/Drive" << QVariant(QStringList());
        QTest::newRow("climbing out") << "/media/me/Drive/x/../../Other"
                                      << "/media/me/Drive" << QVariant();
        QTest::newRow("a look-alike prefix") << "/media/me/Drive2/Mac"
                                             << "/media/me/Drive" << QVariant();
    }
    void pathsBelowADrive()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        QFETCH(QVariant, components);
        const auto below = FolderMirrorPlan::componentsBelow(path, root);
        QCOMPARE(below.has_value(), components.isValid());
        if (below)
            QCOMPARE(*below, components.toStringList());
    }

    void mountTableEscapes()
    {
        const QByteArray table =
            "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
            "40 22 8:17 / /media/me/My\\040Drive rw - vfat /dev/sdb1 rw\n"
            "41 22 8:1 /home/me/Documents /media/me/back\\134slash\\011tab rw - ext4 /dev/sda1 "
            "rw\n"
            "short line\n";
        QCOMPARE(
            MountInfo::mountPoints(MountInfo::parse(table.toStdString())),
            (std::vector<std::string>{"/", "/media/me/My Drive", "/media/me/back\\slash\ttab"}));
        QVERIFY(FolderMirrorPlan::isInside(QByteArray("/media/me/My Drive/Mac"),
                                           QByteArray("/media/me/My Drive")));
        QVERIFY(!FolderMirrorPlan::isInside(QByteArray("/media/me/My Drive2"),
                                            QByteArray("/media/me/My Drive")));
        QVERIFY(FolderMirrorPlan::isInside(QByteArray("/x"), QByteArray("/")));
    }
};

QTEST_GUILESS_MAIN(TestFolderMirrorSafety)
#include "tst_FolderMirrorSafety.moc"
