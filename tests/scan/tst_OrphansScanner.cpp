#include "OrphansScanner.h"
#include "Plist.h"
#include "ScanListModel.h"
#include "ScanUnavailable.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent>
#include <QtTest>

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(KORVANE_FIXTURES_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Fixture
{
    TempHome home;
    OrphansRoots roots;

    Fixture()
    {
        home.installFakeTool("du");
        roots.home = home.path();
        roots.applicationFolders = {home.file("Applications"), home.file("System/Applications")};
        app("Applications/Editor.app", "com.installed.editor");
        app("Applications/Vendor/Vendor App.app", "com.vendor.app");
        home.write("Applications/Idless.app/Contents/Info.plist", Plist::toXml(QVariantMap()));
        home.write("launchctl.out", fixture("launchctl-list.txt"));
        home.installScript("launchctl",
                           "#!/bin/sh\n[ \"$1\" = list ] && cat \"$HOME/launchctl.out\"\n");
    }

    void app(const QString &relative, const QString &id) const
    {
        home.write(relative + "/Contents/Info.plist",
                   Plist::toBinary(QVariantMap{{"CFBundleIdentifier", id}}));
    }

    // An entry of ~/Library/<folder>: a file, or a folder of the given kilobytes.
    QString entry(const QString &folder, const QString &name, int kilobytes = -1) const
    {
        const QString relative = "Library/" + folder + "/" + name;
        if (kilobytes < 0)
            return home.write(relative, "x");
        home.mkdir(relative);
        home.write(relative + "/.kb", QByteArray::number(kilobytes));
        return home.file(relative);
    }
};

QStringList titlesOf(const QList<ScanItem> &rows)
{
    QStringList titles;
    for (const ScanItem &row : rows)
        titles << row.title;
    return titles;
}

} // namespace

class TestOrphansScanner : public QObject
{
    Q_OBJECT

private slots:
    void normalizesOwners_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("owner");
        QTest::newRow("plist") << "com.example.app.plist"
                               << "com.example.app";
        QTest::newRow("saved state case") << "Com.Example.Tool.SavedState"
                                          << "com.example.tool";
        QTest::newRow("cookies") << "com.example.app.binarycookies"
                                 << "com.example.app";
        QTest::newRow("sfl2 before sfl") << "com.example.list.sfl2"
                                         << "com.example.list";
        QTest::newRow("sfl") << "com.example.list.sfl"
                             << "com.example.list";
        QTest::newRow("team prefix") << "ABCDE12345.com.example.shared"
                                     << "com.example.shared";
        QTest::newRow("group prefix") << "group.com.example.shared"
                                      << "com.example.shared";
        QTest::newRow("groups prefix") << "groups.com.example.shared"
                                       << "com.example.shared";
        QTest::newRow("team then group") << "ABCDE12345.group.com.example.x"
                                         << "com.example.x";
        QTest::newRow("team prefix needs a second dot") << "ABCDE12345.example"
                                                        << "abcde12345.example";
        QTest::newRow("nine characters stay") << "ABCDE1234.com.example.x"
                                              << "abcde1234.com.example.x";
        QTest::newRow("plain name") << "Google"
                                    << "google";
    }

    void normalizesOwners()
    {
        QFETCH(QString, name);
        QFETCH(QString, owner);
        QCOMPARE(normalizeOwner(name), owner);
    }

    void matchesWholeComponents_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("owned");
        QTest::newRow("same") << "com.example.tool"
                              << "com.example.tool" << true;
        QTest::newRow("installed sub-id") << "com.example.tool"
                                          << "com.example.tool.pro" << true;
        QTest::newRow("installed vendor") << "com.example.tool"
                                          << "com.example" << true;
        QTest::newRow("helper of installed") << "com.example.tool.helper"
                                             << "com.example.tool" << true;
        QTest::newRow("vendor is not vendorx") << "com.vendorx.app"
                                               << "com.vendor" << false;
        QTest::newRow("vendorx is not vendor") << "com.vendor.app"
                                               << "com.vendorx" << false;
        QTest::newRow("text prefix only") << "com.example.toolbox"
                                          << "com.example.tool" << false;
        QTest::newRow("text prefix other way") << "com.example.tool"
                                               << "com.example.toolbox" << false;
    }

    void matchesWholeComponents()
    {
        QFETCH(QString, owner);
        QFETCH(QString, installed);
        QFETCH(bool, owned);
        QCOMPARE(isOwnedByInstalled(owner, {installed}), owned);
    }

    void parsesLaunchctlList()
    {
        QCOMPARE(parseLaunchctlLabels(QString::fromUtf8(fixture("launchctl-list.txt"))),
                 QStringList({"com.example.loaded", "com.vendor.agent",
                              "application.com.foo.bar.1234.5678", "Com.Spaced.Label"}));
        QVERIFY(parseLaunchctlLabels("").isEmpty());
    }

    void installedSetHoldsAppsAndJobs()
    {
        Fixture f;
        const std::optional<QSet<QString>> installed = installedBundleIDs(f.roots);
        QVERIFY(installed);
        QVERIFY(installed->contains("com.installed.editor"));
        QVERIFY(installed->contains("com.vendor.app"));
        QVERIFY(installed->contains("com.example.loaded"));
        QVERIFY(installed->contains("com.spaced.label"));
        QVERIFY(!installed->contains("label"));
    }

    void listsLeftoversOnly()
    {
        Fixture f;
        const QString tool = f.entry("Preferences", "com.example.tool.plist");
        f.entry("Preferences", "com.apple.Safari.plist");
        f.entry("Preferences", ".DS_Store");
        f.entry("Preferences", "foo.bar.plist");
        f.entry("Saved Application State", "Com.Example.Gone.SavedState", 12);
        f.entry("Group Containers", "ABCDE12345.com.example.shared", 3);
        f.entry("Application Support", "Google", 50);
        f.entry("Application Support", "com.removed.empty", 0);
        f.entry("Caches", "com.installed.editor", 40);
        f.entry("Caches", "com.installed.editor.helper", 40);
        f.entry("Caches", "com.vendor", 40);
        f.entry("Logs", "com.vendorx.thing", 2);
        f.entry("LaunchAgents", "com.example.loaded.plist");

        const QList<ScanItem> rows = scanOrphans(f.roots);
        QCOMPARE(titlesOf(rows), QStringList({"com.removed.empty", "com.example.tool.plist",
                                              "ABCDE12345.com.example.shared",
                                              "Com.Example.Gone.SavedState", "com.vendorx.thing"}));
        const ScanItem &row = rows.at(1);
        QCOMPARE(row.id, tool);
        QCOMPARE(row.pathText(), tool);
        QCOMPARE(row.group, QString("~/Library/Preferences"));
        QCOMPARE(row.subtitle, QString("~/Library/Preferences  ·  owner com.example.tool not "
                                       "installed  ·  used today"));
        QCOMPARE(row.action, ScanItem::Action::Trash);
        QCOMPARE(row.risk, ScanItem::Risk::Caution);
        QCOMPARE(rows.at(0).bytes, 0);
        QCOMPARE(rows.at(3).bytes, 12 * 1024);
        QVERIFY(rows.at(2).subtitle.contains("owner com.example.shared not installed"));
    }

    // Without the installed apps or the loaded jobs every entry would look like a leftover:
    // the scan can't look, and the list says why instead of "already clean".
    void unknownInstalledSetCannotLook_data()
    {
        QTest::addColumn<QByteArray>("launchctl");
        QTest::addColumn<bool>("appFolders");
        QTest::addColumn<QString>("reason");
        QTest::newRow("launchctl fails")
            << QByteArray("#!/bin/sh\nexit 3\n") << true << "launchctl is not available";
        QTest::newRow("launchctl missing") << QByteArray() << true << "launchctl is not available";
        QTest::newRow("no application folder")
            << QByteArray("#!/bin/sh\nexit 0\n") << false << "No application folder could be read";
    }
    void unknownInstalledSetCannotLook()
    {
        QFETCH(QByteArray, launchctl);
        QFETCH(bool, appFolders);
        QFETCH(QString, reason);
        Fixture f;
        if (launchctl.isEmpty())
            QFile::remove(f.home.file(".local/bin/launchctl"));
        else
            f.home.installScript("launchctl", launchctl);
        if (!appFolders)
            f.roots.applicationFolders = {f.home.file("nowhere")};
        f.entry("Preferences", "com.example.tool.plist");
        QString problem;
        QVERIFY(!installedBundleIDs(f.roots, &problem));
        QVERIFY2(problem.startsWith(reason), qPrintable(problem));
        try {
            (void)scanOrphans(f.roots);
            QFAIL("the scan claimed to have looked");
        } catch (const ScanUnavailable &unavailable) {
            QCOMPARE(unavailable.reason(), problem);
        }

        // The list shows the reason, not an empty "clean" list.
        const OrphansRoots roots = f.roots;
        ScanListModel list(Module::Orphans, QString(), {}, [roots](const ScanOptionsMap &) {
            return QtConcurrent::run([roots] { return scanOrphans(roots); });
        });
        const QFuture<void> scanned = list.scan();
        QVERIFY(QTest::qWaitFor([&] { return scanned.isFinished(); }, 20000));
        QTRY_VERIFY(list.hasScanned() && !list.isBusy());
        QCOMPARE(list.unavailable(), problem);
        QCOMPARE(list.status(), QString("Not available"));
        QCOMPARE(list.itemCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOrphansScanner)
#include "tst_OrphansScanner.moc"
