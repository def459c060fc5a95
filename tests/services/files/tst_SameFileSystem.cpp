#include "DescriptorWalk.h"
#include "FakeMounts.h"
#include "LinkFreePath.h"
#include "MountNamespace.h"
#include "SameFileSystem.h"
#include "TempHome.h"
#include "TreeSnapshot.h"

#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// What a walk from a folder met, by kind.
class Recorder : public DescriptorWalk::Visitor
{
public:
    QStringList files;
    QStringList otherFileSystems;
    bool enterFolder(const DescriptorWalk::Entry &, int) override { return true; }
    void leaveFolder(const DescriptorWalk::Entry &, int) override {}
    void visitItem(const DescriptorWalk::Entry &entry) override
    {
        files << QString::fromStdString(entry.path);
    }
    void otherFileSystem(const DescriptorWalk::Entry &entry) override
    {
        otherFileSystems << QString::fromStdString(entry.path);
    }
    void unreached(const std::string &, DescriptorWalk::Unreached, int) override {}
};

// A home with logs to clear, a share's folder inside them, and a decoy beside them.
struct ClearedHome
{
    TempHome home;
    ClearedHome()
    {
        home.write("Library/Logs/app.log", "log");
        home.write("Library/Logs/nas/theirs.log", "the share's own");
        home.write("Documents/decoy/keep.txt", "keep");
    }
    QByteArray bytes(const QString &relative) const
    {
        return QFile::encodeName(home.file(relative));
    }
};

} // namespace

class TestSameFileSystem : public QObject
{
    Q_OBJECT

private slots:
    // Below the home folder, a folder that is another file system (a share) or the root of a
    // bind mount (the same file system shown again) is no folder of the home's: listing,
    // clearing and trashing through it is refused and named, whether it is the folder named or
    // one on the way to it. Outside the home folder the system's mounts are its layout.
    void aMountWhereAFolderIsExpectedIsRefused_data()
    {
        QTest::addColumn<QString>("mounted"); // relative to the home
        QTest::addColumn<int>("kind");        // FakeMounts::Kind
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path"); // acted on, relative to the home
        const int other = int(FakeMounts::Kind::OtherFileSystem);
        const int bind = int(FakeMounts::Kind::Bind);
        QTest::newRow("listing a share") << "Library/Logs" << other << "names"
                                         << "Library/Logs";
        QTest::newRow("listing a bind mount") << "Library/Logs" << bind << "names"
                                              << "Library/Logs";
        QTest::newRow("clearing a bind mount") << "Library/Logs" << bind << "files below"
                                               << "Library/Logs";
        QTest::newRow("clearing below a share") << "Library" << other << "files below"
                                                << "Library/Logs";
        QTest::newRow("a row's folder that is a share") << "Library/Logs" << other << "refusal"
                                                        << "Library/Logs";
        QTest::newRow("a row's folder below a bind mount") << "Library" << bind << "refusal"
                                                           << "Library/Logs/app.log";
        QTest::newRow("a file in a share") << "Library/Logs" << other << "parent"
                                           << "Library/Logs/app.log";
    }
    void aMountWhereAFolderIsExpectedIsRefused()
    {
        QFETCH(QString, mounted);
        QFETCH(int, kind);
        QFETCH(QString, operation);
        QFETCH(QString, path);
        ClearedHome h;
        const QMap<QString, QString> before = treeState(h.home.path(), {".config"});
        const QString said = "“~/" + mounted + "” is another file system mounted there";
        {
            FakeMounts mounts({{h.home.file(mounted), FakeMounts::Kind(kind)}});
            const QByteArray target = h.bytes(path);
            QString refusal;
            if (operation == "names") {
                QVERIFY(LinkFreePath::namesIn(target, &refusal).isEmpty());
            } else if (operation == "files below") {
                const LinkFreePath::Files files = LinkFreePath::regularFilesBelow(target);
                QVERIFY(files.paths.isEmpty());
                refusal = files.refusal;
            } else if (operation == "refusal") {
                refusal = LinkFreePath::refusal(target);
            } else {
                QByteArray name;
                refusal = LinkFreePath::openParent(target, &name).refusal;
            }
            QCOMPARE(refusal, said);
        }
        // Without the mount the same folder is the home's own.
        QCOMPARE(LinkFreePath::refusal(h.bytes(path)), QString());
        const QStringList changed = treeDifferences(before, treeState(h.home.path(), {".config"}));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // A walk stays on the file system and mount it started on: a share or a bind mount
    // inside it is handed over as such, neither entered nor listed as files.
    void walksStayOnTheirFileSystem_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("a share") << int(FakeMounts::Kind::OtherFileSystem);
        QTest::newRow("a bind mount") << int(FakeMounts::Kind::Bind);
    }
    void walksStayOnTheirFileSystem()
    {
        QFETCH(int, kind);
        ClearedHome h;
        FakeMounts mounts({{h.home.file("Library/Logs/nas"), FakeMounts::Kind(kind)}});
        const LinkFreePath::Files found = LinkFreePath::regularFilesBelow(h.bytes("Library/Logs"));
        QCOMPARE(found.refusal, QString());
        QCOMPARE(found.paths, QList<QByteArray>{h.bytes("Library/Logs/app.log")});
        // Each file as the walk met it, for the moves that follow to act on that file alone.
        QCOMPARE(found.listed,
                 QList<ListedItem::Identity>{*ListedItem::ofPath(h.bytes("Library/Logs/app.log"))});
        QCOMPARE(found.unreached, 1);

        const int home = ::open(h.bytes("Library").constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(home >= 0);
        int error = 0;
        const auto start = DescriptorWalk::statEntry(home, "Logs", &error);
        QVERIFY(start);
        Recorder recorder;
        DescriptorWalk::walk(home, "Logs", "Logs", *start, recorder);
        ::close(home);
        QCOMPARE(recorder.files, QStringList{"Logs/app.log"});
        QCOMPARE(recorder.otherFileSystems, QStringList{"Logs/nas"});
    }

    // The mount table and the descriptor each tell a mount the other may miss.
    void whetherAFolderIsMountedNow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("mounted");
        QTest::newRow("a plain folder") << "none" << false;
        QTest::newRow("another file system") << "other" << true;
        QTest::newRow("a bind mount") << "bind" << true;
        QTest::newRow("only the table says so") << "table" << true;
    }
    void whetherAFolderIsMountedNow()
    {
        QFETCH(QString, how);
        QFETCH(bool, mounted);
        TempHome home;
        const QString folder = home.mkdir("Docs/nas");
        const std::string canonical =
            QFile::encodeName(QFileInfo(folder).canonicalFilePath()).toStdString();
        std::optional<FakeMounts> mounts;
        if (how == "other")
            mounts.emplace(QList<FakeMounts::Mount>{{folder, FakeMounts::Kind::OtherFileSystem}});
        else if (how == "bind")
            mounts.emplace(QList<FakeMounts::Mount>{{folder, FakeMounts::Kind::Bind}});
        SameFileSystem::Table table =
            SameFileSystem::mountTable().value_or(SameFileSystem::Table{});
        if (how == "table")
            table.push_back({canonical, "/", "0:99", "nfs", "server:/share"});
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        const bool said = SameFileSystem::isMountedAt(fd, canonical, std::nullopt, table);
        ::close(fd);
        QCOMPARE(said, mounted);
        const std::string above = canonical.substr(0, canonical.rfind('/'));
        QCOMPARE(SameFileSystem::mountsInside(above, table) == std::vector<std::string>{"nas"},
                 how != "none");
    }

    // The same with a real bind mount where the machine allows one: the kernel's own answer.
    // Another folder bound at ~/Library is no folder of the home's, and the logs below it are
    // not cleared, though ~/Library/Logs itself is no mount.
    void aRealBindMountIsRefused()
    {
        ClearedHome h;
        h.home.write("Documents/decoy/Logs/theirs.log", "the decoy's");
        const QByteArray library = h.bytes("Library");
        const QByteArray decoy = h.bytes("Documents/decoy");
        const QMap<QString, QString> before = treeState(h.home.file("Documents/decoy"));
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            if (::mount(decoy.constData(), library.constData(), nullptr, MS_BIND, nullptr) != 0)
                return "skip: no bind mount can be made here";
            const LinkFreePath::Files files =
                LinkFreePath::regularFilesBelow(h.bytes("Library/Logs"));
            return files.refusal.toStdString() + "|" + std::to_string(files.paths.size());
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QCOMPARE(QString::fromUtf8(answer),
                 QStringLiteral("“~/Library” is another file system mounted there|0"));
        const QStringList changed =
            treeDifferences(before, treeState(h.home.file("Documents/decoy")));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestSameFileSystem)
#include "tst_SameFileSystem.moc"
