#include "AppSettings.h"
#include "Plist.h"
#include "ScanListModel.h"
#include "Shell.h"
#include "StartupItemsScanner.h"
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent>
#include <QtTest>

namespace {

// A stand-in tool that appends its arguments, one per line, to a file named after itself
// beside the home, so a test sees exactly the words the shell handed over.
const QByteArray kRecorder = "#!/bin/sh\n"
                             "out=\"$(dirname \"$0\")/../../args-$(basename \"$0\")\"\n"
                             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n";

QByteArray plist(const QVariantMap &map, bool binary = false)
{
    return binary ? Plist::toBinary(map) : Plist::toXml(map);
}

struct Fixture
{
    TempHome home;
    StartupRoots roots;

    Fixture()
    {
        home.installFakeTool("du");
        roots.folders = {StartupRoots::userFolder(home.file("Library/LaunchAgents")),
                         StartupRoots::systemFolder(home.file("system/LaunchAgents")),
                         StartupRoots::systemFolder(home.file("system/LaunchDaemons"))};
        roots.uid = 501;
    }

    QStringList recorded(const QString &tool) const
    {
        QFile file(home.file("args-" + tool));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

const ScanItem *byTitle(const QList<ScanItem> &rows, const QString &title)
{
    for (const ScanItem &row : rows) {
        if (row.title == title)
            return &row;
    }
    return nullptr;
}

} // namespace

class TestStartupItemsScanner : public QObject
{
    Q_OBJECT

private slots:
    void launchPlistRows_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle"); // "$PLIST" stands for the file's own path
        QTest::addColumn<bool>("safe");
        QTest::addColumn<QString>("group");

        const QString present = QDir::currentPath();
        const QString user = "Library/LaunchAgents";
        const QString agents = "system/LaunchAgents";
        const QString daemons = "system/LaunchDaemons";
        QTest::newRow("user agent whose program is gone")
            << user << "com.gone.helper.plist"
            << plist({{"Label", "com.gone.helper"},
                      {"ProgramArguments", QStringList{"/nowhere/Gone.app/helper", "--daemon"}}})
            << "com.gone.helper"
            << "/nowhere/Gone.app/helper  ·  program missing, so this is left over" << true
            << "User launch agents";
        QTest::newRow("user agent whose program exists")
            << user << "present.plist" << plist({{"Label", "com.here"}, {"Program", present}})
            << "com.here" << present << false << "User launch agents";
        QTest::newRow("bare command name is never missing")
            << user << "bare.plist"
            << plist({{"Label", "bare"}, {"ProgramArguments", QStringList{"no-such-tool"}}})
            << "bare"
            << "no-such-tool" << false << "User launch agents";
        QTest::newRow("binary plist, Program wins over arguments")
            << user << "binary.plist"
            << plist({{"Label", "com.binary"},
                      {"Program", "/nowhere/bin"},
                      {"ProgramArguments", QStringList{present}}},
                     true)
            << "com.binary"
            << "/nowhere/bin  ·  program missing, so this is left over" << true
            << "User launch agents";
        QTest::newRow("Program of another type falls back to the arguments")
            << user << "typed.plist"
            << plist(
                   {{"Label", "typed"}, {"Program", 7}, {"ProgramArguments", QStringList{present}}})
            << "typed" << present << false << "User launch agents";
        QTest::newRow("no label, no program")
            << user << "com.nolabel.plist" << plist({{"RunAtLoad", true}}) << "com.nolabel"
            << "$PLIST" << false << "User launch agents";
        QTest::newRow("not a plist")
            << user << "broken.plist" << QByteArray("<<garbage") << "broken"
            << "$PLIST" << false << "User launch agents";
        QTest::newRow("machine agent, missing program, still the user's call")
            << agents << "com.vendor.agent.plist"
            << plist({{"Label", "com.vendor.agent"}, {"Program", "/nowhere/agent"}})
            << "com.vendor.agent"
            << "/nowhere/agent  ·  program missing, so this is left over" << false
            << "System launch agents (admin)";
        QTest::newRow("machine daemon, missing program")
            << daemons << "com.vendor.daemon.plist"
            << plist({{"Label", "com.vendor.daemon"}, {"Program", "/nowhere/daemon"}})
            << "com.vendor.daemon"
            << "/nowhere/daemon  ·  program missing, so this is left over" << false
            << "System launch daemons (admin)";
    }
    void launchPlistRows()
    {
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, safe);
        QFETCH(QString, group);
        Fixture f;
        const QString path = f.home.write(folder + "/" + file, bytes);
        subtitle.replace("$PLIST", path);

        const QList<ScanItem> rows = scanStartupItems(f.roots);
        QCOMPARE(rows.size(), 2); // the row and the locked login items row
        const ScanItem &row = rows.first();
        QCOMPARE(row.id, path);
        QCOMPARE(row.path, std::optional<QString>(path));
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
        QCOMPARE(row.group, group);
        QCOMPARE(row.isSafePick(), safe);
        QVERIFY(row.bytes > 0);
        const bool system = folder.startsWith("system");
        QCOMPARE(row.action, system ? ScanItem::Action::Admin : ScanItem::Action::CommandThenTrash);
        // Only the machine's jobs are deleted for good.
        QCOMPARE(row.permanent, system);
    }

    void programBehindAnUnreadableFolderIsNotMissing()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        Fixture f;
        const QString locked = f.home.mkdir("locked");
        f.home.write("Library/LaunchAgents/hidden.plist",
                     plist({{"Label", "hidden"}, {"Program", locked + "/inner/tool"}}));
        const QString unreadable =
            f.home.write("Library/LaunchAgents/unreadable.plist", plist({{"Label", "x"}}));
        QFile::setPermissions(locked, QFile::Permissions());
        QFile::setPermissions(unreadable, QFile::Permissions());

        const QList<ScanItem> rows = scanStartupItems(f.roots);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(rows.size(), 3);
        const ScanItem *hidden = byTitle(rows, "hidden");
        QVERIFY(hidden);
        QVERIFY(!hidden->isSafePick());
        QVERIFY(!hidden->subtitle.contains("missing"));
        // A plist that can't be read is listed under its file name, for the user to judge.
        const ScanItem *named = byTitle(rows, "unreadable");
        QVERIFY(named);
        QCOMPARE(named->subtitle, unreadable);
        QVERIFY(!named->isSafePick());
    }

    void onlyVisiblePlistFilesAreListedInFolderOrder()
    {
        Fixture f;
        f.home.write("Library/LaunchAgents/notes.txt", "text");
        f.home.write("Library/LaunchAgents/CAPS.PLIST", plist({{"Label", "caps"}}));
        f.home.write("Library/LaunchAgents/.hidden.plist", plist({{"Label", "hidden"}}));
        f.home.write("Library/LaunchAgents/user.plist", plist({{"Label", "user"}}));
        f.home.write("system/LaunchDaemons/daemon.plist", plist({{"Label", "daemon"}}));
        f.home.write("system/LaunchAgents/agent.plist", plist({{"Label", "agent"}}));

        const QList<ScanItem> rows = scanStartupItems(f.roots);
        QStringList titles;
        for (const ScanItem &row : rows)
            titles << row.title;
        QCOMPARE(titles,
                 QStringList({"user", "agent", "daemon", "Login items need automation access"}));
        const ScanItem &locked = rows.last();
        QCOMPARE(locked.id, "login-items-locked");
        QVERIFY(!locked.isTickable());
        QCOMPARE(locked.group, "Login items");
    }

    void loginItemsAreReadOnlyWithAutomation_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("trimmed names") << QByteArray("Dropbox, Ana's Notes ,\tSpotify\n")
                                       << QStringList{"Dropbox", "Ana's Notes", "Spotify"};
        QTest::newRow("a comma inside a name splits it")
            << QByteArray("Tools, Inc, \"Quoted\" App\n")
            << QStringList{"Tools", "Inc", "\"Quoted\" App"};
        QTest::newRow("nothing") << QByteArray("") << QStringList();
        QTest::newRow("only separators") << QByteArray(" , ,\n") << QStringList();
    }
    void loginItemsAreReadOnlyWithAutomation()
    {
        QFETCH(QByteArray, output);
        QFETCH(QStringList, names);
        Fixture f;
        f.home.write("login-items.txt", output);
        f.home.installScript("osascript", "#!/bin/sh\ncat \"$HOME/login-items.txt\"\n");
        f.roots.allowAutomation = true;

        const QList<ScanItem> rows = scanStartupItems(f.roots);
        QStringList titles;
        for (const ScanItem &row : rows) {
            titles << row.title;
            QCOMPARE(row.id, "login:" + row.title);
            QCOMPARE(row.group, "Login items");
            QCOMPARE(row.action, ScanItem::Action::Command);
            QCOMPARE(row.subtitle, "Login item (System Settings › General › Login Items)");
            QVERIFY(!row.isSafePick());
        }
        QCOMPARE(titles, names);
    }

    void settingDecidesWhetherSystemEventsIsAsked()
    {
        Fixture f;
        f.home.installScript("osascript", "#!/bin/sh\necho Mail\n");
        AppSettings::instance()->setAllowAutomation(false);
        QCOMPARE(scanStartupItems(StartupRoots::current()).last().id, "login-items-locked");
        AppSettings::instance()->setAllowAutomation(true);
        QCOMPARE(scanStartupItems(StartupRoots::current()).last().id, "login:Mail");
        AppSettings::instance()->setAllowAutomation(false);
    }

    // Each hostile name goes through the real login shell to stand-in tools that write down
    // the words they were given: the shell must hand over exactly the one path or name.
    void removalCommandsNameExactlyTheItem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quote") << "Ana's agent";
        QTest::newRow("backslash") << "back\\slash\\";
        QTest::newRow("command substitution") << "$(touch pwned)";
        QTest::newRow("backtick") << "`touch pwned`";
        QTest::newRow("double quote") << "say \"hi\"";
    }
    void removalCommandsNameExactlyTheItem()
    {
        QFETCH(QString, name);
        Fixture f;
        for (const char *tool : {"launchctl", "osascript"})
            f.home.installScript(tool, kRecorder);
        const QString userPlist = f.home.write("Library/LaunchAgents/" + name + ".plist", "x");
        const QString daemon = f.home.write("system/LaunchDaemons/" + name + ".plist", "x");

        const ScanItem user = launchItem(userPlist, f.roots.folders.at(0), 501);
        QCOMPARE(runShellBlocking(user.command).status, 0);
        QCOMPARE(f.recorded("launchctl"), QStringList({"bootout", "gui/501", userPlist}));

        // What the administrator runner would run, here as the user.
        const ScanItem system = launchItem(daemon, f.roots.folders.at(2), 501);
        QCOMPARE(runShellBlocking(system.command).status, 0);
        QCOMPARE(f.recorded("launchctl"),
                 QStringList({"bootout", "gui/501", userPlist, "bootout", "system", daemon}));
        QVERIFY(!QFile::exists(daemon));
        QVERIFY(QFile::exists(userPlist));

        const ScanItem login = loginItem(name);
        QCOMPARE(runShellBlocking(login.command).status, 0);
        QString escaped = name;
        escaped.replace("\\", "\\\\").replace("\"", "\\\"");
        QCOMPARE(f.recorded("osascript"),
                 QStringList({"-e", "tell application \"System Events\" to delete login item \"" +
                                        escaped + "\""}));
        QVERIFY(!QFile::exists(f.home.file("pwned")));
        QVERIFY(!QFile::exists(QDir::home().filePath("pwned")));
    }

    void leftOverUserAgentIsStoppedAndTrashedByAClean()
    {
        Fixture f;
        f.home.installScript("launchctl", kRecorder);
        const QString path = f.home.write(
            "Library/LaunchAgents/com.gone.plist",
            plist({{"Label", "com.gone"}, {"ProgramArguments", QStringList{"/nowhere/gone"}}}));
        const StartupRoots roots = f.roots;
        ScanListModel list(Module::Services, {}, {}, [roots](const ScanOptionsMap &) {
            return QtConcurrent::run([roots] { return scanStartupItems(roots); });
        });
        (void)list.scan();
        QTRY_VERIFY(list.hasScanned() && !list.isBusy());
        QCOMPARE(list.selectedList(), QStringList{path});
        (void)list.clean();
        QTRY_VERIFY(!list.isBusy());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(f.recorded("launchctl"), QStringList({"bootout", "gui/501", path}));
        QCOMPARE(list.status().left(10), QStringLiteral("Reclaimed "));
        QVERIFY(!list.status().contains("failed"));
    }
};

QTEST_GUILESS_MAIN(TestStartupItemsScanner)
#include "tst_StartupItemsScanner.moc"
