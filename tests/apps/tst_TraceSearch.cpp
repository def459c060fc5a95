#include "LeftoversSearch.h"
#include "Shell.h"
#include "TempHome.h"
#include "TraceSearch.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A stand-in that records each argument, one per line, in $HOME/<name>.args and then runs
// the given body.
QByteArray tool(const QByteArray &name, const QByteArray &body)
{
    return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$HOME/" + name +
           ".args\"; done\n" + body + "\nexit 0\n";
}

struct Fixture
{
    TempHome home;
    TraceRoots roots;

    Fixture()
    {
        home.installFakeTool("du");
        home.installScript(
            "mdfind", tool("mdfind", "[ -f \"$HOME/mdfind.out\" ] && cat \"$HOME/mdfind.out\""));
        home.installScript("pkgutil", tool("pkgutil", R"(case "$1" in
  --pkgs) printf 'com.acme.tool.pkg\ncom.other.pkg\nbad$acme\n' ;;
  --files) printf 'a\nb\nc\n' ;;
esac)"));
        home.installScript("osascript",
                           tool("osascript", "printf 'Acme Helper, Other, acme sync\\n'"));
        home.installScript("defaults",
                           tool("defaults", "printf 'com.acme.app, com.other.app, acme\\047s\\n'"));
        home.installScript("crontab",
                           tool("crontab", "printf '0 * * * * /usr/local/bin/acme-sync\\n'"));
        home.installScript(
            "security",
            tool(
                "security",
                R"(printf '    "acct"<blob>="acme-user"\n    "svce"<blob>="acme-api"\n    "labl"<blob>="Acme token"\n    "svce"<blob>="other"\n')"));
        roots.home = home.path();
        roots.fileRoots = {home.file("Library"), home.file("sys/Applications"),
                           home.file("missing")};
        roots.systemLaunchFolders = {home.file("sys/LaunchDaemons")};
        roots.hostsFile = home.file("sys/hosts");
        roots.uid = 501;
        roots.allowAutomation = false;
        roots.isWritable = [](const QString &) { return true; };
    }

    QStringList args(const char *name) const
    {
        return home.lines(QString::fromLatin1(name) + ".args");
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

QStringList idsIn(const QList<ScanItem> &rows, const QString &group)
{
    QStringList ids;
    for (const ScanItem &row : rows) {
        if (row.group == group)
            ids << row.id;
    }
    return ids;
}

} // namespace

class TestTraceSearch : public QObject
{
    Q_OBJECT

private slots:
    void namesTwoLevelsDeepWithoutEnteringBundles()
    {
        Fixture f;
        const QString cache = f.home.mkdir("Library/Caches/com.acme.tool");
        f.home.mkdir("Library/Caches/unrelated");
        const QString bundle = f.home.mkdir("sys/Applications/Acme Tool.app/Contents");
        f.home.mkdir("sys/Applications/Other.app/acme-inside");
        f.home.mkdir("Library/Deep/Down/acme-too-deep");
        const QString lockedFolder = f.home.mkdir("sys/Applications/Locked");
        const QString locked = f.home.mkdir("sys/Applications/Locked/ACME data");
        f.roots.isWritable = [&](const QString &folder) { return folder != lockedFolder; };
        f.home.write("mdfind.out",
                     (cache + "\n" + f.home.file("elsewhere/acme.log") + "\n").toUtf8());

        const QList<ScanItem> rows = TraceSearch::findTraces("  Acme ", f.roots);
        const QString named = "Files named like “Acme”";
        QStringList found = idsIn(rows, named);
        found.sort();
        QStringList expected = {cache, QFileInfo(bundle).absolutePath(), locked};
        expected.sort();
        QCOMPARE(found, expected);
        const ScanItem *row = rowWithID(rows, cache);
        QCOMPARE(row->title, QString("com.acme.tool"));
        QCOMPARE(row->subtitle, f.home.file("Library/Caches"));
        QCOMPARE(row->action, ScanItem::Action::Trash);
        QCOMPARE(row->risk, ScanItem::Risk::Caution);
        const ScanItem *admin = rowWithID(rows, locked);
        QCOMPARE(admin->action, ScanItem::Action::Admin);
        QCOMPARE(admin->command, removeTreeCommand(locked));
        // Deleted for good by the administrator: only ever ticked by hand.
        QVERIFY(admin->permanent);
        QVERIFY(!admin->isBulkPick());
        QVERIFY(!row->permanent);
        // Spotlight's copy of a path found by name is not listed twice.
        QCOMPARE(idsIn(rows, "Spotlight results"),
                 QStringList({f.home.file("elsewhere/acme.log")}));
        // Nothing is ticked for the user.
        for (const ScanItem &r : rows)
            QVERIFY(!r.isSafePick());
    }

    void everyOtherSource()
    {
        Fixture f;
        f.roots.allowAutomation = true;
        const QString agent = f.home.write("Library/LaunchAgents/org.helper.plist",
                                           "<string>/Applications/Acme.app/x</string>");
        const QString daemon =
            f.home.write("sys/LaunchDaemons/org.daemon.plist", "<string>com.acme.daemon</string>");
        f.home.write("sys/LaunchDaemons/org.quiet.plist", "<string>nothing</string>");
        f.home.write(".zshrc", "export PATH=$PATH\nexport ACME_API_KEY=sk-live-123456\n"
                               "alias acme='acme --fast'\n# acme " +
                                   QByteArray(120, 'x') + "\n");
        f.home.write(".bashrc", "nothing here\n");
        f.home.write("sys/hosts", "127.0.0.1 localhost\n0.0.0.0 telemetry.acme.com\n");

        // The launch agent's name doesn't match, so step 1 leaves it to step 5.
        const QList<ScanItem> rows = TraceSearch::findTraces("acme", f.roots);
        const ScanItem *user = rowWithID(rows, agent);
        QVERIFY(user);
        QCOMPARE(user->group, QString("Launch agents & daemons"));
        QCOMPARE(user->subtitle, f.home.file("Library/LaunchAgents") + "  ·  references “acme”");
        QCOMPARE(user->action, ScanItem::Action::CommandThenTrash);
        QCOMPARE(user->command,
                 "launchctl bootout gui/501 " + shellQuoted(agent) + " 2>/dev/null; true");
        QCOMPARE(rowWithID(rows, daemon)->action, ScanItem::Action::Admin);
        QVERIFY(!rowWithID(rows, f.home.file("sys/LaunchDaemons/org.quiet.plist")));

        const ScanItem *receipt = rowWithID(rows, "pkg:com.acme.tool.pkg");
        QVERIFY(receipt);
        QCOMPARE(receipt->subtitle,
                 QString("installer receipt · 3 files recorded · pkgutil --forget"));
        QCOMPARE(receipt->command, QString("pkgutil --forget 'com.acme.tool.pkg'"));
        QVERIFY(!rowWithID(rows, "pkg:bad$acme"));

        QCOMPARE(idsIn(rows, "Login items"), QStringList({"login:Acme Helper", "login:acme sync"}));
        QCOMPARE(idsIn(rows, "Preference domains"),
                 QStringList({"defaults:com.acme.app", "defaults:acme's"}));
        QCOMPARE(rowWithID(rows, "defaults:com.acme.app")->command,
                 QString("defaults delete 'com.acme.app'"));
        QCOMPARE(rowWithID(rows, "defaults:acme's")->command,
                 QString("defaults delete 'acme'\\''s'"));
        QCOMPARE(rowWithID(rows, "login:Acme Helper")->command,
                 QString("osascript -e 'tell application \"System Events\" to delete login item "
                         "\"Acme Helper\"'"));

        // Profiles are shown by the name of what matched, never its value.
        const ScanItem *profile = rowWithID(rows, "rc:" + f.home.file(".zshrc"));
        QVERIFY(profile);
        QCOMPARE(profile->action, ScanItem::Action::None);
        QCOMPARE(profile->subtitle, QString("3 lines mention “acme”. Edit by hand: "
                                            "export ACME_API_KEY=••••"));
        QVERIFY(!rowWithID(rows, "rc:" + f.home.file(".bashrc")));
        QCOMPARE(rowWithID(rows, "hosts")->subtitle,
                 QString("contains “acme”. Edit with admin rights"));
        QCOMPARE(rowWithID(rows, "crontab")->subtitle,
                 QString("a cron entry mentions “acme”  ·  crontab -e"));

        QStringList keychain;
        for (const ScanItem &row : rows) {
            if (row.group == "Keychain") {
                keychain << row.title;
                QCOMPARE(row.action, ScanItem::Action::None);
            }
        }
        QCOMPARE(keychain, QStringList({"\"svce\"<blob>=••••", "\"labl\"<blob>=••••"}));
        for (const ScanItem &row : rows) {
            QVERIFY(!row.title.contains("sk-live") && !row.subtitle.contains("sk-live"));
            QVERIFY(!row.id.contains("acme-api") && !row.title.contains("Acme token"));
        }
    }

    void withoutAutomationNoSystemEventsOrKeychain()
    {
        Fixture f;
        const QList<ScanItem> rows = TraceSearch::findTraces("acme", f.roots);
        QVERIFY(idsIn(rows, "Login items").isEmpty());
        QVERIFY(idsIn(rows, "Keychain").isEmpty());
        QVERIFY(f.args("osascript").isEmpty());
        QVERIFY(f.args("security").isEmpty());
    }

    void shortLineExcerptAndLongLine()
    {
        Fixture f;
        const QByteArray longLine = "   # acme " + QByteArray(120, 'y') + "   ";
        f.home.write(".profile", longLine + "\n");
        const QList<ScanItem> rows = TraceSearch::findTraces("acme", f.roots);
        const ScanItem *profile = rowWithID(rows, "rc:" + f.home.file(".profile"));
        QVERIFY(profile);
        const QString excerpt = profile->subtitle.section(": ", 1);
        QCOMPARE(excerpt.size(), 80);
        QVERIFY(excerpt.startsWith("# acme yyy"));
    }

    void matching_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("expected");
        QTest::newRow("case") << "COM.ACME.TOOL"
                              << "acme" << true;
        QTest::newRow("composed vs decomposed")
            << QString::fromUtf8("Caf\xC3\xA9 App") << QString::fromUtf8("cafe\xCC\x81") << true;
        QTest::newRow("absent") << "other"
                                << "acme" << false;
    }

    void matching()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, expected);
        QCOMPARE(TraceSearch::mentions(text, query), expected);
    }

    void masking_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("export") << "export VENDOR_API_KEY=abc123"
                                << "export VENDOR_API_KEY=••••";
        QTest::newRow("no value") << "alias acme='x'"
                                  << "alias acme=••••";
        QTest::newRow("nothing to hide") << "# acme settings"
                                         << "# acme settings";
    }

    void masking()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        QCOMPARE(TraceSearch::masked(line), shown);
    }

    // Through the real /bin/zsh -lc: every part of the query reaches the tools as one word.
    void hostileQueryRunsNothing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("command substitution") << "acme$(touch $HOME/pwned)";
        QTest::newRow("backtick") << "acme`touch $HOME/pwned`";
        QTest::newRow("quotes") << "acme'\"; touch $HOME/pwned; \"'";
        QTest::newRow("backslash") << "acme\\\"$(touch $HOME/pwned)";
        QTest::newRow("leading dash") << "-f/etc/passwd";
    }

    void hostileQueryRunsNothing()
    {
        QFETCH(QString, query);
        Fixture f;
        f.roots.allowAutomation = true;
        (void)TraceSearch::findTraces(query, f.roots);
        const QString s = TraceSearch::shellForm(query.trimmed());
        QVERIFY(!QFile::exists(f.home.file("pwned")));
        const QStringList mdfind = f.args("mdfind");
        QCOMPARE(mdfind.value(0), QString("-name"));
        QCOMPARE(mdfind.value(1), s);
        QCOMPARE(mdfind.value(2), "kMDItemCFBundleIdentifier == '*" + s + "*'c");
        QVERIFY(f.args("security").contains("dump-keychain"));
    }

    // Nothing but quotes leaves nothing to search for: Spotlight and the keychain would list
    // everything.
    void onlyQuotesAsksNoTool()
    {
        Fixture f;
        f.roots.allowAutomation = true;
        (void)TraceSearch::findTraces("'\"'", f.roots);
        QVERIFY(f.args("mdfind").isEmpty());
        QVERIFY(f.args("security").isEmpty());
    }

    // A three-letter query can match thousands of names; each row costs a du.
    void nameMatchesAreCapped()
    {
        Fixture f;
        f.roots.maxNameMatches = 3;
        for (int i = 0; i < 5; ++i)
            f.home.write(QString("Library/Caches/acme-%1").arg(i), "x");
        f.home.write("Library/acme-top", "x");
        bool cut = false;
        const QList<ScanItem> rows = TraceSearch::findTraces("acme", f.roots, &cut);
        QCOMPARE(idsIn(rows, "Files named like “acme”").size(), 3);
        QVERIFY(cut);

        // Exactly as many as the cap: nothing was left out, so nothing is said to be.
        f.roots.maxNameMatches = 6;
        QCOMPARE(
            idsIn(TraceSearch::findTraces("acme", f.roots, &cut), "Files named like “acme”").size(),
            6);
        QVERIFY(!cut);
    }

    void aNameWithALineFeedIsOneLineAndMeasured()
    {
        Fixture f;
        const QString odd = f.home.mkdir("Library/Caches/acme\nco");
        f.home.write("Library/Caches/acme\nco/.kb", "16");
        const QList<ScanItem> rows = TraceSearch::findTraces("acme", f.roots);
        const ScanItem *row = rowWithID(rows, odd);
        QVERIFY(row);
        // du's line for it is cut at the break; the size is still read.
        QCOMPARE(row->bytes, qint64(16 * 1024));
        QCOMPARE(row->title, QStringLiteral("acme\u240Aco"));
        QVERIFY(!row->subtitle.contains(u'\n'));
    }

    void namesThatAreNotTextAreLeftOutAndCounted()
    {
        Fixture f;
        const QByteArray caches = QFile::encodeName(f.home.mkdir("Library/Caches"));
        QVERIFY(QDir().mkdir(QFile::decodeName(caches) + "/plain-acme"));
        QVERIFY(::mkdir((caches + "/acme-\xFF").constData(), 0700) == 0);
        QVERIFY(::mkdir((caches + "/other-\xFF").constData(), 0700) == 0);
        // The look-alike of the first is a name like any other.
        const QString lookAlike = f.home.mkdir("Library/Caches/acme-\uFFFD");
        bool cut = false;
        int unnamed = -1;
        const QList<ScanItem> rows = TraceSearch::findTraces("acme", f.roots, &cut, &unnamed);
        QStringList found = idsIn(rows, "Files named like “acme”");
        found.sort();
        QCOMPARE(found, (QStringList{lookAlike, f.home.file("Library/Caches/plain-acme")}));
        // Only the one that would have been listed is counted.
        QCOMPARE(unnamed, 1);
    }
};

QTEST_GUILESS_MAIN(TestTraceSearch)
#include "tst_TraceSearch.moc"
