#include "AppSettings.h"
#include "LeftoversSearch.h"
#include "Plist.h"
#include "Shell.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// A stand-in that appends each argument it gets, one per line, to $HOME/<name>.args and
// prints $HOME/<name>.out when there is one.
QByteArray recorder(const QByteArray &name)
{
    return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$HOME/" + name +
           ".args\"; done\n[ -f \"$HOME/" + name + ".out\" ] && cat \"$HOME/" + name +
           ".out\"\nexit 0\n";
}

struct Fixture
{
    TempHome home;
    LeftoversRoots roots;
    InstalledApp app;

    Fixture()
    {
        home.installFakeTool("du");
        for (const char *tool : {"pkgutil", "mdfind", "osascript"})
            home.installScript(tool, recorder(tool));
        roots.home = home.path();
        roots.systemFolders = {home.file("sys/Library/Application Support"),
                               home.file("sys/Users/Shared")};
        roots.systemLaunchFolders = {home.file("sys/Library/LaunchAgents"),
                                     home.file("sys/Library/LaunchDaemons")};
        roots.uid = 501;
        roots.allowAutomation = false;
        // As macOS has them; the test of this system's own says so.
        roots.privacyGrants = true;
        roots.isWritable = [](const QString &) { return true; };
        app = makeApp("Applications/Vendor App.app", "com.vendor.app", "Vendor App");
    }

    InstalledApp makeApp(const QString &relative, const QString &id, const QString &name) const
    {
        QVariantMap info{{"CFBundleDisplayName", name}};
        if (!id.isEmpty())
            info["CFBundleIdentifier"] = id;
        home.write(relative + "/Contents/Info.plist", Plist::toXml(info));
        return InstalledApp::fromBundle(home.file(relative));
    }

    QString entry(const QString &relative, int kilobytes = 4) const
    {
        home.mkdir(relative);
        home.write(relative + "/.kb", QByteArray::number(kilobytes));
        return home.file(relative);
    }

    void output(const char *tool, const QByteArray &text) const
    {
        home.write(QString::fromLatin1(tool) + ".out", text);
    }

    QStringList args(const char *tool) const
    {
        return home.lines(QString::fromLatin1(tool) + ".args");
    }
};

const ScanItem *rowWithID(const QList<ScanItem> &rows, const QString &id)
{
    for (const ScanItem &row : rows) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

QStringList idsOf(const QList<ScanItem> &rows)
{
    QStringList ids;
    for (const ScanItem &row : rows)
        ids << row.id;
    return ids;
}

} // namespace

class TestLeftoversSearch : public QObject
{
    Q_OBJECT

private slots:
    void libraryEntriesByName()
    {
        Fixture f;
        const QString prefs = f.home.write("Library/Preferences/com.vendor.app.plist", "p");
        const QString container = f.entry("Library/Containers/com.vendor.app", 30);
        const QString group = f.entry("Library/Group Containers/TEAMID1234.com.vendor.app");
        const QString support = f.entry("Library/Application Support/Vendor App", 12);
        const QString hidden = f.entry("Library/Caches/.com.vendor.app");
        f.entry("Library/Caches/com.vendor.application");
        f.entry("Library/Caches/com.vendorx.app");

        const QList<ScanItem> rows = findLeftovers(f.app, f.roots);
        for (const QString &path : {prefs, container, group, support}) {
            const ScanItem *row = rowWithID(rows, path);
            QVERIFY2(row, qPrintable(path));
            QCOMPARE(row->group, QString("Library files"));
            QCOMPARE(row->action, ScanItem::Action::Trash);
            QCOMPARE(row->risk, ScanItem::Risk::Safe);
            QCOMPARE(row->pathText(), path);
        }
        QCOMPARE(rowWithID(rows, container)->subtitle, QString("~/Library/Containers"));
        QCOMPARE(rowWithID(rows, container)->bytes, 30 * 1024);
        QCOMPARE(rowWithID(rows, support)->title, QString("Vendor App"));
        // Hidden entries are looked at too; related names don't count.
        QVERIFY(rowWithID(rows, hidden));
        QVERIFY(!rowWithID(rows, f.home.file("Library/Caches/com.vendor.application")));
        QVERIFY(!rowWithID(rows, f.home.file("Library/Caches/com.vendorx.app")));
    }

    void whatAnotherInstalledAppOwnsIsNeverOffered()
    {
        Fixture f;
        const InstalledApp helper = f.makeApp("Applications/Vendor App Helper.app",
                                              "com.vendor.app.helper", "Vendor App Helper");
        const InstalledApp pro =
            f.makeApp("Applications/Vendor App Pro.app", "com.vendor.app-pro", "Vendor App Pro");
        f.roots.installed = {f.app, helper, pro};
        f.roots.allowAutomation = true;

        const QString own = f.home.write("Library/Preferences/com.vendor.app.plist", "p");
        const QString ownAgent = f.home.write("Library/LaunchAgents/org.vendor.sync.plist",
                                              "<string>com.vendor.app.sync</string>");
        const QString helperPrefs =
            f.home.write("Library/Preferences/com.vendor.app.helper.plist", "p");
        const QString proPrefs = f.home.write("Library/Preferences/com.vendor.app-pro.plist", "p");
        const QString helperByName =
            f.home.write("Library/LaunchAgents/com.vendor.app.helper.agent.plist", "x");
        const QString helperByText = f.home.write("Library/LaunchAgents/org.vendor.login.plist",
                                                  "<string>com.vendor.app.helper</string>");
        const QString proCache = f.entry("Library/Caches/com.vendor.app-pro");
        f.output("pkgutil", "com.vendor.app.pkg\ncom.vendor.app.helper.pkg\ncom.vendor.app-pro\n");
        f.output("osascript", "Vendor App, Vendor App Helper, Vendor App Pro\n");

        const QStringList ids = idsOf(findLeftovers(f.app, f.roots));
        for (const QString &mine :
             {own, ownAgent, QString("pkg:com.vendor.app.pkg"), QString("login:Vendor App")})
            QVERIFY2(ids.contains(mine), qPrintable(mine));
        for (const QString &theirs :
             {helperPrefs, proPrefs, helperByName, helperByText, proCache,
              QString("pkg:com.vendor.app.helper.pkg"), QString("pkg:com.vendor.app-pro"),
              QString("login:Vendor App Helper"), QString("login:Vendor App Pro")})
            QVERIFY2(!ids.contains(theirs), qPrintable(theirs));

        // The helper, searched for itself, still finds its own; its parent's files are not its.
        const QStringList helperIDs = idsOf(findLeftovers(helper, f.roots));
        for (const QString &mine : {helperPrefs, helperByName, helperByText})
            QVERIFY2(helperIDs.contains(mine), qPrintable(mine));
        QVERIFY(!helperIDs.contains(own));
    }

    void identifiersInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("the id alone")
            << "<string>com.vendor.app</string>" << QStringList{"com.vendor.app"};
        QTest::newRow("a sub-id is taken whole")
            << "<string>com.vendor.app.helper</string>" << QStringList{"com.vendor.app.helper"};
        QTest::newRow("a hyphenated sibling is taken whole")
            << "label com.vendor.app-pro, done" << QStringList{"com.vendor.app-pro"};
        QTest::newRow("a final full stop is not part of it")
            << "Runs com.vendor.app." << QStringList{"com.vendor.app"};
        QTest::newRow("a longer word is no mention") << "com.vendor.application" << QStringList{};
        QTest::newRow("two mentions") << "com.vendor.app com.vendor.app.x"
                                      << QStringList{"com.vendor.app", "com.vendor.app.x"};
    }
    void identifiersInText()
    {
        QFETCH(QString, text);
        QTEST(LeftoverCommands::identifiersContaining(text, "com.vendor.app"), "ids");
    }

    void systemEntriesByWritability()
    {
        Fixture f;
        const QString shared = f.entry("sys/Users/Shared/Vendor App");
        const QString locked = f.entry("sys/Library/Application Support/com.vendor.app");
        const QString lockedFolder = f.home.file("sys/Library/Application Support");
        // Tests may run as root, who can write anywhere: the folder is declared read-only.
        f.roots.isWritable = [&](const QString &folder) { return folder != lockedFolder; };

        const QList<ScanItem> rows = findLeftovers(f.app, f.roots);
        const ScanItem *safe = rowWithID(rows, shared);
        QVERIFY(safe);
        QCOMPARE(safe->group, QString("System-level files"));
        QCOMPARE(safe->action, ScanItem::Action::Trash);
        QCOMPARE(safe->risk, ScanItem::Risk::Safe);
        QCOMPARE(safe->subtitle, f.home.file("sys/Users/Shared"));
        const ScanItem *admin = rowWithID(rows, locked);
        QVERIFY(admin);
        QCOMPARE(admin->action, ScanItem::Action::Admin);
        QCOMPARE(admin->risk, ScanItem::Risk::Caution);
        QCOMPARE(admin->subtitle, lockedFolder + "  ·  admin");
        QCOMPARE(admin->command, removeTreeCommand(locked));
    }

    void launchJobsByNameIdOrPath()
    {
        Fixture f;
        const QString userByPath =
            f.home.write("Library/LaunchAgents/org.helper.updater.plist",
                         ("<string>" + f.app.path() + "/Contents/MacOS/helper</string>").toUtf8());
        const QString userByName =
            f.home.write("Library/LaunchAgents/com.vendor.app.agent.plist", "binary\xff\xfe");
        const QString systemByID = f.home.write("sys/Library/LaunchDaemons/org.daemon.plist",
                                                "<string>com.vendor.app</string>");
        f.home.write("sys/Library/LaunchAgents/org.other.plist",
                     "<string>com.vendor.application</string>");
        f.home.write("sys/Library/LaunchAgents/org.textual.txt", "com.vendor.app");

        const QList<ScanItem> rows = findLeftovers(f.app, f.roots);
        const ScanItem *user = rowWithID(rows, userByPath);
        QVERIFY(user);
        QCOMPARE(user->group, QString("Launch agents & daemons"));
        QCOMPARE(user->action, ScanItem::Action::CommandThenTrash);
        QCOMPARE(user->risk, ScanItem::Risk::Safe);
        QCOMPARE(user->subtitle, f.home.file("Library/LaunchAgents"));
        QCOMPARE(user->command,
                 "launchctl bootout gui/501 " + shellQuoted(userByPath) + " 2>/dev/null; true");
        QVERIFY(rowWithID(rows, userByName));
        const ScanItem *daemon = rowWithID(rows, systemByID);
        QVERIFY(daemon);
        QCOMPARE(daemon->action, ScanItem::Action::Admin);
        QCOMPARE(daemon->risk, ScanItem::Risk::Caution);
        QCOMPARE(daemon->command, "launchctl bootout system " + shellQuoted(systemByID) +
                                      " 2>/dev/null; rm -f " + shellQuoted(systemByID));
        QVERIFY(!rowWithID(rows, f.home.file("sys/Library/LaunchAgents/org.other.plist")));
        QVERIFY(!rowWithID(rows, f.home.file("sys/Library/LaunchAgents/org.textual.txt")));
    }

    void receiptsPrivacyAndCopies()
    {
        Fixture f;
        f.output("pkgutil", "com.vendor.vendorapp.pkg\ncom.vendor.other.pkg\ncom.vendor.app.agent\n"
                            "com.vendor.application.pkg\nbad'id.vendorapp\n");
        const QString copy = f.entry("Volumes/Backup/Vendor App.app", 100);
        f.output("mdfind", (f.app.path() + "\n" + copy + "\n").toUtf8());

        const QList<ScanItem> rows = findLeftovers(f.app, f.roots);
        QStringList ids = idsOf(rows);
        QCOMPARE(ids, QStringList({"pkg:com.vendor.vendorapp.pkg", "pkg:com.vendor.app.agent",
                                   "tcc:com.vendor.app", "copy:" + copy}));
        const ScanItem *receipt = rowWithID(rows, "pkg:com.vendor.vendorapp.pkg");
        QCOMPARE(receipt->subtitle, QString("installer receipt  ·  pkgutil --forget"));
        QCOMPARE(receipt->command, QString("pkgutil --forget 'com.vendor.vendorapp.pkg'"));
        QCOMPARE(receipt->action, ScanItem::Action::Admin);
        QVERIFY(!receipt->path);
        const ScanItem *privacy = rowWithID(rows, "tcc:com.vendor.app");
        QCOMPARE(privacy->title, QString("Privacy permissions for com.vendor.app"));
        QCOMPARE(privacy->command, QString("tccutil reset All 'com.vendor.app'"));
        QCOMPARE(privacy->action, ScanItem::Action::Command);
        QCOMPARE(privacy->risk, ScanItem::Risk::Caution);
        const ScanItem *other = rowWithID(rows, "copy:" + copy);
        QCOMPARE(other->group, QString("Other copies"));
        QCOMPARE(other->action, ScanItem::Action::Trash);
        QCOMPARE(other->risk, ScanItem::Risk::Caution);
        QCOMPARE(other->bytes, 100 * 1024);
        QCOMPARE(f.args("mdfind"), QStringList({"kMDItemCFBundleIdentifier == 'com.vendor.app'"}));
        // Without automation System Events is never asked.
        QVERIFY(f.args("osascript").isEmpty());

        // Where there are no privacy grants to reset (off macOS), none is offered.
        f.roots.privacyGrants = false;
        QVERIFY(!rowWithID(findLeftovers(f.app, f.roots), "tcc:com.vendor.app"));
#ifdef Q_OS_MACOS
        QVERIFY(LeftoversRoots().privacyGrants);
#else
        QVERIFY(!LeftoversRoots().privacyGrants);
#endif
    }

    void noIdentifierMeansNoIdentifierSources()
    {
        Fixture f;
        const InstalledApp bare = f.makeApp("Applications/Bare Tool.app", {}, "Bare Tool");
        f.entry("Library/Caches/Bare Tool");
        const InstalledApp shortID = f.makeApp("Applications/Short.app", "a.b.c", "Shorty");
        f.output("pkgutil", "a.b.c.pkg\n");
        QCOMPARE(idsOf(findLeftovers(bare, f.roots)),
                 QStringList({f.home.file("Library/Caches/Bare Tool")}));
        QVERIFY(findLeftovers(shortID, f.roots).isEmpty());
        QVERIFY(f.args("pkgutil").isEmpty());
        QVERIFY(f.args("mdfind").isEmpty());
    }

    void loginItemsOnlyWithAutomation()
    {
        Fixture f;
        f.roots.allowAutomation = true;
        f.output("osascript", "Vendor App, Vendor App Helper,\tVendor Apps Pro , Other\n");
        const QList<ScanItem> rows = findLeftovers(f.app, f.roots);
        const QStringList ids = idsOf(rows);
        QVERIFY(ids.contains("login:Vendor App"));
        QVERIFY(ids.contains("login:Vendor App Helper"));
        QVERIFY(!ids.contains("login:Vendor Apps Pro"));
        const ScanItem *item = rowWithID(rows, "login:Vendor App");
        QCOMPARE(item->group, QString("Privacy & login"));
        QCOMPARE(item->risk, ScanItem::Risk::Safe);
        QCOMPARE(item->command,
                 QString("osascript -e 'tell application \"System Events\" to delete "
                         "login item \"Vendor App\"'"));
    }

    void componentRules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("against");
        QTest::addColumn<bool>("expected");
        QTest::newRow("text: whole id") << "text"
                                        << "<string>com.vendor.app</string>"
                                        << "com.vendor.app" << true;
        QTest::newRow("text: sub-id") << "text"
                                      << "com.vendor.app.helper"
                                      << "com.vendor.app" << true;
        QTest::newRow("text: longer word") << "text"
                                           << "com.vendor.application"
                                           << "com.vendor.app" << false;
        QTest::newRow("text: letter before") << "text"
                                             << "xcom.vendor.app"
                                             << "com.vendor.app" << false;
        QTest::newRow("package: own id") << "package"
                                         << "com.vendor.app"
                                         << "com.vendor.app" << true;
        QTest::newRow("package: sub-id") << "package"
                                         << "com.vendor.app.agent"
                                         << "com.vendor.app" << true;
        QTest::newRow("package: longer word") << "package"
                                              << "com.vendor.application.pkg"
                                              << "com.vendor.app" << false;
        QTest::newRow("package: vendor and name") << "package"
                                                  << "com.vendor.vendorapp.pkg"
                                                  << "com.vendor.app" << true;
        QTest::newRow("package: vendorx") << "package"
                                          << "com.vendorx.vendorapp.pkg"
                                          << "com.vendor.app" << false;
        QTest::newRow("login: same name") << "login"
                                          << "Go"
                                          << "Go" << true;
        QTest::newRow("login: short prefix") << "login"
                                             << "Google Drive"
                                             << "Go" << false;
        QTest::newRow("login: short name with separator") << "login"
                                                          << "Go Helper"
                                                          << "Go" << false;
        QTest::newRow("login: long name and helper") << "login"
                                                     << "Vendor App Helper"
                                                     << "Vendor App" << true;
        QTest::newRow("login: longer word") << "login"
                                            << "Vendor Apps"
                                            << "Vendor App" << false;
    }

    void componentRules()
    {
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QString, against);
        QFETCH(bool, expected);
        using namespace LeftoverCommands;
        if (kind == "text")
            QCOMPARE(containsWholeID(value, against), expected);
        else if (kind == "package")
            QCOMPARE(packageBelongs(value, against, "Vendor App"), expected);
        else
            QCOMPARE(loginItemBelongs(value, against), expected);
    }

    void hostileValuesRunNothing_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("single quote") << "com.evil.x'; touch \"$HOME/pwned\"; '";
        QTest::newRow("command substitution") << "com.evil.$(touch \"$HOME/pwned\")";
        QTest::newRow("backtick") << "com.evil.`touch \"$HOME/pwned\"`";
        QTest::newRow("backslash and double quote") << "com.evil.\\\"; touch pwned; \\\"";
    }

    void hostileValuesRunNothing()
    {
        QFETCH(QString, value);
        Fixture f;
        using namespace LeftoverCommands;
        QVERIFY(!isIdentifier(value));

        // The search never hands such an id to a tool.
        const InstalledApp hostile = f.makeApp("Applications/Evil.app", value, "Evil");
        QCOMPARE(hostile.bundleIDText(), value);
        const QList<ScanItem> rows = findLeftovers(hostile, f.roots);
        QVERIFY(f.args("mdfind").isEmpty());
        QVERIFY(f.args("pkgutil").isEmpty());
        for (const ScanItem &row : rows)
            QVERIFY(!row.id.startsWith("tcc:"));

        // And the commands, were they ever built with it, pass it as one literal word.
        QCOMPARE(runShellBlocking(findCopies(value)).status, 0);
        QCOMPARE(f.args("mdfind").join('\n'), "kMDItemCFBundleIdentifier == '" + value + "'");
        QCOMPARE(runShellBlocking(forgetPackage(value)).status, 0);
        QCOMPARE(f.args("pkgutil"), QStringList({"--forget", value}));
        QCOMPARE(runShellBlocking(deleteLoginItem(value)).status, 0);
        QCOMPARE(f.args("osascript").join('\n'),
                 "-e\ntell application \"System Events\" to delete login item \"" +
                     appleScriptEscaped(value) + "\"");
        QVERIFY(!QFile::exists(f.home.file("pwned")));
        QVERIFY(!QFile::exists(QDir::current().filePath("pwned")));
    }
};

QTEST_GUILESS_MAIN(TestLeftoversSearch)
#include "tst_LeftoversSearch.moc"
