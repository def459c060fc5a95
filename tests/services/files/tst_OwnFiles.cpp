#include "LinkFreePath.h"
#include "MountNamespace.h"
#include "OwnFiles.h"
#include "SourceScan.h"
#include "TempHome.h"
#include "TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

#include <sys/mount.h>
#include <unistd.h>

namespace {

// What one kind of writer does to the file "Korvane/own.dat" in the app's data folder; empty
// when it was done, else why not.
QString writeWith(const QString &kind, const QString &file, const QString &scratch)
{
    if (kind == u"save")
        return OwnFiles::save(file, "the app's own\n");
    if (kind == u"copy in") {
        QFile source(scratch + QStringLiteral("/built.dat"));
        if (!source.open(QIODevice::WriteOnly) || source.write("built elsewhere\n") < 0)
            return QStringLiteral("the test's source could not be made");
        source.close();
        return OwnFiles::replaceWithCopyOf(file, source.fileName());
    }
    if (kind == u"append") {
        QString problem;
        const int fd = OwnFiles::openForAppend(file, &problem);
        if (fd < 0)
            return problem;
        const bool written = ::write(fd, "a line\n", 7) == 7;
        ::close(fd);
        return written ? QString() : QStringLiteral("the line was not written");
    }
    if (kind == u"move aside")
        return OwnFiles::moveAside(file, QStringLiteral(".unreadable"));
    if (kind == u"make a folder")
        return OwnFiles::makeFolder(file);
    return QStringLiteral("no such writer");
}

const QStringList kWriters = {"save", "copy in", "append", "move aside", "make a folder"};

// Calls that make, judge, close or clear a folder by its name, so that a link anywhere on the
// way decides where they act. mkdirat, fstatat, fchmod and a walk by descriptor act through a
// folder held open and are not among them.
const QRegularExpression &byNameCall()
{
    static const QRegularExpression call(
        QStringLiteral("\\b(lstat|chmod|mkdir|removeRecursively)\\s*\\("));
    return call;
}

// A source that builds the path of one of the app's own folders: the private folders, the
// runtime folder, the cache folder.
bool namesOwnFolder(const QString &text)
{
    static const QRegularExpression own(QStringLiteral(
        "\\b(privateTempFolder|privateDiskFolder|makePrivateTempFolder|makePrivateTempFile|"
        "ownClosedFolder)\\s*\\(|XDG_RUNTIME_DIR|GenericCacheLocation|RuntimeLocation"));
    return text.contains(own);
}

// The by-name calls in sources (path relative to src/, whole text), as "path:line: text":
// chmod, mkdir and removeRecursively wherever they are; lstat in a source that names one of
// the app's own folders. Text after "//" is not read. allowed holds "path: fragment" pairs for
// lines that act on something else (an item the user chose, checked without acting).
QStringList byNameCallsOnOwnFolders(const QList<QPair<QString, QString>> &sources,
                                    const QStringList &allowed)
{
    QStringList found;
    for (const auto &[path, text] : sources) {
        const bool own = namesOwnFolder(text);
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString code = lines.at(i).section(QStringLiteral("//"), 0, 0);
            const QRegularExpressionMatch match = byNameCall().match(code);
            if (!match.hasMatch() || (match.captured(1) == u"lstat" && !own))
                continue;
            const bool excused = std::any_of(allowed.begin(), allowed.end(), [&](const QString &a) {
                return a.section(QStringLiteral(": "), 0, 0) == path &&
                       code.contains(a.section(QStringLiteral(": "), 1));
            });
            if (!excused)
                found << QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(code.trimmed());
        }
    }
    return found;
}

} // namespace

// The app's own files are written through their folder held open: a link or a mount where
// that folder (or one above it) should be gets nothing, the user's files there stay as they
// are, and the answer says what stands in the way.
class TestOwnFiles : public QObject
{
    Q_OBJECT

private slots:
    void writesOnlyIntoRealFolders_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("obstacle"); // what stands in a folder's place
        QTest::addColumn<QString>("said");
        for (const QString &writer : kWriters) {
            QTest::addRow("%s, the app's folder a link", qPrintable(writer))
                << writer << "folder link"
                << "“~/.local/share/Korvane” is a link to “~/Elsewhere”, not a real folder";
            QTest::addRow("%s, the data folder above it a link", qPrintable(writer))
                << writer << "local link"
                << "“~/.local” is a link to “~/Elsewhere”, not a real folder";
        }
    }
    void writesOnlyIntoRealFolders()
    {
        QFETCH(QString, writer);
        QFETCH(QString, obstacle);
        QFETCH(QString, said);
        TempHome home;
        // The user's own folder, with files of the names the app uses: none may change.
        home.write(QStringLiteral("Elsewhere/own.dat"), "the user's\n");
        home.write(QStringLiteral("Elsewhere/own.dat.unreadable"), "also the user's\n");
        home.write(QStringLiteral("Elsewhere/share/Korvane/own.dat"), "the user's too\n");
        const QString elsewhere = home.file(QStringLiteral("Elsewhere"));
        const QMap<QString, QString> before = treeState(elsewhere);
        QDir().rmdir(home.file(QStringLiteral(".local/share")));
        if (obstacle == u"folder link") {
            QVERIFY(home.mkdir(QStringLiteral(".local/share")).size() > 0);
            QVERIFY(QFile::link(elsewhere, home.file(QStringLiteral(".local/share/Korvane"))));
        } else {
            QVERIFY(QDir(home.file(QStringLiteral(".local"))).removeRecursively());
            QVERIFY(QFile::link(elsewhere, home.file(QStringLiteral(".local"))));
        }
        const QString scratch = home.mkdir(QStringLiteral("scratch"));
        const QString file = home.file(QStringLiteral(".local/share/Korvane/own.dat"));
        QCOMPARE(writeWith(writer, file, scratch), said);
        const QStringList changed = treeDifferences(before, treeState(elsewhere));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // The same with another file system really mounted at the app's folder, where the machine
    // allows a mount.
    void writesNothingOntoAMountInTheFolder_data()
    {
        QTest::addColumn<QString>("writer");
        for (const QString &writer : kWriters)
            QTest::newRow(qPrintable(writer)) << writer;
    }
    void writesNothingOntoAMountInTheFolder()
    {
        QFETCH(QString, writer);
        TempHome home;
        const QString folder = home.mkdir(QStringLiteral(".local/share/Korvane"));
        const QString scratch = home.mkdir(QStringLiteral("scratch"));
        const QString file = folder + QStringLiteral("/own.dat");
        const QByteArray answer = inMountNamespace([&]() -> std::string {
            if (::mount("none", QFile::encodeName(folder).constData(), "tmpfs", 0, nullptr) != 0)
                return "skip: no tmpfs can be mounted here";
            home.write(QStringLiteral(".local/share/Korvane/own.dat"), "the user's\n");
            home.write(QStringLiteral(".local/share/Korvane/own.dat.unreadable"), "theirs\n");
            const QMap<QString, QString> before = treeState(folder);
            const QString said = writeWith(writer, file, scratch);
            const QStringList changed = treeDifferences(before, treeState(folder));
            return (said + u'|' + changed.join(u',')).toStdString();
        });
        if (answer.startsWith("skip: "))
            QSKIP(answer.constData());
        QCOMPARE(QString::fromUtf8(answer),
                 QStringLiteral("“~/.local/share/Korvane” is another file system mounted there|"));
    }

    // In a real folder: a save replaces the file whole and leaves nothing beside it; a file
    // moved aside never takes the place of one there (the user's ".unreadable" stays), and a
    // link at the file's own name is neither written through nor read.
    void inARealFolder()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral(".local/share/Korvane"));
        const QString file = folder + QStringLiteral("/own.dat");
        QCOMPARE(OwnFiles::save(file, "one\n"), QString());
        QCOMPARE(OwnFiles::save(file, "two\n"), QString());
        QCOMPARE(OwnFiles::read(file, 100).bytes.value_or(QByteArray()), QByteArray("two\n"));
        QCOMPARE(QFile::permissions(folder) & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());

        home.write(QStringLiteral(".local/share/Korvane/own.dat.unreadable"), "the user's\n");
        QString movedTo;
        QCOMPARE(OwnFiles::moveAside(file, QStringLiteral(".unreadable"), &movedTo), QString());
        QCOMPARE(movedTo, file + QStringLiteral(".unreadable-2"));
        QCOMPARE(OwnFiles::read(file + QStringLiteral(".unreadable"), 100).bytes.value(),
                 QByteArray("the user's\n"));
        QCOMPARE(OwnFiles::read(movedTo, 100).bytes.value(), QByteArray("two\n"));
        QVERIFY(OwnFiles::read(file, 100).missing);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"own.dat.unreadable", "own.dat.unreadable-2"}));

        const QString theirs = home.write(QStringLiteral("Documents/theirs.txt"), "theirs\n");
        QVERIFY(QFile::link(theirs, file));
        QCOMPARE(OwnFiles::save(file, "three\n"),
                 "“~/.local/share/Korvane/own.dat” can't be written: it is a link to “" + theirs +
                     "”");
        QCOMPARE(OwnFiles::read(file, 100).problem,
                 QStringLiteral("“~/.local/share/Korvane/own.dat” is a link, not the app's own "
                                "file"));
        QCOMPARE(OwnFiles::read(theirs, 100).bytes.value(), QByteArray("theirs\n"));
    }

    // Every folder the app makes for itself is made with no link followed: QDir::mkpath makes
    // each missing folder through whatever link stands on the way.
    void noFolderIsMadeThroughALink()
    {
        static const QRegularExpression mkpath(QStringLiteral("\\bmkpath\\s*\\("));
        // A folder the user chose to export to: the links in its path are the user's own.
        const QStringList faults =
            sourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, mkpath,
                                {QStringLiteral("devices/contents/ConfinedFolder.cpp")});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The rule's own scanner: what it must find and what it must leave.
    void byNameCallsAreFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        const QString own = QStringLiteral("const QString f = privateTempFolder();\n");
        QTest::newRow("lstat beside an own folder")
            << own + "if (lstat(path, &st) != 0)" << QStringList{"x.cpp:2: if (lstat(path, &st) != 0)"};
        QTest::newRow("lstat elsewhere is a look at the user's item")
            << QStringLiteral("if (::lstat(path, &st) != 0)") << QStringList();
        QTest::newRow("mkdir, chmod, removeRecursively anywhere")
            << QStringLiteral("::mkdir(p, 0700);\nchmod(p, 0700);\nQDir(p).removeRecursively();\n"
                              "QDir().mkdir(p);")
            << QStringList{"x.cpp:1: ::mkdir(p, 0700);", "x.cpp:2: chmod(p, 0700);",
                           "x.cpp:3: QDir(p).removeRecursively();", "x.cpp:4: QDir().mkdir(p);"};
        QTest::newRow("by descriptor")
            << own + "mkdirat(fd, n, 0700); fchmod(fd, 0700); fstatat(fd, n, &st, 0);"
            << QStringList();
        QTest::newRow("in a comment") << own + "x(); // lstat(path) would follow" << QStringList();
        QTest::newRow("an allowed line") << QStringLiteral("::mkdir(chosen, 0755);") << QStringList();
    }
    void byNameCallsAreFound()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QCOMPARE(byNameCallsOnOwnFolders({{QStringLiteral("x.cpp"), text}},
                                         {QStringLiteral("x.cpp: mkdir(chosen")}),
                 found);
    }

    // The app's own folders (the private ones, the cache and runtime folders, its data
    // folders) are made, judged, closed and cleared through folders held open, one component at
    // a time with no link followed (PrivateTemp, OwnFiles, LinkFreePath): by name, a link on
    // the way would lead them into a folder of the user's.
    void ownFoldersAreNeverActedOnByName()
    {
        const QStringList allowed = {
            // The folder the user chose to export to, and the one to carve into.
            QStringLiteral("devices/contents/ConfinedFolder.cpp: ::mkdir(confinedName"),
            QStringLiteral("recovery/Carver.cpp: ::mkdir(folder.left(i)"),
            // Restoring from the Trash into the user's own folders.
            QStringLiteral("recovery/TrashListing.cpp: ::mkdir(to."),
            QStringLiteral("recovery/TrashListing.cpp: ::chmod(to."),
            // The file held open, through its /proc/self/fd name.
            QStringLiteral("wipe/SecureEraser.cpp: ::chmod(magic."),
            // Looks at the user's own database and at the item the user chose to wipe.
            QStringLiteral("services/databases/SQLite.cpp: ::lstat(QFile::encodeName(path)"),
            QStringLiteral("wipe/SecureWipeModel.cpp: ::lstat(canonicalBytes"),
            // Whether a copy the app made is still as written: a look, nothing acted on.
            QStringLiteral("devices/contents/BackupCopies.cpp: ::lstat(QFile::encodeName("),
        };
        const QStringList faults = byNameCallsOnOwnFolders(
            appSources({QStringLiteral("*.cpp"), QStringLiteral("*.h")}), allowed);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestOwnFiles)
#include "tst_OwnFiles.moc"
