#include "AdminCommand.h"
#include "Files.h"
#include "Outcome.h"
#include "SaidRecord.h"
#include "ScanItemListModel.h"
#include "ScanListModel.h"
#include "Shell.h"
#include "SourceScan.h"
#include "TempHome.h"
#include "TreeSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent>
#include <QtTest>

#include <ctime>

namespace {

ScanItem row(const QString &id, qint64 bytes, ScanItem::Action action = ScanItem::Action::Trash,
             ScanItem::Risk risk = ScanItem::Risk::Safe, const QString &group = "G")
{
    ScanItem item;
    item.id = id;
    item.title = id;
    item.subtitle = "sub " + id;
    item.bytes = bytes;
    item.group = group;
    item.action = action;
    item.risk = risk;
    return item;
}

ScanListModel::Scanner fixedScanner(QList<ScanItem> rows, ScanOptionsMap *seen = nullptr)
{
    return [rows, seen](const ScanOptionsMap &options) -> QFuture<QList<ScanItem>> {
        if (seen)
            *seen = options;
        return QtFuture::makeReadyFuture(QList<ScanItem>(rows));
    };
}

bool finished(QFuture<void> future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

QSet<QString> ids(std::initializer_list<const char *> list)
{
    QSet<QString> set;
    for (const char *id : list)
        set.insert(QString::fromUtf8(id));
    return set;
}

} // namespace

class TestScanListModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setAdminBackendForTesting({}); }

    void cleanHandlesEachActionAndKeepsFailures()
    {
        TempHome home;
        const QString keep = home.write("Library/Caches/keep.bin", "1234");
        const QString gone = home.write("Library/Caches/gone.bin", "5678");
        const QString both = home.write("Library/Caches/then-trash", "x");
        const QString missing = home.file("Library/Caches/missing");
        QStringList adminCommands;
        setAdminBackendForTesting([&adminCommands](const QString &command) {
            adminCommands << command;
            return ShellResult{1, QString::fromLatin1(kAdminCancelledText)};
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });

        ScanItem trashed = row(gone, 2000);
        trashed.path = gone;
        ScanItem failingCommand = row("cmd-fails", 1000, ScanItem::Action::Command);
        failingCommand.command = "printf 'a\\nb\\n\\nc\\nd\\n\\ne\\nf\\n'; exit 1";
        ScanItem admin = row("admin", 500, ScanItem::Action::Admin, ScanItem::Risk::Caution);
        admin.command = "find /Library/Logs -mindepth 1 -delete";
        ScanItem commandThenTrash = row(both, 300, ScanItem::Action::CommandThenTrash);
        commandThenTrash.command = "exit 3";
        commandThenTrash.path = both;
        ScanItem pathless = row("pathless", 40);
        ScanItem vanished = row(missing, 7);
        vanished.path = missing;
        ScanItem okCommand = row("cmd-ok", 5, ScanItem::Action::Command);
        okCommand.command = "true";
        ScanItem silentCommand = row("cmd-silent", 6, ScanItem::Action::Command);
        silentCommand.command = "exit 2";
        ScanItem info = row("info", 9, ScanItem::Action::None);
        ScanItem untouched = row(keep, 11);
        untouched.path = keep;

        ScanListModel list(Module::System, "blurb", {}, {});
        list.setItems({trashed, failingCommand, admin, commandThenTrash, pathless, vanished,
                       okCommand, silentCommand, info, untouched});
        // Callers may set the selection directly; an id matching no row is ignored.
        list.setSelected(QSet<QString>{gone, "cmd-fails", "admin", both, "pathless", missing,
                                       "cmd-ok", "cmd-silent", "info", "no-such-row"});

        QFuture<void> cleaning = list.clean();
        QVERIFY(list.isBusy());
        QVERIFY(finished(cleaning));
        QTRY_VERIFY(!list.isBusy());

        const QStringList expectedLog = {
            "trashed " + gone,
            "$ " + failingCommand.command,
            "c",
            "d",
            "e",
            "f",
            "# " + admin.command,
            QString::fromLatin1(kAdminCancelledText),
            "$ exit 3",
            "failed " + missing + ": ",
            "$ true",
            "$ exit 2",
        };
        QCOMPARE(list.log().size(), expectedLog.size());
        for (int i = 0; i < expectedLog.size(); ++i) {
            if (expectedLog.at(i).endsWith(": "))
                QVERIFY2(list.log().at(i).startsWith(expectedLog.at(i)),
                         qPrintable(list.log().at(i)));
            else
                QCOMPARE(list.log().at(i), expectedLog.at(i));
        }
        QVERIFY(list.log().at(9).size() > expectedLog.at(9).size());
        QCOMPARE(adminCommands, QStringList{admin.command});

        QStringList left;
        for (const ScanItem &item : list.items())
            left << item.id;
        QCOMPARE(left, (QStringList{"cmd-fails", "admin", missing, "cmd-silent", "info", keep}));
        QCOMPARE(list.selected(), QSet<QString>{"no-such-row"});
        const qint64 reclaimed = 2000 + 300 + 40 + 5;
        QCOMPARE(list.reclaimedTotal(), reclaimed);
        QCOMPARE(list.status(), "Reclaimed " + formatBytes(reclaimed) + " · 5 failed (see log)");

        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(!QFileInfo::exists(both));
        QVERIFY(QFileInfo::exists(keep));
        QVERIFY(QFileInfo::exists(QDir(trashFolder()).filePath("gone.bin")));

        // A second clean adds to the total; a scan in between empties the log only.
        list.selectNone();
        list.toggle(untouched, true);
        QVERIFY(finished(list.clean()));
        QCOMPARE(list.reclaimedTotal(), reclaimed + 11);
        QCOMPARE(list.log().last(), "trashed " + keep);
        QCOMPARE(list.status(), "Reclaimed " + formatBytes(11));
    }

    void cleanWithNothingTickedChangesNothing_data()
    {
        QTest::addColumn<QSet<QString>>("selected");
        QTest::newRow("empty") << QSet<QString>();
        QTest::newRow("only unknown ids") << ids({"ghost"});
    }

    void cleanWithNothingTickedChangesNothing()
    {
        QFETCH(QSet<QString>, selected);
        ScanListModel list(Module::System, "b", {}, fixedScanner({row("a", 10)}));
        QVERIFY(finished(list.scan()));
        list.setSelected(selected);
        const QString status = list.status();
        QSignalSpy busy(&list, &ScanListModel::isBusyChanged);
        QSignalSpy statusSpy(&list, &ScanListModel::statusChanged);
        QSignalSpy logSpy(&list, &ScanListModel::logChanged);
        QVERIFY(finished(list.clean()));
        QCOMPARE(busy.count(), 0);
        QCOMPARE(statusSpy.count(), 0);
        QCOMPARE(logSpy.count(), 0);
        QCOMPARE(list.status(), status);
        QCOMPARE(list.reclaimedTotal(), 0);
        QCOMPARE(list.selected(), selected);
    }

    void failedRowsAloneReportZeroReclaimed()
    {
        ScanListModel list(Module::System, "b", {}, {});
        ScanItem admin = row("admin", 500, ScanItem::Action::Admin);
        admin.command = "true";
        setAdminBackendForTesting([](const QString &) { return ShellResult{1, QString()}; });
        list.setItems({admin});
        list.toggle(admin, true);
        QVERIFY(finished(list.clean()));
        // A failed administrator run with no output still leaves its (empty) line.
        QCOMPARE(list.log(), (QStringList{"# true", QString()}));
        QCOMPARE(list.status(), "Reclaimed " + formatBytes(0) + " · 1 failed (see log)");
        QCOMPARE(list.itemCount(), 1);
        QVERIFY(list.selected().isEmpty());
    }

    void scanReplacesRowsAndTicksSafePicks()
    {
        ScanOptionsMap seen{{"stale", true}};
        const QList<ScanItem> rows = {
            row("safe", 100),
            row("caution", 50, ScanItem::Action::Trash, ScanItem::Risk::Caution),
            row("info", 70, ScanItem::Action::None, ScanItem::Risk::Safe),
        };
        ScanListModel list(Module::System, "b", {}, [rows, &seen](const ScanOptionsMap &options) {
            seen = options;
            return QtConcurrent::run([rows] { return rows; });
        });
        list.setItems({row("old", 1)});
        list.setSelected(ids({"old", "caution"}));
        const BusyRecord busy(list);
        const StatusRecord status(list);
        QFuture<void> scanning = list.scan();
        QVERIFY(finished(scanning));
        QTRY_VERIFY(!list.isBusy());
        QCOMPARE(busy.values(), (QList<bool>{true, false}));
        QCOMPARE(status.values().value(0), QStringLiteral("Scanning…"));
        QVERIFY(seen.isEmpty());
        QCOMPARE(list.items(), rows);
        QCOMPARE(list.selected(), ids({"safe"}));
        QVERIFY(list.hasScanned());
        QCOMPARE(list.status(), "3 items · " + formatBytes(220));
        QCOMPARE(list.tickableCount(), 2);
    }

    void scanHandsTheSwitchesToTheScanner()
    {
        ScanOptionsMap seen;
        ScanListModel list(Module::System, "b",
                           {{"global", "Include global caches", true},
                            {"keepEnvs", "Keep node_modules & venvs", false}},
                           fixedScanner({}, &seen));
        QSignalSpy options(&list, &ScanListModel::optionsChanged);
        list.setOptionOn("keepEnvs", false);
        QCOMPARE(options.count(), 0);
        list.setOptionOn("keepEnvs", true);
        QCOMPARE(options.count(), 1);
        QVERIFY(finished(list.scan()));
        QCOMPARE(seen, (ScanOptionsMap{{"global", true}, {"keepEnvs", true}}));
        QCOMPARE(list.status(), "0 items · " + formatBytes(0));
        QVERIFY(list.items().isEmpty());
        QVERIFY(list.selected().isEmpty());
        QVERIFY(list.hasScanned());
    }

    void scanEmptiesTheLogButKeepsTheTotal()
    {
        TempHome home;
        ScanItem command = row("c", 8, ScanItem::Action::Command);
        command.command = "true";
        ScanListModel list(Module::System, "b", {}, fixedScanner({command}));
        QVERIFY(finished(list.scan()));
        QVERIFY(finished(list.clean()));
        QCOMPARE(list.reclaimedTotal(), 8);
        QCOMPARE(list.log().size(), 1);
        QVERIFY(finished(list.scan()));
        QVERIFY(list.log().isEmpty());
        QCOMPARE(list.reclaimedTotal(), 8);
        QCOMPARE(list.itemCount(), 1);
    }

    // "Empty the Trash" and its kind delete for good: only the user's own tick takes them,
    // and the confirmation names them.
    void permanentRowsAreTickedOnlyByHand()
    {
        const ScanItem cache = row("cache", 100);
        ScanItem emptyTrash = row("empty-trash", 50, ScanItem::Action::Command);
        emptyTrash.command = "true";
        emptyTrash.permanent = true;
        ScanListModel list(Module::System, "b", {}, fixedScanner({cache, emptyTrash}));
        QVERIFY(finished(list.scan()));
        QCOMPARE(list.selected(), ids({"cache"}));
        list.selectAll();
        QCOMPARE(list.selected(), ids({"cache"}));
        list.selectNone();
        list.selectGroup("G", true);
        QCOMPARE(list.selected(), ids({"cache"}));
        QVERIFY(list.selectedPermanentTitles().isEmpty());
        list.toggle(emptyTrash, true);
        QCOMPARE(list.selected(), ids({"cache", "empty-trash"}));
        QCOMPARE(list.selectedPermanentTitles(), QStringList{"empty-trash"});
    }

    // A folder and a folder inside it, both ticked, in either order: both count as cleaned,
    // their bytes once, and a path met twice by a scanner is one row.
    void nestedRowsCleanOnce_data()
    {
        QTest::addColumn<bool>("outerFirst");
        QTest::newRow("outer folder first") << true;
        QTest::newRow("inner folder first") << false;
    }
    void nestedRowsCleanOnce()
    {
        QFETCH(bool, outerFirst);
        TempHome home;
        home.write("Library/Logs/app.log", "x");
        home.write("Library/Logs/DiagnosticReports/crash.ips", "y");
        ScanItem outer = row("outer", 1000);
        outer.path = home.file("Library/Logs");
        ScanItem inner = row("inner", 300);
        inner.path = home.file("Library/Logs/DiagnosticReports");
        ScanItem again = row("again", 300);
        again.path = home.file("Library/Logs/DiagnosticReports/");
        const QList<ScanItem> rows = outerFirst ? QList<ScanItem>{outer, inner, again}
                                                : QList<ScanItem>{inner, again, outer};
        ScanListModel list(Module::System, "b", {}, fixedScanner(rows));
        QVERIFY(finished(list.scan()));
        QCOMPARE(list.items().size(), 2);

        QVERIFY(finished(list.clean()));
        QTRY_VERIFY(!list.isBusy());
        QVERIFY(list.items().isEmpty());
        QCOMPARE(list.reclaimedTotal(), 1000);
        QVERIFY2(!list.status().contains("failed"), qPrintable(list.status()));
        QVERIFY(!QFileInfo::exists(home.file("Library/Logs")));
    }

    // A row acts on what it listed, whichever way its list acts on it: when another item stands
    // at its path by the time Remove runs (the listed one renamed away and another put in its
    // place), the row is left alone and says why, and neither the one listed nor the one now
    // there loses a byte.
    void aRowActsOnlyOnWhatItListed_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("path"); // below the home
        QTest::addColumn<QString>("command");
        QTest::newRow("a cache folder to the Trash")
            << int(Module::System) << int(ScanItem::Action::Trash) << "Library/Caches/big"
            << QString();
        QTest::newRow("a large file the user picked, to the Trash")
            << int(Module::LargeFiles) << int(ScanItem::Action::Trash) << "Movies/big.mov"
            << QString();
        QTest::newRow("a command, then the Trash")
            << int(Module::DevTools) << int(ScanItem::Action::CommandThenTrash)
            << "Library/Developer/Sim"
            << "rm -rf -- %1";
        QTest::newRow("a command that clears the folder")
            << int(Module::System) << int(ScanItem::Action::Command) << "Library/Logs"
            << "find %1 -mindepth 1 -delete";
        QTest::newRow("the Trash emptied for good")
            << int(Module::System) << int(ScanItem::Action::Command) << ".local/share/Trash/files"
            << QString();
    }
    void aRowActsOnlyOnWhatItListed()
    {
        QFETCH(int, module);
        QFETCH(int, action);
        QFETCH(QString, path);
        QFETCH(QString, command);
        TempHome home;
        const QString listed = home.file(path);
        const QString holder = QFileInfo(listed).path();
        const bool file = path.endsWith(".mov");
        if (file) {
            home.write(path, "the listed film");
        } else {
            home.write(path + "/a.txt", "listed");
            home.write(path + "/sub/b.txt", "listed too");
        }
        home.write(QFileInfo(path).path() + "/beside it/keep.txt", "beside");
        const bool trash = path.startsWith(".local/share/Trash");
        ScanItem item = row(trash ? "empty-trash" : listed, 4000, ScanItem::Action(action),
                            ScanItem::Risk::Caution);
        item.path = listed;
        item.permanent = trash;
        if (!command.isEmpty())
            item.command = command.arg(shellQuoted(listed));
        ScanListModel list(Module(module), "b", {}, fixedScanner({item}));
        QVERIFY(Outcome::waitFor([future = list.scan()] { return future.isFinished(); }));
        QCOMPARE(list.items().size(), 1);
        list.toggle(list.items().first(), true);

        // Between the scan and Remove: the listed item goes aside, another takes its place.
        QVERIFY(QDir().rename(listed, listed + ".listed"));
        if (file) {
            home.write(path, "another film");
        } else {
            home.write(path + "/other.txt", "another's");
        }
        const QMap<QString, QString> before = treeState(holder);
        QVERIFY(Outcome::waitFor([future = list.clean()] { return future.isFinished(); }));
        QCOMPARE(list.status(),
                 "Reclaimed 0 bytes · 1 left alone: “~/" + path +
                     "” is not the one listed: another stands there now; scan again");
        QCOMPARE(list.reclaimedTotal(), 0);
        QCOMPARE(list.items().size(), 1);
        const QStringList changed = treeDifferences(before, treeState(holder));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // A row whose item was renamed away or deleted between the scan and Remove is left alone
    // and says so, rather than failing with the system's "No such file or directory"; what
    // was put under another name and a decoy beside it stay as they were.
    void aRowWhoseItemWentSinceTheScanSaysSo_data()
    {
        QTest::addColumn<QString>("path"); // below the home
        QTest::addColumn<bool>("renamed"); // else deleted
        QTest::newRow("a cache folder, renamed away") << "Library/Caches/big" << true;
        QTest::newRow("a cache folder, deleted") << "Library/Caches/big" << false;
        QTest::newRow("a file, renamed away") << "Library/Caches/one.bin" << true;
        QTest::newRow("its folder, renamed away") << "Library/Caches/sub/one.bin" << true;
    }
    void aRowWhoseItemWentSinceTheScanSaysSo()
    {
        QFETCH(QString, path);
        QFETCH(bool, renamed);
        TempHome home;
        const QString listed = home.file(path);
        if (path.endsWith(".bin"))
            home.write(path, "listed");
        else
            home.write(path + "/a.txt", "listed");
        home.write("Library/Caches/decoy/keep.txt", "a decoy");
        ScanItem item = row(listed, 4000);
        item.path = listed;
        ScanListModel list(Module::System, "b", {}, fixedScanner({item}));
        QVERIFY(Outcome::waitFor([future = list.scan()] { return future.isFinished(); }));
        list.toggle(list.items().first(), true);
        const QString moved = path.contains("/sub/") ? home.file("Library/Caches/sub") : listed;
        if (renamed)
            QVERIFY(QDir().rename(moved, moved + ".elsewhere"));
        else
            QVERIFY(QDir(moved).removeRecursively());
        const QMap<QString, QString> before = treeState(home.file("Library/Caches"));
        QVERIFY(Outcome::waitFor([future = list.clean()] { return future.isFinished(); }));
        QCOMPARE(list.status(), "Reclaimed 0 bytes · 1 left alone: “~/" + path +
                                    "” was moved or deleted since the scan; scan again");
        const QStringList changed = treeDifferences(before, treeState(home.file("Library/Caches")));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // The rule over every place: what a list listed is found again only by what it was. No
    // code finds a drive's Trash again by its path to act on it (the listing alone opens it by
    // path; emptying and putting back go through the drive rule with the identity listed), and
    // every move to the Trash any screen makes (a cleaning list's row, a picture, a report, a
    // recording, a phone backup, an app, a file viewer's row, a folder's reports) carries the
    // identity its list noted: a move by path alone would trash whatever stands there by then.
    void whatWasListedIsFoundAgainOnlyByWhatItWas()
    {
        const QStringList byPath = linesNotExcepted(
            sourceLinesMatching(
                {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                QRegularExpression(QStringLiteral(
                    "\\b(DriveTrashes::open|TrashListing::openTrash|openTrash)\\s*\\(|"
                    "DriveTrashes::holding"))),
            {{QStringLiteral("services/files/DriveTrashes.cpp"), QStringLiteral("open(")},
             {QStringLiteral("recovery/TrashListing.h"), QStringLiteral("openTrash(")},
             {QStringLiteral("recovery/TrashListing.cpp"), QStringLiteral("openTrash(")},
             // The listing itself, which notes the drive it found.
             {QStringLiteral("recovery/TrashListing.cpp"),
              QStringLiteral("open(driveTop, drive)")}});
        QVERIFY2(byPath.isEmpty(), qPrintable(byPath.join(u'\n')));
        // A move by path that names no listed identity, or a listed move handed none.
        const QRegularExpression unlisted(QStringLiteral(
            "\\b(moveBytesToTrash(Telling|Now)?|moveToTrash)\\s*\\((?!.*\\blisted\\b)|"
            "\\bmoveListedToTrash(Now)?\\s*\\([^;]*,\\s*(std::nullopt|\\{\\s*\\})\\s*[,)]"));
        // The files family defines the moves; every other place uses them.
        const QStringList fromLists = sourceLinesMatching(
            {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, unlisted,
            {QStringLiteral("services/files/Files.cpp"), QStringLiteral("services/files/Files.h")});
        QVERIFY2(fromLists.isEmpty(), qPrintable(fromLists.join(u'\n')));
        // The check itself finds the forms it is held against, and passes the listed ones.
        for (const char *byPathAlone :
             {"moveBytesToTrashTelling(row.pathBytes(), place)",
              "Continuation::after(moveBytesToTrash(QFile::encodeName(backup.folder)))",
              "? moveToTrash(entry.path)", "moveListedToTrash(path, std::nullopt)",
              "moveListedToTrash(path, {}, TrashPlace::ChosenItem)"})
            QVERIFY2(unlisted.match(QLatin1String(byPathAlone)).hasMatch(), byPathAlone);
        for (const char *listed :
             {"moveBytesToTrashTelling(row.pathBytes(), place, row.listed)",
              "moveListedToTrash(item.pathBytes(), item.listed, TrashPlace::ChosenItem)",
              "moveListedToTrash(files.at(i), listed.at(i))"})
            QVERIFY2(!unlisted.match(QLatin1String(listed)).hasMatch(), listed);
    }

    void selectionRules()
    {
        const ScanItem safe = row("safe", 100);
        const ScanItem caution =
            row("caution", 50, ScanItem::Action::Command, ScanItem::Risk::Caution, "Other");
        const ScanItem info = row("info", 70, ScanItem::Action::None);
        ScanItem twin = row("safe", 5);
        twin.title = "twin";
        ScanListModel list(Module::System, "b", {}, {});
        list.setItems({safe, caution, info, twin});

        list.toggle(info, true);
        QVERIFY(list.selected().isEmpty());
        list.toggle(caution, true);
        QCOMPARE(list.selected(), ids({"caution"}));
        list.selectSafe();
        QCOMPARE(list.selected(), ids({"safe"}));
        // Rows sharing an id are ticked together.
        QCOMPARE(list.selectedBytes(), 105);
        list.toggle(twin, false);
        QVERIFY(list.selected().isEmpty());

        // The filter hides "caution"; select all still ticks it and the totals count it.
        list.setSearch("safe");
        list.selectAll();
        QCOMPARE(list.selected(), ids({"safe", "caution"}));
        QCOMPARE(list.selectedBytes(), 155);
        QCOMPARE(list.tickableCount(), 3);
        QCOMPARE(list.hiddenTickedCount(), 1);
        QCOMPARE(list.tickedItems().size(), 3);

        // A group's buttons only touch its visible tickable rows.
        list.setSearch(QString());
        list.selectNone();
        list.selectGroup("G", true);
        QCOMPARE(list.selected(), ids({"safe"}));
        list.selectGroup("Other", true);
        QCOMPARE(list.selected(), ids({"safe", "caution"}));
        list.selectGroup("G", false);
        QCOMPARE(list.selected(), ids({"caution"}));

        QSignalSpy changed(&list, &ScanListModel::selectedChanged);
        list.setSelectedList({"caution"});
        list.setSearch(QString());
        list.setActionVerb("Remove");
        QCOMPARE(changed.count(), 0);
    }

    void filterAndGroups_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("firstGroupTitles");
        QTest::addColumn<qint64>("firstGroupBytes");

        QTest::newRow("no filter")
            << QString() << QStringList{"Caches", "Logs", "Trash"}
            << QStringList{"Big cache", "Mid Cache", "Small cache"} << qint64(1110);
        QTest::newRow("spaces, capitals")
            << "  CACHE\t" << QStringList{"Caches", "Logs"}
            << QStringList{"Big cache", "Mid Cache", "Small cache"} << qint64(1110);
        QTest::newRow("subtitle match")
            << "needle" << QStringList{"Logs"} << QStringList{"Crash reports"} << qint64(20);
        QTest::newRow("path match")
            << "/var/EXTRA" << QStringList{"Caches"} << QStringList{"Small cache"} << qint64(10);
        QTest::newRow("group and id are not searched")
            << "trash" << QStringList{} << QStringList{} << qint64(0);
        QTest::newRow("line break is not trimmed") << "cache\n"
                                                   << QStringList{} << QStringList{} << qint64(0);
    }

    void filterAndGroups()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, firstGroupTitles);
        QFETCH(qint64, firstGroupBytes);

        ScanItem small = row("a", 10, ScanItem::Action::Trash, ScanItem::Risk::Safe, "Caches");
        small.title = "Small cache";
        small.path = "/var/extra/small";
        ScanItem logs = row("b", 20, ScanItem::Action::Trash, ScanItem::Risk::Safe, "Logs");
        logs.title = "Crash reports";
        logs.subtitle = "~/Library/Logs  ·  NEEDLE and cache";
        ScanItem big = row("c", 1000, ScanItem::Action::Trash, ScanItem::Risk::Safe, "Caches");
        big.title = "Big cache";
        ScanItem mid = row("d", 100, ScanItem::Action::Trash, ScanItem::Risk::Safe, "Caches");
        mid.title = "Mid Cache";
        ScanItem equal =
            row("trash-id", 10, ScanItem::Action::Command, ScanItem::Risk::Caution, "Trash");
        equal.title = "Empty it";
        equal.subtitle = "permanent";
        ScanListModel list(Module::System, "b", {}, {});
        list.setItems({small, logs, big, mid, equal});
        list.setSearch(search);

        QCOMPARE(list.groups(), groups);
        if (groups.isEmpty()) {
            QVERIFY(list.visibleItems().isEmpty());
            return;
        }
        QStringList titles;
        for (const ScanItem &item : list.itemsInGroup(groups.first()))
            titles << item.title;
        QCOMPARE(titles, firstGroupTitles);
        QCOMPARE(list.bytesInGroup(groups.first()), firstGroupBytes);
        // Totals ignore the filter.
        QCOMPARE(list.totalBytes(), 1140);
        QCOMPARE(list.tickableCount(), 5);
    }

    void sortWithinGroupIsStable()
    {
        ScanListModel list(Module::System, "b", {}, {});
        list.setItems({row("first", 5), row("big", 9), row("second", 5)});
        QStringList order;
        for (const ScanItem &item : list.itemsInGroup("G"))
            order << item.id;
        QCOMPARE(order, (QStringList{"big", "first", "second"}));
    }

    void groupModelsFollowRowsAndTicks()
    {
        ScanListModel list(Module::System, "b", {}, {});
        list.setItems({row("a", 5), row("b", 9),
                       row("c", 3, ScanItem::Action::Trash, ScanItem::Risk::Safe, "H")});
        ScanItemListModel *group = list.groupRows("G");
        QCOMPARE(group->count(), 2);
        QCOMPARE(group->bytes(), 14);
        QCOMPARE(group->data(group->index(0), int(ScanItemListModel::Role::Id)).toString(), "b");

        QSignalSpy reset(group, &QAbstractItemModel::modelReset);
        QSignalSpy ticks(group, &QAbstractItemModel::dataChanged);
        list.toggle(row("a", 5), true);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(ticks.count(), 1);
        QCOMPARE(ticks.at(0).at(0).value<QModelIndex>().row(), 1);
        QVERIFY(group->data(group->index(1), int(ScanItemListModel::Role::Ticked)).toBool());
        list.toggle(row("c", 3), true);
        QCOMPARE(ticks.count(), 1);

        // A change elsewhere in the list does not reset this group.
        QSignalSpy groups(&list, &ScanListModel::groupsChanged);
        list.setItems({row("a", 5), row("b", 9)});
        QTRY_COMPARE(groups.count(), 1);
        QCOMPARE(reset.count(), 0);
        // Cleaned rows leave one by one instead of resetting the group.
        QSignalSpy removed(group, &QAbstractItemModel::rowsRemoved);
        list.setItems({row("b", 9)});
        QTRY_COMPARE(removed.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(group->count(), 1);
        QCOMPARE(group->bytes(), 9);
        QCOMPARE(group->data(group->index(0), int(ScanItemListModel::Role::Id)).toString(), "b");

        list.setItems({row("a", 5), row("b", 9)});
        list.setSearch("a");
        QTRY_COMPARE(group->data(group->index(0), int(ScanItemListModel::Role::Id)).toString(),
                     QStringLiteral("a"));
        QCOMPARE(group->count(), 1);
    }

    // A large-files or duplicates list can hold tens of thousands of ticked rows; cleaning
    // them must not cost a pass over the whole list per row.
    void cleaningAHugeListStaysLinear()
    {
        QList<ScanItem> rows;
        QSet<QString> all;
        for (int i = 0; i < 20000; ++i) {
            // No path: the Trash step has nothing to move, so only the list's own work counts.
            rows.append(row(QStringLiteral("r%1").arg(i), 1, ScanItem::Action::Trash,
                            ScanItem::Risk::Safe, QStringLiteral("G%1").arg(i % 5)));
            all.insert(rows.last().id);
        }
        ScanListModel list(Module::System, "b", {}, fixedScanner(rows));
        QVERIFY(finished(list.scan()));
        list.setSelected(all);
        QElapsedTimer timer;
        timer.start();
        // Processor time decides: on a loaded machine the wall clock says more about the other
        // processes than about the list.
        const std::clock_t cpuStart = std::clock();
        // A plain event loop, as the app runs: QTest's waits sleep between batches of events.
        QFutureWatcher<void> watcher;
        QEventLoop loop;
        connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        watcher.setFuture(list.clean());
        loop.exec();
        QVERIFY(watcher.isFinished());
        qInfo("cleaned 20000 rows in %lld ms", timer.elapsed());
        QVERIFY(list.items().isEmpty());
        QVERIFY(list.selected().isEmpty());
        QCOMPARE(list.reclaimedTotal(), 20000);
        QVERIFY2(double(std::clock() - cpuStart) / CLOCKS_PER_SEC < 15.0,
                 "cleaning is not linear in the rows");
    }
};

QTEST_MAIN(TestScanListModel)
#include "tst_ScanListModel.moc"
