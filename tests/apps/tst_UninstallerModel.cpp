#include "Awaited.h"
#include "Files.h"
#include "LeftoversSearch.h"
#include "LookAlikeRows.h"
#include "NativePath.h"
#include "Plist.h"
#include "TempHome.h"
#include "TreeSnapshot.h"
#include "UninstallerModel.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// An app as a listing of the application folders reads it: with what stands at its path.
InstalledApp app(const QString &path, const QString &name, const QString &id = {})
{
    InstalledApp a;
    a.url = QUrl::fromLocalFile(path);
    a.listed = ListedItem::ofPath(QFile::encodeName(path));
    a.name = name;
    if (!id.isEmpty())
        a.bundleID = id;
    return a;
}

ScanItem row(const QString &id, qint64 bytes, const QString &group,
             ScanItem::Risk risk = ScanItem::Risk::Safe, bool withPath = true)
{
    ScanItem item;
    item.id = id;
    item.title = id;
    item.subtitle = "sub";
    if (withPath)
        item.path = "/x/" + id;
    item.bytes = bytes;
    item.group = group;
    item.action = withPath ? ScanItem::Action::Trash : ScanItem::Action::Command;
    item.command = withPath ? QString() : QStringLiteral("true");
    item.risk = risk;
    return item;
}

QStringList names(const QList<InstalledApp> &apps)
{
    QStringList list;
    for (const InstalledApp &a : apps)
        list << a.name;
    return list;
}

bool waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 20000);
}

} // namespace

class TestUninstallerModel : public QObject
{
    Q_OBJECT

private slots:
    void startsEmpty()
    {
        UninstallerModel model;
        QVERIFY(model.apps().isEmpty());
        QVERIFY(!model.selectedAppID());
        QVERIFY(model.traces());
        QCOMPARE(model.traces()->actionVerb(), QString("Remove"));
        QVERIFY(!model.appBytes());
        QVERIFY(!model.isBusy());
        QVERIFY(model.status().isEmpty());
        QVERIFY(model.includeApp());
        QVERIFY(model.markdownReport().isEmpty());
        QCOMPARE(model.reportFileName(), QString("app-files.md"));
    }

    void loadCountsApps_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("status");
        QTest::newRow("three") << 3 << "3 applications";
        QTest::newRow("one") << 1 << "1 application";
    }

    void loadCountsApps()
    {
        QFETCH(int, count);
        QFETCH(QString, status);
        UninstallerModel model;
        QList<InstalledApp> found;
        for (int i = 0; i < count; ++i)
            found << app(QString("/Applications/A%1.app").arg(i), QString("A%1").arg(i));
        model.setSources([found] { return found; }, {});
        QVERIFY(waitFor(model.inspectBundles({QUrl::fromLocalFile("/elsewhere/Dropped.app")})));
        QVERIFY(waitFor(model.load()));
        QCOMPARE(model.status(), status);
        QCOMPARE(model.apps(), found);
        QVERIFY(!model.isBusy());
        // The selection stays, even when it no longer names a listed app.
        QCOMPARE(model.selectedAppIDText(), QString("/elsewhere/Dropped.app"));
        QVERIFY(!model.selectedApp());
    }

    void filtersAndSorts_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty") << "" << QStringList{"alpha", "Bravo", "Zulu"};
        QTest::newRow("spaces only") << "  \t " << QStringList{"alpha", "Bravo", "Zulu"};
        QTest::newRow("upper case between spaces") << "  BRA " << QStringList{"Bravo"};
        QTest::newRow("part of an id") << "example.zu" << QStringList{"Zulu"};
        QTest::newRow("nothing") << "qqq" << QStringList{};
    }

    void filtersAndSorts()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        UninstallerModel model;
        const QList<InstalledApp> found = {app("/A/Zulu.app", "Zulu", "com.example.zulu"),
                                           app("/A/alpha.app", "alpha"),
                                           app("/A/Bravo.app", "Bravo", "org.bravo")};
        model.setSources([found] { return found; }, {});
        QVERIFY(waitFor(model.load()));
        model.setSearch(search);
        QCOMPARE(names(model.filteredApps()), shown);
    }

    void inspectAddsOnceAndSelects()
    {
        TempHome home;
        UninstallerModel model;
        const QList<InstalledApp> found = {app(home.file("Apps/Tool.app"), "Old name", "x.y.tool")};
        model.setSources([found] { return found; }, {});
        QVERIFY(waitFor(model.load()));
        home.write("Apps/Tool.app/Contents/Info.plist",
                   Plist::toXml(QVariantMap{{"CFBundleDisplayName", "New name"}}));
        QSignalSpy appsChanged(&model, &UninstallerModel::appsChanged);
        QVERIFY(waitFor(model.inspectBundles({QUrl::fromLocalFile(home.file("Apps/Tool.app"))})));
        QCOMPARE(appsChanged.count(), 0);
        QCOMPARE(model.apps().first().name, QString("Old name"));
        QCOMPARE(model.selectedAppIDText(), home.file("Apps/Tool.app"));

        home.mkdir("Downloads/Plain.app");
        QVERIFY(
            waitFor(model.inspectBundles({QUrl::fromLocalFile(home.file("Downloads/Plain.app"))})));
        QCOMPARE(model.apps().size(), 2);
        QCOMPARE(model.apps().last().name, QString("Plain"));
        QVERIFY(!model.apps().last().bundleID && !model.apps().last().version);
        QCOMPARE(model.selectedApp()->name, QString("Plain"));

        // Dropped items: only app bundles count.
        home.mkdir("Downloads/Folder");
        home.mkdir("Downloads/Loud.APP");
        home.mkdir("Downloads/Dropped.app");
        model.inspectDropped({QUrl::fromLocalFile(home.file("Downloads/Folder")),
                              QUrl::fromLocalFile(home.file("Downloads/Loud.APP")),
                              QUrl("https://example.com/x.app")});
        QVERIFY(!model.isBusy());
        QCOMPARE(model.apps().size(), 2);
        model.inspectDropped({QUrl::fromLocalFile(home.file("Downloads/Dropped.app") + "/")});
        QTRY_COMPARE(model.apps().size(), 3);
        QCOMPARE(model.selectedAppIDText(), home.file("Downloads/Dropped.app"));
    }

    void laterSearchWinsOverEarlier()
    {
        TempHome home;
        home.installFakeTool("du");
        home.mkdir("A/First.app");
        home.write("A/First.app/.kb", "11");
        home.mkdir("A/Second.app");
        home.write("A/Second.app/.kb", "22");
        const InstalledApp first = app(home.file("A/First.app"), "First");
        const InstalledApp second = app(home.file("A/Second.app"), "Second");

        auto gate = std::make_shared<QSemaphore>();
        UninstallerModel model;
        model.setSources({}, [gate, first](const InstalledApp &a, int *) {
            if (a == first) {
                gate->acquire();
                return QList<ScanItem>{row("first-row", 1, "Library files")};
            }
            return QList<ScanItem>{row("second-row", 2, "Library files")};
        });
        const QFuture<void> early = model.findLeftovers(first);
        ScanListModel *earlyList = model.traces();
        QVERIFY(model.isBusy());
        const QFuture<void> late = model.findLeftovers(second);
        ScanListModel *lateList = model.traces();
        QVERIFY(earlyList != lateList);
        QVERIFY(waitFor(late));
        QCOMPARE(model.appBytes(), std::optional<qint64>(22 * 1024));
        QVERIFY(!model.isBusy());
        QCOMPARE(model.tracesAppID(), second.path());

        gate->release();
        QVERIFY(waitFor(early));
        QCoreApplication::processEvents();
        QCOMPARE(model.traces(), lateList);
        QCOMPARE(model.traces()->items().first().id, QString("second-row"));
        QCOMPARE(model.appBytes(), std::optional<qint64>(22 * 1024));
        QVERIFY(!model.isBusy());
    }

    // The app and its leftovers go together or not at all: an app gone, or replaced by an
    // updater, between the listing and Uninstall is found before any leftover moves, and the
    // whole act is refused with why; the leftovers, the new app and a decoy stay as they were.
    void uninstall_data()
    {
        QTest::addColumn<bool>("includeApp");
        QTest::addColumn<QString>("bundle"); // "there", "missing", or "replaced" before the act
        QTest::addColumn<bool>("tickNothing");
        QTest::newRow("keep app") << false << "there" << false;
        QTest::newRow("app to Trash") << true << "there" << false;
        QTest::newRow("app to Trash, nothing ticked") << true << "there" << true;
        QTest::newRow("app never there") << true << "missing" << false;
        QTest::newRow("app moved away since the listing") << true << "moved" << false;
        QTest::newRow("app replaced by an updater since the listing")
            << true << "replaced" << false;
    }

    void uninstall()
    {
        QFETCH(bool, includeApp);
        QFETCH(QString, bundle);
        QFETCH(bool, tickNothing);
        TempHome home;
        home.installFakeTool("du");
        const QString path = home.file("Apps/Gone.app");
        if (bundle != u"missing")
            home.write("Apps/Gone.app/Contents/Info.plist", Plist::toXml(QVariantMap()));
        const QString leftover = home.write("Library/Caches/gone-cache/data", "cache");
        home.write("Library/Caches/decoy/keep.txt", "a decoy");
        const QList<InstalledApp> found = {app(path, "Gone")};

        UninstallerModel model;
        model.setSources([found] { return found; },
                         [leftover](const InstalledApp &, int *) {
                             ScanItem item = row("cache", 4096, "Library files");
                             item.path = QFileInfo(leftover).absolutePath();
                             item.id = *item.path;
                             return QList<ScanItem>{item};
                         });
        QVERIFY(waitFor(model.load()));
        model.setSelectedAppIDText(path);
        QVERIFY(waitFor(model.findLeftovers(model.apps().first())));
        if (tickNothing)
            model.traces()->selectNone();
        const QString scanStatus = model.traces()->status();
        model.setIncludeApp(includeApp);
        if (bundle == u"moved" || bundle == u"replaced")
            QVERIFY(QDir().rename(path, home.file("Apps/Gone.app.listed")));
        if (bundle == u"replaced")
            home.write("Apps/Gone.app/Contents/Info.plist", "the updater's new one");
        QMap<QString, QString> before = treeState(home.file("Apps"));
        before.insert(treeState(home.file("Library/Caches")));

        QVERIFY(waitFor(model.uninstall()));
        QVERIFY(!model.isBusy());
        const QString listStatus = model.traces()->status();
        if (bundle != u"there") {
            // Refused whole: nothing moved anywhere, and the status says why.
            QCOMPARE(listStatus, scanStatus);
            QMap<QString, QString> after = treeState(home.file("Apps"));
            after.insert(treeState(home.file("Library/Caches")));
            const QStringList changed = treeDifferences(before, after);
            QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
            QVERIFY2(model.status().startsWith("Nothing was uninstalled: "),
                     qPrintable(model.status()));
            if (bundle == u"moved")
                QCOMPARE(model.status(), "Nothing was uninstalled: “~/Apps/Gone.app” was moved or "
                                         "deleted since the scan; scan again.");
            if (bundle == u"replaced")
                QCOMPARE(model.status(), "Nothing was uninstalled: “~/Apps/Gone.app” is not the "
                                         "one listed: another stands there now; scan again.");
            QCOMPARE(model.selectedAppIDText(), path);
            QCOMPARE(model.apps().size(), 1);
            return;
        }
        if (tickNothing)
            QCOMPARE(listStatus, scanStatus);
        else
            QVERIFY(listStatus.startsWith("Reclaimed 4 KB"));
        QVERIFY(QFile::exists(home.file("Library/Caches/decoy/keep.txt")));
        if (!includeApp) {
            QCOMPARE(model.status(), listStatus);
            QCOMPARE(model.selectedAppIDText(), path);
            QCOMPARE(model.apps().size(), 1);
        } else {
            QCOMPARE(model.status(), listStatus + " · app moved to Trash");
            QVERIFY(model.apps().isEmpty());
            QVERIFY(!model.selectedAppID());
            QVERIFY(!QFile::exists(path));
            QVERIFY(QFile::exists(trashFolder() + "/Gone.app"));
        }
    }

    // A bundle and a leftover whose names are not UTF-8, each beside its look-alike (U+FFFD
    // where the bad byte is): both are listed with the byte written out, and removed by their
    // own bytes, while the look-alikes stay as they were, byte for byte. What only a command
    // line could remove is left out, and said so.
    void namesThatAreNotTextActByTheirBytes()
    {
        TempHome home;
        const auto infoOf = [](const char *id) {
            return Plist::toXml(QVariantMap{{"CFBundleIdentifier", QString::fromLatin1(id)}});
        };
        const auto lookAlikeOf = [](QByteArray name) { return name.replace("\xFF", "\uFFFD"); };
        const QByteArray base = QFile::encodeName(home.path()) + '/';
        const QByteArray bundleName = "Applications/Edit\xFF.app";
        home.writeNative(bundleName + "/Contents/Info.plist", infoOf("com.vendor.edit"));
        const QByteArray decoyInfo = home.writeNative(
            lookAlikeOf(bundleName) + "/Contents/Info.plist", infoOf("com.other.decoy"));
        const QByteArray cacheName = "Library/Caches/com.vendor.edit-\xFF";
        home.writeNative(cacheName, "the named cache");
        const QByteArray decoy = "the look-alike, which must survive";
        const QByteArray decoyCache = home.writeNative(lookAlikeOf(cacheName), decoy);
        // Removed only by a command line: as text it would name a look-alike.
        home.writeNative("sys/Support/com.vendor.edit-\xFF", "locked");
        home.writeNative("Library/LaunchAgents/job-\xFF.plist", "<string>com.vendor.edit</string>");
        home.writeNative("Library/LaunchAgents/other-\xFF.plist", "<string>org.other</string>");

        LeftoversRoots roots;
        roots.home = home.path();
        roots.systemFolders = {home.file("sys/Support")};
        roots.isWritable = [&home](const QString &folder) {
            return folder != home.file("sys/Support");
        };
        UninstallerModel model;
        model.setSources(
            [&home] { return InstalledApp::scanApplications({home.file("Applications")}); },
            [roots](const InstalledApp &a, int *unnamed) {
                return findLeftovers(a, roots, unnamed);
            });
        QVERIFY(waitFor(model.load()));
        QCOMPARE(model.apps().size(), 2);
        const QByteArray bundle = base + bundleName;
        std::optional<InstalledApp> named;
        for (const InstalledApp &a : model.apps()) {
            if (a.nativePath() == bundle)
                named = a;
        }
        QVERIFY(named);
        QCOMPARE(named->name, QStringLiteral("Edit\uFFFDFF"));
        QCOMPARE(named->path(), NativePath::shown(bundle));
        QCOMPARE(named->bundleIDText(), QStringLiteral("com.vendor.edit"));
        QVERIFY(!named->pathIsText());
        // Dropped by its URL, which carries every byte: the same app, not a look-alike.
        model.inspectDropped({NativePath::toUrl(bundle + '/')});
        QTRY_COMPARE(model.selectedAppIDText(), named->id());
        QCOMPARE(model.apps().size(), 2);

        QVERIFY(waitFor(model.findLeftovers(*named)));
        QCOMPARE(model.status(),
                 QStringLiteral("2 files with names that can't be shown were left out"));
        QVERIFY(model.appBytesKnown() && model.appBytesValue() > 0);
        QString cacheID;
        for (const ScanItem &row : model.traces()->items()) {
            if (row.nativePath == base + cacheName) {
                cacheID = row.id;
                QCOMPARE(row.pathText(), NativePath::shown(base + cacheName));
            }
        }
        QVERIFY(!cacheID.isEmpty());
        model.traces()->setSelectedList({cacheID});
        model.setIncludeApp(true);
        QVERIFY(waitFor(model.uninstall()));
        QVERIFY2(model.status().endsWith(" · app moved to Trash"), qPrintable(model.status()));
        QCOMPARE(model.apps().size(), 1);
        QVERIFY(!TempHome::readNative(bundle + "/Contents/Info.plist"));
        QVERIFY(!TempHome::readNative(base + cacheName));
        const QByteArray trash = QFile::encodeName(trashFolder()) + '/';
        QCOMPARE(TempHome::readNative(trash + "Edit\xFF.app/Contents/Info.plist"),
                 infoOf("com.vendor.edit"));
        QCOMPARE(TempHome::readNative(trash + "com.vendor.edit-\xFF"),
                 QByteArray("the named cache"));
        QCOMPARE(TempHome::readNative(decoyInfo), infoOf("com.other.decoy"));
        QCOMPARE(TempHome::readNative(decoyCache), decoy);
        // A search that leaves nothing out takes the note away.
        QVERIFY(waitFor(model.findLeftovers(model.apps().first())));
        QVERIFY2(!model.status().contains("left out"), qPrintable(model.status()));
    }

    // A leftover whose name is not UTF-8 and one whose text name spells its byte as an escape
    // ("edit-\xE9"), both ticked, in either order: each goes to the Trash by its own bytes and is
    // logged and counted as such, and a look-alike beside them stays as it was.
    void leftoversThatReadAlikeAreEachRemoved_data()
    {
        QTest::addColumn<bool>("textFirst");
        QTest::newRow("name that is not text first") << false;
        QTest::newRow("text name first") << true;
    }
    void leftoversThatReadAlikeAreEachRemoved()
    {
        QFETCH(bool, textFirst);
        TempHome home;
        home.write("Applications/Edit.app/Contents/Info.plist",
                   Plist::toXml(QVariantMap{{"CFBundleIdentifier", "com.vendor.edit"}}));
        const QByteArray raw = home.writeNative("Library/Caches/com.vendor.edit-\xE9", "raw");
        const QByteArray text = home.writeNative("Library/Caches/com.vendor.edit-\\xE9", "text");
        const QByteArray decoy = "the look-alike, which must survive";
        const QByteArray lookAlike =
            home.writeNative("Library/Caches/com.vendor.edit-\uFFFD", decoy);
        LeftoversRoots roots;
        roots.home = home.path();
        roots.isWritable = [](const QString &) { return true; };
        UninstallerModel model;
        model.setSources(
            [&home] { return InstalledApp::scanApplications({home.file("Applications")}); },
            [roots](const InstalledApp &a, int *unnamed) {
                return findLeftovers(a, roots, unnamed);
            });
        QVERIFY(waitFor(model.load()));
        QCOMPARE(model.apps().size(), 1);
        model.setSelectedAppIDText(model.apps().first().id());
        QVERIFY(waitFor(model.findLeftovers(model.apps().first())));
        ScanListModel *list = model.traces();
        const QList<ScanItem> targets = tickLookAlikesFirst(*list, raw, text, textFirst);
        QCOMPARE(targets.size(), 2);
        // They read differently: the byte that is not text is marked.
        QVERIFY(targets.at(0).pathText() != targets.at(1).pathText());
        model.setIncludeApp(false);

        QVERIFY(waitFor(model.uninstall()));
        const QString log = list->log().join('\n');
        QVERIFY2(!model.status().contains("failed"), qPrintable(log));
        QVERIFY2(!log.contains("(with "), qPrintable(log));
        for (const ScanItem &target : targets)
            QCOMPARE(list->log().count("trashed " + target.pathText()), 1);
        QVERIFY(!TempHome::readNative(raw));
        QVERIFY(!TempHome::readNative(text));
        const QByteArray trash = QFile::encodeName(trashFolder()) + '/';
        QCOMPARE(TempHome::readNative(trash + "com.vendor.edit-\xE9"), QByteArray("raw"));
        QCOMPARE(TempHome::readNative(trash + "com.vendor.edit-\\xE9"), QByteArray("text"));
        for (const ScanItem &row : list->items())
            QVERIFY(row.id != targets.at(0).id && row.id != targets.at(1).id);
        QCOMPARE(TempHome::readNative(lookAlike), decoy);
        QVERIFY(QFile::exists(home.file("Applications/Edit.app/Contents/Info.plist")));
    }

    void confirmedRowsOnly()
    {
        TempHome home;
        UninstallerModel model;
        const QList<InstalledApp> found = {app(home.file("A/One.app"), "One")};
        model.setSources([found] { return found; },
                         [](const InstalledApp &, int *) {
                             return QList<ScanItem>{row("a", 1, "G"), row("b", 2, "G")};
                         });
        QVERIFY(waitFor(model.load()));
        model.setSelectedAppIDText(found.first().path());
        QVERIFY(waitFor(model.findLeftovers(found.first())));
        ScanListModel *list = model.traces();
        const QStringList confirmed = list->selectedList();
        list->setSelectedList({"a"});
        QVERIFY(!model.confirmUninstall(found.first().path(), list, confirmed));
        QVERIFY(!model.confirmUninstall("/other.app", list, {"a"}));
        QVERIFY(waitFor(model.findLeftovers(found.first())));
        QVERIFY(!model.confirmUninstall(found.first().path(), list, {"a"}));
        QCOMPARE(model.traces()->itemCount(), 2);
        QVERIFY(!model.isBusy());
    }

    void reportAndExport()
    {
        TempHome home;
        UninstallerModel model;
        const QList<InstalledApp> found = {
            app("/Applications/Calculator.app", "Calculator", "com.example.calculator"),
            app("/Applications/Bare.app", "Bare")};
        model.setSources([found] { return found; },
                         [](const InstalledApp &, int *) {
                             return QList<ScanItem>{
                                 row("small", 1000, "Library files", ScanItem::Risk::Caution),
                                 row("big", 2'500'000, "Library files"),
                                 row("pkg:com.example.calc", 0, "Package receipts",
                                     ScanItem::Risk::Caution, false)};
                         });
        QVERIFY(waitFor(model.load()));
        model.setSelectedAppIDText("/Applications/Calculator.app");
        QVERIFY(waitFor(model.findLeftovers(found.first())));
        QCOMPARE(model.markdownReport(),
                 QString("# Calculator\ncom.example.calculator\n/Applications/Calculator.app\n\n"
                         "## Library files\n- /x/big  (2.5 MB)\n- /x/small  (1 KB)\n\n"
                         "## Package receipts\n- pkg:com.example.calc  (0 bytes)\n\n"));
        QCOMPARE(model.reportFileName(), QString("Calculator-files.md"));
        // The dialog opens in Documents, or in the home folder while there is none.
        QCOMPARE(model.reportFileUrl().toLocalFile(), home.file("Calculator-files.md"));
        home.mkdir("Documents");
        QCOMPARE(model.reportFileUrl().toLocalFile(), home.file("Documents/Calculator-files.md"));
        QCOMPARE(model.documentsFolder().toLocalFile(), home.file("Documents"));

        const QString target = home.file("Calculator-files.md");
        QVERIFY(awaited(model.exportReport(QUrl::fromLocalFile(target))));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), model.markdownReport());

        QVERIFY(
            !awaited(model.exportReport(QUrl::fromLocalFile(home.file("no/such/folder/x.md")))));
        QVERIFY(model.status().startsWith("Could not save the file list"));

        model.setSelectedAppIDText("/Applications/Bare.app");
        QVERIFY(model.markdownReport().startsWith("# Bare\n/Applications/Bare.app\n\n"));
        QCOMPARE(model.reportFileUrl().toLocalFile(), home.file("Documents/Bare-files.md"));
    }

    // An app's name is its own text: "../../up" proposes one file in the dialog's folder, not a
    // path out of it, and the report shows the name as text, markup and line breaks included.
    void hostileAppNameStaysText()
    {
        TempHome home;
        home.mkdir("Documents");
        UninstallerModel model;
        const QList<InstalledApp> found = {
            app("/Applications/up.app", "../../up\n# [click](http://x)")};
        model.setSources([found] { return found; },
                         [](const InstalledApp &, int *) {
                             return QList<ScanItem>{row("small", 1000, "Library files")};
                         });
        QVERIFY(waitFor(model.load()));
        model.setSelectedAppIDText("/Applications/up.app");
        QVERIFY(waitFor(model.findLeftovers(found.first())));
        QCOMPARE(model.reportFileName(), QString("-..-up-# [click](http:--x)-files.md"));
        QCOMPARE(QFileInfo(model.reportFileUrl().toLocalFile()).path(), home.file("Documents"));
        QVERIFY(model.markdownReport().startsWith(
            "# ../../up # \\[click\\](http://x)\n/Applications/up.app\n\n"));
    }
};

QTEST_GUILESS_MAIN(TestUninstallerModel)
#include "tst_UninstallerModel.moc"
