#include "ArchiveDriveState.h"
#include "BackupModel.h"
#include "FolderMirrorPlan.h"
#include "MacFolderSyncModel.h"
#include "TempHome.h"
#include "TreeSnapshot.h"
#include "Volumes.h"

#include "SettingsStore.h"
#include "SourceScan.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A mirror model whose drives mount under the test home's "media" folder.
struct MirrorFixture
{
    TempHome home;
    QString mediaRoot = home.mkdir("media");
    QString file(const QString &relative) const { return home.file(relative); }

    std::unique_ptr<MacFolderSyncModel> model() const
    {
        return std::make_unique<MacFolderSyncModel>(QStringList{mediaRoot}, nullptr);
    }
};

// Runs one sync and waits for its end; false when it was refused before it started.
bool runSync(MacFolderSyncModel &model)
{
    QSignalSpy finished(&model, &MacFolderSyncModel::syncFinished);
    model.sync();
    if (!finished.isEmpty())
        return true;
    if (!model.isSyncing())
        return false;
    return finished.wait(60000);
}

// The refresh ends on this thread, so it is waited for with the event loop running.
bool refreshed(BackupModel &pane)
{
    const QFuture<void> done = pane.refresh();
    QDeadlineTimer deadline(kTryLimitMs);
    while (!done.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done.isFinished();
}

// Files a run must never touch: a folder beside the copies in the backup folder and one
// beside the folders it backs up. changes() names what differs from how they were made.
class Decoys
{
public:
    Decoys(const TempHome &home, const QString &besideCopies)
        : m_roots{home.file("decoy"), besideCopies + QStringLiteral("/Kept by hand")}
    {
        for (const QString &root : std::as_const(m_roots)) {
            QDir().mkpath(root + QStringLiteral("/sub"));
            for (const auto &[name, bytes] :
                 {std::pair{"keep.txt", "keep"}, std::pair{"sub/deep.txt", "deep"}}) {
                QFile file(root + u'/' + QLatin1String(name));
                if (file.open(QIODevice::WriteOnly))
                    file.write(bytes);
            }
        }
        m_before = states();
    }
    [[nodiscard]] QString changes() const
    {
        return treeDifferences(m_before, states()).join(u'\n');
    }

private:
    [[nodiscard]] QMap<QString, QString> states() const
    {
        QMap<QString, QString> all;
        for (const QString &root : m_roots) {
            const QMap<QString, QString> state = treeState(root);
            for (auto it = state.begin(); it != state.end(); ++it)
                all.insert(root + u'/' + it.key(), it.value());
        }
        return all;
    }

    QStringList m_roots;
    QMap<QString, QString> m_before;
};

class MountedFor
{
public:
    explicit MountedFor(QStringList paths)
    {
        setMountTestForTesting([paths](const QString &path) { return paths.contains(path); });
    }
    ~MountedFor() { setMountTestForTesting({}); }
};

} // namespace

class TestBackupModels : public QObject
{
    Q_OBJECT

private slots:
    void volumeRoots_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("root");
        QTest::newRow("folder on a macOS drive") << "/Volumes/Backup/Mac"
                                                 << "/Volumes/Backup";
        QTest::newRow("the drive itself") << "/Volumes/Backup"
                                          << "/Volumes/Backup";
        QTest::newRow("Volumes alone") << "/Volumes"
                                       << "/Volumes";
        QTest::newRow("root") << "/"
                              << "/";
        QTest::newRow("start-up disk folder") << "/home/me/Backup"
                                              << "/home/me/Backup";
        QTest::newRow("drive under a mount root") << "/media/me/Backup/Mac/x"
                                                  << "/media/me/Backup";
        QTest::newRow("mount root alone") << "/media/me"
                                          << "/media/me";
        QTest::newRow("dot-dot is no drive") << "/media/me/../etc"
                                             << "/media/me/../etc";
    }
    void volumeRoots()
    {
        QFETCH(QString, path);
        QFETCH(QString, root);
        QCOMPARE(FolderMirrorPlan::volumeRoot(path, {QStringLiteral("/media/me")}), root);
    }

    void rsyncTakesEachPathAsItsOwnArgument()
    {
        using FolderMirrorPlan::Step;
        const QStringList common{"-a",           "--sparse",
                                 "--hard-links", "--one-file-system",
                                 "--stats",      "--exclude=.DS_Store"};
        const QString hostile = QStringLiteral("/h/it's $(touch x)\n-rf");
        QCOMPARE(FolderMirrorPlan::rsyncArguments(hostile, "/d/t", Step::Mirror),
                 common + QStringList({"--delete", hostile + "/", "/d/t/"}));
        QCOMPARE(FolderMirrorPlan::rsyncArguments("/s", "/d", Step::Copy, "/proc/self/fd/9"),
                 common + QStringList({"--from0", "--filter=. /proc/self/fd/9", "/s/", "/d/"}));
        // The copy's folder alone: nothing made or updated, only its extra entries deleted.
        QCOMPARE(FolderMirrorPlan::rsyncArguments("/s", "/d", Step::TopLevelDeletions,
                                                  "/proc/self/fd/9"),
                 common + QStringList({"--no-recursive", "--dirs", "--existing",
                                       "--ignore-existing", "--from0", "--filter=. /proc/self/fd/9",
                                       "--delete", "/s/", "/d/"}));
        // What rsync has not finished goes into a folder of its own, not beside it in the copy.
        QCOMPARE(FolderMirrorPlan::rsyncArguments("/s", "/d", Step::Copy, {}, "/proc/self/fd/8"),
                 common + QStringList({"--temp-dir=/proc/self/fd/8", "/s/", "/d/"}));
    }

    // Each rule matches one name by its bytes and nothing else, rsync's wildcard characters and
    // (in a pattern with one) its backslash escaped, anchored at the copy's root.
    void filterRulesMatchOneNameByItsBytes_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("rule");
        QTest::newRow("plain") << QByteArray("nas") << QByteArray("- /nas");
        QTest::newRow("deeper") << QByteArray("sub/nas") << QByteArray("- /sub/nas");
        QTest::newRow("a star") << QByteArray("a*b") << QByteArray(R"(- /a\*b)");
        QTest::newRow("a question mark") << QByteArray("why?") << QByteArray(R"(- /why\?)");
        QTest::newRow("a bracket") << QByteArray("[1]") << QByteArray(R"(- /\[1])");
        QTest::newRow("two stars") << QByteArray("**") << QByteArray(R"(- /\*\*)");
        // Without a wildcard rsync reads a backslash as itself.
        QTest::newRow("a backslash alone") << QByteArray(R"(a\b)") << QByteArray(R"(- /a\b)");
        QTest::newRow("a backslash beside a wildcard")
            << QByteArray(R"(a\b*)") << QByteArray(R"(- /a\\b\*)");
        QTest::newRow("a wildcard in a folder above")
            << QByteArray(R"(s*/x\y)") << QByteArray(R"(- /s\*/x\\y)");
        QTest::newRow("not text") << QByteArray("caf\xe9") << QByteArray("- /caf\xe9");
        QTest::newRow("one byte, not text") << QByteArray("\xff") << QByteArray("- /\xff");
        QTest::newRow("one byte") << QByteArray("a") << QByteArray("- /a");
        QTest::newRow("spaces around") << QByteArray(" a b ") << QByteArray("- / a b ");
        QTest::newRow("a leading dash") << QByteArray("-rf") << QByteArray("- /-rf");
        QTest::newRow("a line feed") << QByteArray("a\nb") << QByteArray("- /a\nb");
    }
    void filterRulesMatchOneNameByItsBytes()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, rule);
        QCOMPARE(FolderMirrorPlan::filterRule('-', path), rule);
        QCOMPARE(FolderMirrorPlan::filterRule('P', path), "P" + rule.mid(1));
    }

    // Mounts copied by runs of their own are left out in every step; kept ones only where a
    // step deletes. A mirror's first step keeps every entry directly in the copy's folder; the
    // top-level step keeps the names the source held.
    void filterRulesOfEachStep()
    {
        using FolderMirrorPlan::Step;
        const QList<QByteArray> kept{"gone"};
        const QList<QByteArray> separate{"nas"};
        const QList<QByteArray> present{"a", "caf\xe9"};
        QCOMPARE(FolderMirrorPlan::filterRules(Step::Copy, kept, separate, present),
                 QByteArray("- /nas\0", 7));
        QCOMPARE(FolderMirrorPlan::filterRules(Step::Mirror, kept, separate, present),
                 QByteArray("- /nas\0- /gone\0P /*\0", 20));
        QCOMPARE(FolderMirrorPlan::filterRules(Step::TopLevelDeletions, kept, separate, present),
                 QByteArray("- /nas\0- /gone\0P /a\0P /caf\xe9\0", 28));
        QCOMPARE(FolderMirrorPlan::filterRules(Step::Copy, kept, {}, present), QByteArray());
    }

    // A folder inside a source is named in the status's lists with what would hide in it
    // marked: line breaks and tabs, and the blanks a name ends in ("Card " and "Card" are two
    // folders), so that no name in a list reads as another.
    void mountNamesInTheStatusShowTheirEnds_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Docs" << QByteArray("nas") << "Docs/nas";
        QTest::newRow("a blank at its end") << "Docs" << QByteArray("Card ") << "Docs/Card\u2420";
        QTest::newRow("blanks at the ends of two folders")
            << "Docs" << QByteArray("sub  /x ") << "Docs/sub\u2420\u2420/x\u2420";
        QTest::newRow("a blank inside stays") << "Docs" << QByteArray("my card") << "Docs/my card";
        QTest::newRow("a tab and a line feed")
            << "Docs" << QByteArray("a\tb\n") << "Docs/a\u2409b\u240A";
        QTest::newRow("not text, a blank at its end")
            << "Docs" << QByteArray("caf\xe9 ") << "Docs/caf\uFFFDE9\u2420";
        QTest::newRow("the source itself") << "Docs " << QByteArray() << "Docs\u2420";
    }
    void mountNamesInTheStatusShowTheirEnds()
    {
        QFETCH(QString, source);
        QFETCH(QByteArray, path);
        QFETCH(QString, shown);
        QCOMPARE(FolderMirrorPlan::shownInside(source, path), shown);
    }

    // A rule rsync would drop is found before it is handed over: its pattern, escaped, is
    // within rsync's 4,096 bytes or it is not (tst_FolderMirrorSafety has rsync read both).
    void rulesPastRsyncsLimitAreFound_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("past");
        QTest::newRow("short") << QByteArray("nas") << false;
        QTest::newRow("4,095 bytes") << QByteArray(4094, 'a') << false;
        QTest::newRow("4,096 bytes") << QByteArray(4095, 'a') << true;
        QTest::newRow("half as long, every byte escaped") << QByteArray(2048, '*') << true;
        QTest::newRow("just within, every byte escaped") << QByteArray(2047, '*') << false;
    }
    void rulesPastRsyncsLimitAreFound()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, past);
        QCOMPARE(FolderMirrorPlan::firstPastRuleLimit({"nas", path, "other"}),
                 past ? std::optional<QByteArray>(path) : std::nullopt);
    }

    // A name turned into text and back loses its bytes, and as an argument it can't be handed
    // over otherwise: no filter, exclude or include argument of a tool is built from anything
    // but fixed text. Names go in a rules file of their own, by their bytes (filterRule), read
    // through "--filter=. <file>".
    void noPatternArgumentIsBuiltFromAName()
    {
        static const QRegularExpression built(QStringLiteral(
            "--(?:exclude|include|filter)(?:-from)?=(?!\\. )[^\"]*\"\\)?\\s*(?:\\+|%|\\.arg\\b)"));
        const QStringList faults =
            sourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, built);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // The check itself finds the form it is held against.
        QVERIFY(
            built.match(QStringLiteral("QStringLiteral(\"--filter=- /\") + pattern")).hasMatch());
        QVERIFY(built.match(QStringLiteral("\"--exclude=\" % name")).hasMatch());
        QVERIFY(!built.match(QStringLiteral("QStringLiteral(\"--filter=. \") + rules")).hasMatch());
    }

    // rsync's counts are no reason for a failure; the number of entries it found is read.
    void rsyncStatsAreReadNotBlamed()
    {
        FolderMirrorPlan::RsyncReport report;
        QCOMPARE(report.filesSeen(), std::nullopt);
        const QStringList lines{
            "",
            "Number of files: 1,234 (reg: 1,200, dir: 34)",
            "Number of created files: 0",
            "Number of deleted files: 0",
            "Total file size: 12 bytes",
            "File list generation time: 0.001 seconds",
            "sent 51 bytes  received 32 bytes  166.00 bytes/sec",
            "total size is 0  speedup is 0.00",
            "rsync error: some files/attrs were not transferred (see previous errors) (code 23)"};
        for (const QString &line : lines)
            report.add(line + u'\n');
        QCOMPARE(report.filesSeen(), std::optional<qint64>(1234));
        QCOMPARE(report.reason(23), lines.last());
    }

    void summaries_data()
    {
        QTest::addColumn<int>("ok");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("driveFailed");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << 0 << 0 << "Backed up 1 folder to the drive.";
        QTest::newRow("none") << 0 << 0 << 0 << "Backed up 0 folders to the drive.";
        QTest::newRow("failures")
            << 2 << 1 << 1 << "Backed up 2, 1 failed. Check the drive has room and is writable.";
        // Their own reasons follow; the drive is not blamed for them.
        QTest::newRow("failures of the sources") << 2 << 2 << 0 << "Backed up 2, 2 failed.";
    }
    void summaries()
    {
        QFETCH(int, ok);
        QFETCH(int, failed);
        QFETCH(int, driveFailed);
        QFETCH(QString, text);
        QCOMPARE(FolderMirrorPlan::summary(ok, failed, driveFailed), text);
    }

    // rsync tags each error with the part of the copy that met it: the sender reads the
    // source, the generator and the receiver write the copy. Only a partial copy whose every
    // error is the source's is blamed on the source, and the reason shown is its first one.
    void rsyncOutputSaysWhoIsToBlame_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fromSource");
        QTest::addColumn<QString>("reason");
        const QString unreadable =
            R"(rsync: [sender] send_files failed to open "/h/Docs/secret": Permission denied (13))";
        const QString closing = "rsync error: some files/attrs were not transferred (see previous "
                                "errors) (code 23) at main.c(1338) [sender=3.2.7]";
        QTest::newRow("a file the user can't read")
            << QStringList{unreadable, closing} << 23 << true << unreadable;
        QTest::newRow("files that vanished")
            << QStringList{R"(file has vanished: "/h/Docs/tmp.swp")",
                           "rsync warning: some files vanished before they could be transferred "
                           "(code 24) at main.c(1338) [sender=3.2.7]"}
            << 24 << true << R"(file has vanished: "/h/Docs/tmp.swp")";
        QTest::newRow("a folder that vanished")
            << QStringList{R"(directory has vanished: "/h/Docs/build/tmp")",
                           "rsync warning: some files vanished before they could be transferred "
                           "(code 24) at main.c(1338) [sender=3.2.7]"}
            << 24 << true << R"(directory has vanished: "/h/Docs/build/tmp")";
        QTest::newRow("a drive that is full")
            << QStringList{R"(rsync: [receiver] write failed on "/d/Docs/big": No space left on )"
                           "device (28)",
                           "rsync error: error in file IO (code 11) at receiver.c(381) "
                           "[receiver=3.2.7]"}
            << 11 << false
            << R"(rsync: [receiver] write failed on "/d/Docs/big": No space left on device (28))";
        QTest::newRow("the source and the drive both")
            << QStringList{unreadable,
                           R"(rsync: [generator] delete_file: unlink(old) failed: Read-only )"
                           "file system (30)",
                           closing}
            << 23 << false << unreadable;
        QTest::newRow("a name only looks like a tag")
            << QStringList{R"(rsync: [receiver] mkstemp "/d/[sender] x" failed: Permission )"
                           "denied (13)",
                           closing}
            << 23 << false
            << R"(rsync: [receiver] mkstemp "/d/[sender] x" failed: Permission denied (13))";
        QTest::newRow("a stop without a word")
            << QStringList{} << 20 << false << "rsync stopped with status 20";
    }
    void rsyncOutputSaysWhoIsToBlame()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, status);
        QFETCH(bool, fromSource);
        QFETCH(QString, reason);
        FolderMirrorPlan::RsyncReport report;
        for (const QString &line : std::as_const(lines))
            report.add(line + u'\n');
        QCOMPARE(report.fromSource(status), fromSource);
        QCOMPARE(report.reason(status), reason);
    }

    void descriptorPathsAreShownAsTheFoldersNames()
    {
        const QList<std::pair<QString, QString>> names{{"/proc/self/fd/7", "/h/Docs"},
                                                       {"/proc/self/fd/8", "/d/Mac/Docs"}};
        QCOMPARE(FolderMirrorPlan::withNames(
                     R"(rsync: [sender] send_files failed to open "/proc/self/fd/7/a": x)", names),
                 R"(rsync: [sender] send_files failed to open "/h/Docs/a": x)");
        QCOMPARE(
            FolderMirrorPlan::withNames("mkstemp /proc/self/fd/8/.b.x /proc/self/fd/70/c", names),
            "mkstemp /d/Mac/Docs/.b.x /proc/self/fd/70/c");
    }

    void firstStartAndStoredSources_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("sources"); // empty: the defaults
        QTest::newRow("nothing stored") << QVariant() << QStringList();
        QTest::newRow("empty list") << QVariant(QStringList{}) << QStringList();
        QTest::newRow("a number inside")
            << QVariant(QVariantList{QStringLiteral("/x"), 3}) << QStringList();
        QTest::newRow("two folders")
            << QVariant(QStringList{"/b", "/a"}) << QStringList{"/b", "/a"};
        // The settings file keeps a list of one as bare text, read back as a string.
        QTest::newRow("one folder, read back as text")
            << QVariant(QStringLiteral("/b")) << QStringList{"/b"};
    }
    void firstStartAndStoredSources()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, sources);
        MirrorFixture f;
        if (stored.isValid())
            SettingsStore::setValue("vxSyncSources", stored);
        const auto model = f.model();
        if (sources.isEmpty()) {
            QCOMPARE(model->sources(),
                     (QStringList{f.file("Documents"), f.file("Desktop"), f.file("Downloads")}));
        } else {
            QCOMPARE(model->sources(), sources);
        }
        QVERIFY(!model->destination());
        QVERIFY(!model->autoOnConnect());
        QVERIFY(!model->mirror());
        QCOMPARE(model->lastRunText(), QStringLiteral("Never backed up yet."));
    }

    void sourceListEditsAreStored()
    {
        MirrorFixture f;
        auto model = f.model();
        const QStringList defaults = model->sources();
        model->addSource(QUrl::fromLocalFile(defaults.first()));
        QCOMPARE(model->sources(), defaults);
        model->addSource(QUrl::fromLocalFile("/new/one"));
        model->addSource(QUrl::fromLocalFile("/new/two"));
        QCOMPARE(model->sources().mid(3), (QStringList{"/new/one", "/new/two"}));
        QCOMPARE(SettingsStore::value("vxSyncSources").toStringList(), model->sources());
        for (const QString &path : model->sources())
            model->removeSource(path);
        QVERIFY(model->sources().isEmpty());
        // An emptied list comes back as the three defaults at the next start.
        QCOMPARE(f.model()->sources(), defaults);
        // A stored last run that is not a date reads as none and is removed.
        SettingsStore::setValue("vxSyncLastRun", "yesterday");
        QVERIFY(!f.model()->lastRun());
        QVERIFY(!SettingsStore::contains("vxSyncLastRun"));
    }

    void mountedTest()
    {
        MirrorFixture f;
        auto model = f.model();
        // On the start-up disk: the folder itself must exist.
        model->setDestination(f.file("Backup"));
        model->refreshMounted();
        QVERIFY(!model->destMounted());
        model->sync();
        QCOMPARE(model->status(),
                 "Plug in the backup drive first: " + f.file("Backup") + " isn't mounted.");
        f.home.mkdir("Backup");
        model->refreshMounted();
        QVERIFY(model->destMounted());

        // On a drive: a folder where the drive would be mounted is not the drive.
        f.home.mkdir("media/Storage/Mac");
        model->setDestination(f.mediaRoot + "/Storage/Mac");
        model->refreshMounted();
        QVERIFY(!model->destMounted());
        MountedFor mounted({f.mediaRoot + "/Storage"});
        model->refreshMounted();
        QVERIFY(model->destMounted());
    }

    // What the backup folder's path is decides whether its drive is plugged in: a link to the
    // mounted drive (at the mount root, or in the home) is that drive; a link to a drive that
    // is not mounted names that drive.
    void aLinkToTheDriveIsTheDrive_data()
    {
        QTest::addColumn<QString>("link");        // below the home: a link to "target"
        QTest::addColumn<QString>("target");      // below the home
        QTest::addColumn<QString>("destination"); // below the home, through the link
        QTest::addColumn<bool>("mounted");        // media/Storage is mounted
        QTest::newRow("the drive's name at the mount root, a link to it")
            << "media/Backups" << "media/Storage" << "media/Backups/Mac" << true;
        QTest::newRow("a folder in the home, a link into the drive")
            << "Backup" << "media/Storage/Mac" << "Backup" << true;
        QTest::newRow("a link to a drive not plugged in")
            << "media/Backups" << "media/Storage" << "media/Backups/Mac" << false;
        // Its folder on the empty mount point is not the drive.
        QTest::newRow("a folder in the home, a link into a drive not plugged in")
            << "Backup" << "media/Storage/Mac" << "Backup" << false;
    }
    void aLinkToTheDriveIsTheDrive()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, destination);
        QFETCH(bool, mounted);
        MirrorFixture f;
        f.home.mkdir("media/Storage/Mac");
        QVERIFY(QFile::link(f.file(target), f.file(link)));
        const QString media = QFileInfo(f.mediaRoot).canonicalFilePath();
        MountedFor drive(mounted ? QStringList{media + "/Storage"} : QStringList());
        auto model = f.model();
        model->setDestination(f.file(destination));
        model->refreshMounted();
        QCOMPARE(model->destMounted(), mounted);
        if (mounted)
            return;
        model->sync();
        QCOMPARE(model->status(),
                 "Plug in the backup drive first: " + media + "/Storage isn't mounted.");
        QVERIFY(!model->lastRun());
    }

    void staleMountPointCopiesNothing()
    {
        MirrorFixture f;
        f.home.write("Documents/a.txt", "a");
        f.home.mkdir("media/Storage");
        const Decoys decoys(f.home, f.mediaRoot + "/Storage");
        SettingsStore::setValue("vxSyncSources", QStringList{f.file("Documents")});
        auto model = f.model();
        model->setDestination(f.mediaRoot + "/Storage/Mac");
        QVERIFY(!runSync(*model));
        QVERIFY2(decoys.changes().isEmpty(), qPrintable(decoys.changes()));
        QCOMPARE(model->status(),
                 "Plug in the backup drive first: " + f.mediaRoot + "/Storage isn't mounted.");
        QVERIFY(!QFileInfo::exists(f.mediaRoot + "/Storage/Mac"));
        QVERIFY(!model->lastRun());
    }

    void copiesMirrorsAndKeepsHostileNamesApart()
    {
        MirrorFixture f;
        const QString hostile = QStringLiteral("it's $(touch pwned) -rf\nline");
        f.home.write("Documents/keep.txt", "keep");
        f.home.write("Documents/gone.txt", "gone");
        f.home.write("Documents/.DS_Store", "finder");
        f.home.write("work/Documents/other.txt", "other");
        f.home.write(hostile + "/odd.txt", "odd");
        f.home.mkdir("Drive/Mac");
        const Decoys decoys(f.home, f.file("Drive/Mac"));
        SettingsStore::setValue("vxSyncSources",
                                QStringList{f.file("Documents"), f.file("missing"),
                                            f.file("work/Documents"), f.file(hostile)});
        auto model = f.model();
        model->setDestination(f.file("Drive/Mac"));
        QStringList progress;
        connect(model.get(), &MacFolderSyncModel::progressChanged, this,
                [&] { progress.append(model->progress()); });

        QVERIFY(runSync(*model));
        QCOMPARE(model->status(), QStringLiteral("Backed up 3 folders to the drive."));
        QCOMPARE(progress,
                 (QStringList{"Backing up Documents (1 of 3)…", "Backing up Documents (2 of 3)…",
                              "Backing up " + hostile + " (3 of 3)…", ""}));
        QCOMPARE(readAll(f.file("Drive/Mac/Documents/keep.txt")), QByteArray("keep"));
        QVERIFY(!QFileInfo::exists(f.file("Drive/Mac/Documents/.DS_Store")));
        QCOMPARE(readAll(f.file("Drive/Mac/Documents (work)/other.txt")), QByteArray("other"));
        QVERIFY(!QFileInfo::exists(f.file("Drive/Mac/Documents/other.txt")));
        QCOMPARE(model->targetFolders().value(f.file("work/Documents")).toString(),
                 QStringLiteral("Documents (work)"));
        QCOMPARE(readAll(f.file("Drive/Mac/" + hostile + "/odd.txt")), QByteArray("odd"));
        QVERIFY(!QFileInfo::exists(f.file("pwned")));
        QVERIFY(!QFileInfo::exists(f.file("Drive/Mac/pwned")));
        QVERIFY(model->lastRun());
        QVERIFY(model->lastRunText().startsWith("Last backup "));
        QCOMPARE(SettingsStore::value("vxSyncLastRun").toDateTime(), *model->lastRun());

        // Without mirror mode a removed file stays on the drive; with it, it goes.
        QFile::remove(f.file("Documents/gone.txt"));
        QVERIFY(runSync(*model));
        QVERIFY(QFileInfo::exists(f.file("Drive/Mac/Documents/gone.txt")));
        model->setMirror(true);
        QVERIFY(runSync(*model));
        QVERIFY(!QFileInfo::exists(f.file("Drive/Mac/Documents/gone.txt")));
        QCOMPARE(readAll(f.file("Drive/Mac/Documents/keep.txt")), QByteArray("keep"));
        QCOMPARE(readAll(f.file("Drive/Mac/Documents (work)/other.txt")), QByteArray("other"));

        // An emptied source never wipes its copy, even in mirror mode.
        QFile::remove(f.file("Documents/keep.txt"));
        QVERIFY(runSync(*model));
        QCOMPARE(readAll(f.file("Drive/Mac/Documents/keep.txt")), QByteArray("keep"));
        QVERIFY(model->status().contains("Documents was empty, so its copy on the drive was kept"));
        QVERIFY2(decoys.changes().isEmpty(), qPrintable(decoys.changes()));
    }

    void refusalsAndASecondCall()
    {
        MirrorFixture f;
        f.home.write("Documents/a.txt", "a");
        SettingsStore::setValue("vxSyncSources", QStringList{f.file("Documents")});
        auto model = f.model();
        model->sync();
        QCOMPARE(model->status(), QStringLiteral("Choose a backup folder on your drive first."));

        // A destination inside a folder it backs up would copy its own copies again.
        model->setDestination(f.file("Documents/Backup"));
        f.home.mkdir("Documents/Backup");
        QVERIFY(runSync(*model));
        QCOMPARE(model->status(), "The backup folder is inside \"" + f.file("Documents") +
                                      "\", which it backs up. Choose a backup folder outside the "
                                      "folders to back up.");
        QVERIFY(!model->lastRun());
        QCOMPARE(QDir(f.file("Documents/Backup"))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());

        f.home.mkdir("Drive");
        const Decoys decoys(f.home, f.file("Drive"));
        model->setDestination(f.file("Drive"));
        QSignalSpy statusSpy(model.get(), &MacFolderSyncModel::statusChanged);
        QSignalSpy finished(model.get(), &MacFolderSyncModel::syncFinished);
        model->sync();
        QVERIFY(model->isSyncing());
        const int statusChanges = statusSpy.count();
        model->sync();
        QCOMPARE(statusSpy.count(), statusChanges);
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.count(), 1);
        QVERIFY2(decoys.changes().isEmpty(), qPrintable(decoys.changes()));
    }

    void aFailedRunIsNoBackup()
    {
        MirrorFixture f;
        f.home.write("Documents/a.txt", "a");
        // A file listed as a folder: there is no folder to copy.
        f.home.write("notes.txt", "b");
        f.home.mkdir("Drive");
        const Decoys decoys(f.home, f.file("Drive"));
        SettingsStore::setValue("vxSyncSources",
                                QStringList{f.file("Documents"), f.file("notes.txt")});
        auto model = f.model();
        model->setDestination(f.file("Drive"));
        QVERIFY(runSync(*model));
        QCOMPARE(model->status(), QStringLiteral("Backed up 1 folder to the drive. notes.txt was "
                                                 "not backed up: it is not a folder."));
        QCOMPARE(model->sourceProblems().value(f.file("notes.txt")).toString(),
                 QStringLiteral("Not backed up: it is not a folder."));
        QVERIFY(!model->lastRun());
        QCOMPARE(model->lastRunText(), QStringLiteral("Never backed up yet."));
        QVERIFY2(decoys.changes().isEmpty(), qPrintable(decoys.changes()));
    }

    // A copy that fails because of its source (here a file the user can't read) says the
    // source's reason, as its row does, instead of sending the user to check the drive.
    void aCopyThatFailsBecauseOfItsSourceSaysWhy()
    {
        MirrorFixture f;
        f.home.write("Documents/a.txt", "a");
        const QString secret = f.home.write("Documents/secret.txt", "secret");
        QFile::setPermissions(secret, {});
        f.home.mkdir("Drive");
        const Decoys decoys(f.home, f.file("Drive"));
        SettingsStore::setValue("vxSyncSources", QStringList{f.file("Documents")});
        auto model = f.model();
        model->setDestination(f.file("Drive"));
        // The administrator reads every file; rsync runs without that right, as for a user.
        model->setRsyncForTesting(f.home.installScript(
            "rsync", "#!/bin/sh\n"
                     "if [ \"$(id -u)\" = 0 ]; then\n"
                     "  exec setpriv --bounding-set=-all --inh-caps=-all /usr/bin/rsync \"$@\"\n"
                     "fi\n"
                     "exec /usr/bin/rsync \"$@\"\n"));
        QVERIFY(runSync(*model));
        const QString reason =
            "rsync: [sender] send_files failed to open \"" + secret + "\": Permission denied (13)";
        const QString row = model->sourceProblems().value(f.file("Documents")).toString();
        if (row.contains("setpriv"))
            QSKIP(qPrintable("rsync can't be run without the administrator's rights: " + row));
        QCOMPARE(row, "The copy failed: " + reason);
        QCOMPARE(model->status(),
                 "Backed up 0, 1 failed. The copy of Documents failed: " + reason + ".");
        QVERIFY(!model->lastRun());
        QCOMPARE(QFile(f.file("Drive/Documents/a.txt")).size(), 1);
        QVERIFY2(decoys.changes().isEmpty(), qPrintable(decoys.changes()));
    }

    // A run stopped while rsync writes a file: what rsync had not finished is gone from the
    // drive (rsync keeps it in a folder of the run's own, removed with what it holds however
    // rsync ended), while a file named like rsync's unfinished ones that was in the copy
    // before, and a folder named like the run's own that was beside the copies, stay as they
    // were. The next start says the last run was stopped partway.
    void aStoppedRunLeavesNoUnfinishedFileAndSaysSo_data()
    {
        QTest::addColumn<QByteArray>("rsync");
        // Slowed to a crawl, so that the stop finds it writing; it tidies up on the signal.
        QTest::newRow("rsync, stopped while it writes")
            << QByteArray("#!/bin/sh\nexec /usr/bin/rsync --bwlimit=32 \"$@\"\n");
        // As rsync killed before it can tidy up: its unfinished file stays where it wrote it.
        QTest::newRow("rsync killed before it tidies up") << QByteArray(
            "#!/bin/sh\n"
            "for a in \"$@\"; do case \"$a\" in --temp-dir=*) t=\"${a#--temp-dir=}\";; "
            "esac; done\n"
            "[ -n \"$t\" ] || exit 3\n"
            "printf partial > \"$t/.big.bin.Q7xZ2a\"\n"
            "exec sleep 300\n");
    }

    void aStoppedRunLeavesNoUnfinishedFileAndSaysSo()
    {
        QFETCH(QByteArray, rsync);
        MirrorFixture f;
        f.home.write("Documents/a.txt", "a");
        const QString drive = f.home.mkdir("Drive");
        const Decoys decoys(f.home, drive);
        const QString lookAlikeFolder = f.home.write(
            "Drive/.korvane-unfinished-Ab12Cd34Ef56/.big.bin.Ab12Cd", "not this run's");
        SettingsStore::setValue("vxSyncSources", QStringList{f.file("Documents")});
        auto model = f.model();
        model->setDestination(drive);
        // A first run makes the copy, where a file named like rsync's unfinished ones is then
        // put by someone else.
        QVERIFY(runSync(*model));
        const QString copy = model->targetFolders().value(f.file("Documents")).toString();
        QVERIFY(!copy.isEmpty());
        const QString lookAlikeFile =
            f.home.write("Drive/" + copy + "/.big.bin.Ab12Cd", "an earlier file of the user's");
        f.home.write("Documents/big.bin", QByteArray(4 << 20, 'b'));
        model->setRsyncForTesting(f.home.installScript("rsync", rsync));
        QSignalSpy finished(model.get(), &MacFolderSyncModel::syncFinished);

        // The run's own folder for what rsync has not finished, once rsync wrote there.
        const auto unfinishedFolders = [&drive] {
            return QDir(drive).entryList({".korvane-unfinished-*"},
                                         QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        const auto writing = [&] {
            for (const QString &name : unfinishedFolders()) {
                if (name != ".korvane-unfinished-Ab12Cd34Ef56" &&
                    !QDir(drive + u'/' + name).entryList(QDir::Files | QDir::Hidden).isEmpty())
                    return true;
            }
            return false;
        };
        model->sync();
        QVERIFY(model->isSyncing());
        QTRY_VERIFY2_WITH_TIMEOUT(writing() || !model->isSyncing(),
                                  "rsync never wrote into the run's own folder", kTryLimitMs);
        QVERIFY2(model->isSyncing(), qPrintable(model->status()));
        model->stopSync();
        QVERIFY(finished.count() == 1 || finished.wait(kTryLimitMs));

        QVERIFY2(model->status().contains("Documents was stopped partway"),
                 qPrintable(model->status()));
        QCOMPARE(unfinishedFolders(), QStringList{".korvane-unfinished-Ab12Cd34Ef56"});
        QCOMPARE(QDir(drive + u'/' + copy).entryList(QDir::Files | QDir::Hidden),
                 QStringList({".big.bin.Ab12Cd", "a.txt"}));
        QCOMPARE(readAll(lookAlikeFile), QByteArray("an earlier file of the user's"));
        QCOMPARE(readAll(lookAlikeFolder), QByteArray("not this run's"));
        QVERIFY2(decoys.changes().isEmpty(), qPrintable(decoys.changes()));
        QVERIFY(model->lastRun());
        QVERIFY(model->stoppedAt());
        // The line the screens show under their title.
        const QRegularExpression saysStopped("^Last backup (now|\\d+ seconds? ago)\\. The last "
                                             "run was stopped partway (just now|\\d+ seconds? "
                                             "ago)\\.$");
        QVERIFY2(saysStopped.match(model->lastRunText()).hasMatch(),
                 qPrintable(model->lastRunText()));

        // The next start reads it from the settings and says it too, until a run goes to its
        // end.
        auto next = f.model();
        QCOMPARE(next->stoppedAt(), model->stoppedAt());
        QVERIFY2(saysStopped.match(next->lastRunText()).hasMatch(),
                 qPrintable(next->lastRunText()));
        next->setRsyncForTesting("/usr/bin/rsync");
        QVERIFY(runSync(*next));
        QVERIFY(!next->stoppedAt());
        QVERIFY(next->lastRun());
        QVERIFY2(!next->lastRunText().contains("stopped"), qPrintable(next->lastRunText()));
        QCOMPARE(readAll(drive + u'/' + copy + "/big.bin"), QByteArray(4 << 20, 'b'));
        QCOMPARE(readAll(lookAlikeFile), QByteArray("an earlier file of the user's"));
        QCOMPARE(unfinishedFolders(), QStringList{".korvane-unfinished-Ab12Cd34Ef56"});
        QVERIFY2(decoys.changes().isEmpty(), qPrintable(decoys.changes()));
    }

    // A run the app never saw end (the app killed outright, the computer switched off) left
    // copies that hold only part of what it was to copy: the next start says so, as it does
    // after a stop, until a run goes to its end.
    void aRunNeverSeenToEndReadsAsStoppedPartway()
    {
        MirrorFixture f;
        f.home.write("Documents/a.txt", "a");
        const QString drive = f.home.mkdir("Drive");
        const Decoys decoys(f.home, drive);
        SettingsStore::setValue("vxSyncSources", QStringList{f.file("Documents")});
        auto model = f.model();
        model->setDestination(drive);
        QVERIFY(runSync(*model));
        QVERIFY(!model->stoppedAt());
        model->setRsyncForTesting(f.home.installScript("rsync", "#!/bin/sh\nexec sleep 300\n"));
        QSignalSpy finished(model.get(), &MacFolderSyncModel::syncFinished);
        model->sync();
        QVERIFY(model->isSyncing());

        // What a start after the kill finds: the settings as the run left them.
        auto next = f.model();
        QVERIFY(next->stoppedAt());
        QVERIFY(next->lastRun());
        QVERIFY2(next->lastRunText().contains(
                     QRegularExpression("The last run was stopped partway (just now|\\d+ "
                                        "seconds? ago)\\.$")),
                 qPrintable(next->lastRunText()));
        // Said once: the start after that one reads the stop, not the run again.
        QVERIFY(f.model()->stoppedAt() == next->stoppedAt());

        model->stopSync();
        QVERIFY(finished.count() == 1 || finished.wait(kTryLimitMs));
        next->setRsyncForTesting("/usr/bin/rsync");
        QVERIFY(runSync(*next));
        QVERIFY(!next->stoppedAt());
        QVERIFY(!f.model()->stoppedAt());
        QVERIFY2(decoys.changes().isEmpty(), qPrintable(decoys.changes()));
    }

    void plugInStartsOneAutomaticRun()
    {
        MirrorFixture f;
        f.home.write("Documents/a.txt", "a");
        f.home.mkdir("media/Backup");
        const Decoys decoys(f.home, f.mediaRoot + "/Backup");
        SettingsStore::setValue("vxSyncSources", QStringList{f.file("Documents")});
        auto model = f.model();
        model->setDestination(f.mediaRoot + "/Backup/Mac");
        model->setAutoOnConnect(true);
        QSignalSpy finished(model.get(), &MacFolderSyncModel::syncFinished);

        model->driveChanged(); // another volume: the drive is still absent
        QVERIFY(!model->isSyncing());
        MountedFor mounted({f.mediaRoot + "/Backup"});
        model->driveChanged();
        QVERIFY(model->isSyncing());
        QVERIFY(finished.wait(60000));
        model->driveChanged(); // a further mount while the drive stays: no run
        QVERIFY(!model->isSyncing());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(readAll(f.mediaRoot + "/Backup/Mac/Documents/a.txt"), QByteArray("a"));
        QVERIFY2(decoys.changes().isEmpty(), qPrintable(decoys.changes()));
    }

    void snapshotNamesAreDatedEntriesNewestFirst()
    {
        QCOMPARE(
            snapshotNames({"2026-01-02_1200", "latest", ".DS_Store", "notes", "2026-03-01_0900",
                           QStringLiteral("\u0663-arabic"), ""}),
            (QStringList{QStringLiteral("\u0663-arabic"), "2026-03-01_0900", "2026-01-02_1200"}));
    }

    void snapshotPaneReadsOnlyAMountedDrive()
    {
        TempHome home;
        const QString root = home.mkdir("Storage");
        SettingsStore::setValue("vxArchiveDrive", root);
        home.mkdir("Storage/Backups/GitHub/2026-01-02_1200");
        home.mkdir("Storage/Backups/GitHub/2026-03-01_0900");
        home.mkdir("Storage/Backups/GitHub/notes");
        home.write("Storage/Backups/GitHub/.DS_Store", "x");
        QVERIFY(QFile::link("2026-03-01_0900", root + "/Backups/GitHub/latest"));

        BackupModel pane;
        QCOMPARE(BackupModel::archiveRoot(), root);
        // A folder where the drive would be mounted is not the drive: nothing listed.
        QVERIFY(refreshed(pane));
        QTRY_VERIFY(!pane.isMounted());
        QVERIFY(!pane.volumeFree());
        QVERIFY(!pane.latestSnapshot());
        QVERIFY(pane.snapshots().isEmpty());

        {
            MountedFor mounted({root});
            QSignalSpy mountedSpy(&pane, &BackupModel::isMountedChanged);
            QVERIFY(refreshed(pane));
            QTRY_VERIFY(pane.isMounted());
            QVERIFY(pane.volumeFree() && *pane.volumeFree() > 0);
            QCOMPARE(pane.latestSnapshot(), std::optional<QString>("2026-03-01_0900"));
            QCOMPARE(pane.snapshots(), (QStringList{"2026-03-01_0900", "2026-01-02_1200"}));
            // The same values again notify nobody.
            QSignalSpy snapshotsSpy(&pane, &BackupModel::snapshotsChanged);
            QVERIFY(refreshed(pane));
            QCoreApplication::processEvents();
            QCOMPARE(mountedSpy.count(), 1);
            QCOMPARE(snapshotsSpy.count(), 0);

            // An absolute link target is kept as it is; no snapshot folder lists nothing.
            QFile::remove(root + "/Backups/GitHub/latest");
            QVERIFY(QFile::link("/elsewhere/2026", root + "/Backups/GitHub/latest"));
            QVERIFY(refreshed(pane));
            QTRY_COMPARE(pane.latestSnapshot(), std::optional<QString>("/elsewhere/2026"));
            QVERIFY(QDir(root + "/Backups").removeRecursively());
            QVERIFY(refreshed(pane));
            QTRY_VERIFY(pane.snapshots().isEmpty());
            QVERIFY(pane.isMounted());
            QVERIFY(!pane.latestSnapshot());
        }
        // Unplugged: everything earlier is cleared.
        QVERIFY(refreshed(pane));
        QTRY_VERIFY(!pane.isMounted());
        QVERIFY(!pane.volumeFree());
    }

    void snapshotPaneRefreshesAfterAFailedStart()
    {
        TempHome home;
        SettingsStore::setValue("vxArchiveDrive", home.mkdir("Storage"));
        MountedFor mounted({home.file("Storage")});
        BackupModel pane;
        QSignalSpy finished(&pane, &TaskPane::finished);
        pane.run(false);
        QVERIFY(finished.wait(kTryLimitMs));
        QVERIFY(pane.lastExit() && *pane.lastExit() != 0);
        QVERIFY(pane.isMounted());
    }
};

QTEST_GUILESS_MAIN(TestBackupModels)
#include "tst_BackupModels.moc"
