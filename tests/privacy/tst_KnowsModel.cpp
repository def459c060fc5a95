#include "KnowsModel.h"
#include "SystemWords.h"
#include "TempHome.h"

#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Keeps a connection open, so rows written in write-ahead-log mode stay in the log
// (un-checkpointed), the way a running browser leaves them.
class Database
{
public:
    explicit Database(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
    }
    ~Database() { sqlite3_close(m_db); }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool exec(const QByteArray &sql)
    {
        char *error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &error);
        if (error)
            qWarning() << error;
        sqlite3_free(error);
        return rc == SQLITE_OK;
    }
    bool walWithoutCheckpoints()
    {
        return exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    }

private:
    sqlite3 *m_db = nullptr;
};

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

SQLResult table(const QList<QStringList> &rows)
{
    SQLResult result;
    result.columns = {"a", "b", "c", "d"};
    result.rows = rows;
    return result;
}

QStringList fieldTexts(const QList<KnowsField> &fields)
{
    QStringList out;
    for (const KnowsField &field : fields)
        out << field.key + u'=' + field.value;
    return out;
}

} // namespace

class TestKnowsModel : public QObject
{
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void downloads();
    void downloadsWithoutAReadableRecordAreNotChecked();
    void timesBeyondAnyDate_data();
    void timesBeyondAnyDate();
    void appUsage();
    void emptyStoresNameTheCause();
    void wifi();
    void historyLines_data();
    void historyLines();
    void historyCounts();
    void visitsMerge();
    void mdls();
    void commands();
    void gathersFixtureHome();
    void chromeOnLinux();
    void reloadPublishesAndClears();
    void lateInspectionIsDropped();
    void specialAndHugeHistories();
};

void TestKnowsModel::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("integer");
    QTest::newRow("integer") << "42" << true << true;
    QTest::newRow("signed") << "+42" << true << true;
    QTest::newRow("negative") << "-3" << true << true;
    QTest::newRow("real") << "712345678.25" << true << false;
    QTest::newRow("exponent") << "1e3" << true << false;
    QTest::newRow("leading blank") << " 4" << false << false;
    QTest::newRow("trailing text") << "4x" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestKnowsModel::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(bool, integer);
    QCOMPARE(KnowsModel::parseNumber(text).has_value(), number);
    QCOMPARE(KnowsModel::parseInteger(text).has_value(), integer);
}

void TestKnowsModel::downloads()
{
    const QList<KnowsDownload> downloads = KnowsModel::parseDownloads(table({
        {"0", "Safari", "", "https://origin.example/page"},
        {"-5", "Chrome", "https://cdn.example/a.zip", "https://origin.example"},
        {"abc", "Mail", "", ""},
        {"700000000.5", "Safari", "https://x/y.dmg", ""},
        {"1", "short row", ""},
    }));
    QCOMPARE(downloads.size(), 4);
    QCOMPARE(downloads.at(0).from, QStringLiteral("https://origin.example/page"));
    QVERIFY(!downloads.at(0).hasDate());
    QCOMPARE(downloads.at(1).from, QStringLiteral("https://cdn.example/a.zip"));
    QVERIFY(!downloads.at(1).hasDate());
    QVERIFY(downloads.at(2).from.isEmpty());
    QVERIFY(!downloads.at(2).hasDate());
    // Seconds since 2001-01-01 UTC.
    QCOMPARE(downloads.at(3).date, utc(2001, 1, 1).addMSecs(700000000500LL));
    QVERIFY(downloads.at(0).id != downloads.at(1).id);
}

void TestKnowsModel::timesBeyondAnyDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("chrome"); // else seconds since 2001
    QTest::newRow("seconds past what milliseconds hold") << "1e20" << false;
    QTest::newRow("seconds near the largest double") << "1.7e308" << false;
    QTest::newRow("infinite seconds") << "inf" << false;
    QTest::newRow("not a number") << "nan" << false;
    QTest::newRow("microseconds past what milliseconds hold") << "1e26" << true;
    QTest::newRow("infinite microseconds") << "infinity" << true;
}

// History and download times come from other programs' databases: a value no date can
// hold reads as no date rather than being converted blindly.
void TestKnowsModel::timesBeyondAnyDate()
{
    QFETCH(QString, text);
    QFETCH(bool, chrome);
    const QDateTime date =
        chrome ? KnowsModel::fromChromeTime(text) : KnowsModel::fromReferenceDate(text);
    QVERIFY2(!date.isValid(), qPrintable(date.toString(Qt::ISODate)));
}

void TestKnowsModel::appUsage()
{
    const QList<KnowsAppUsage> usage = KnowsModel::parseAppUsage(
        table({{"com.apple.Safari", "3600.5"}, {"com.zero", "0"}, {"com.bad", "x"}}));
    QCOMPARE(usage.size(), 1);
    QCOMPARE(usage.first().seconds, 3600.5);
    QVERIFY(KnowsModel::parseAppUsage(table({})).isEmpty());
    SQLResult failed;
    failed.error = QStringLiteral("no such table: ZOBJECT");
    QVERIFY(KnowsModel::parseAppUsage(failed).isEmpty());
}

// An empty timeline or history names the real cause: Full Disk Access only for a store that
// is there and may not be read.
void TestKnowsModel::emptyStoresNameTheCause()
{
    using State = StoreAccess::State;
    SQLResult failed;
    failed.error = QStringLiteral("no such table: ZOBJECT");
    QCOMPARE(KnowsModel::appUsageNote(State::Missing, {}),
             onThisSystem("No app-usage database was found on this Mac.",
                          "No app-usage database was found on this computer."));
    QCOMPARE(KnowsModel::appUsageNote(State::Readable, failed),
             QStringLiteral("The app-usage database could not be read: no such table: ZOBJECT"));
    QCOMPARE(KnowsModel::appUsageNote(State::Readable, table({})),
             QStringLiteral("No app-usage data recorded."));
    QCOMPARE(KnowsModel::appUsageNote(State::Unreadable, {}),
             StoreAccess::unreadableText(QStringLiteral("the app-usage database")));
    QCOMPARE(KnowsModel::historyNote(State::Missing, State::Missing),
             onThisSystem("No browser history was found on this Mac.",
                          "No browser history was found on this computer."));
    QCOMPARE(KnowsModel::historyNote(State::Readable, State::Missing),
             QStringLiteral("No browser history recorded."));
    QCOMPARE(KnowsModel::historyNote(State::Unreadable, State::Readable),
             StoreAccess::unreadableText(QStringLiteral("Safari's history")));
    QVERIFY(!StoreAccess::unreadableText(QStringLiteral("x")).contains(u"Full Disk Access") ||
            StoreAccess::hasFullDiskAccess());
}

void TestKnowsModel::wifi()
{
    QCOMPARE(KnowsModel::parseWifi("Preferred networks on en0:\n\tHome Net\n\t  \n\tCafé 5G \n"),
             (QStringList{"Home Net", "Café 5G"}));
    QVERIFY(KnowsModel::parseWifi("").isEmpty());
}

void TestKnowsModel::historyLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("command");
    QTest::newRow("extended") << ": 1700000000:0;git status"
                              << "git status";
    QTest::newRow("extended with semicolons") << ": 1:2;a; b"
                                              << "a; b";
    QTest::newRow("semicolon without colon") << "echo a; echo b"
                                             << "echo a; echo b";
    QTest::newRow("colon without semicolon") << ": just a colon"
                                             << ": just a colon";
}

void TestKnowsModel::historyLines()
{
    QFETCH(QString, line);
    QFETCH(QString, command);
    QCOMPARE(KnowsModel::commandOfHistoryLine(line), command);
}

void TestKnowsModel::historyCounts()
{
    QStringList zsh;
    for (int i = 0; i < 600; ++i)
        zsh << QStringLiteral(": %1:0;cmd %1").arg(i);
    qint64 count = 0;
    QStringList recent;
    KnowsModel::addHistory(zsh.join(u'\n') + u'\n', count, recent);
    KnowsModel::addHistory("ls\n\npwd\n", count, recent);
    QCOMPARE(count, 602);
    QCOMPARE(recent.size(), 42);
    QCOMPARE(recent.first(), QStringLiteral("cmd 599"));
    QCOMPARE(recent.at(39), QStringLiteral("cmd 560"));
    QCOMPARE(recent.at(40), QStringLiteral("pwd"));
}

void TestKnowsModel::visitsMerge()
{
    const QDateTime t = utc(2026, 1, 1, 12);
    QList<KnowsVisit> safari = {{"s1", "Safari", "", "https://same", t},
                                {"s2", "Safari", "", "https://nodate", {}}};
    QList<KnowsVisit> chrome = {{"c1", "Chrome", "T", "https://same", t},
                                {"c2", "Chrome", "N", "https://newer", t.addSecs(60)}};
    QStringList ids;
    for (const KnowsVisit &v : KnowsModel::mergeVisits(safari, chrome))
        ids << v.id;
    QCOMPARE(ids, (QStringList{"c2", "s1", "c1", "s2"}));

    safari.clear();
    chrome.clear();
    for (int i = 0; i < 30; ++i) {
        safari.append({QString::number(i), "Safari", "", "u", t.addSecs(i * 2)});
        chrome.append({QString::number(100 + i), "Chrome", "", "u", t.addSecs(i * 2 + 1)});
    }
    const QList<KnowsVisit> merged = KnowsModel::mergeVisits(safari, chrome);
    QCOMPARE(merged.size(), 40);
    QCOMPARE(merged.first().id, QStringLiteral("129"));
    QCOMPARE(merged.last().date, t.addSecs(20));

    // Chrome counts microseconds since 1601.
    QCOMPARE(KnowsModel::fromChromeTime("13300000000000000"),
             QDateTime::fromSecsSinceEpoch(13300000000LL - 11644473600LL, Qt::UTC));
    QVERIFY(!KnowsModel::fromChromeTime("0").isValid());
}

void TestKnowsModel::mdls()
{
    const QString output = "kMDItemContentCreationDate = 2026-01-02 10:11:12 +0000\n"
                           "kMDItemContentType         = \"public.zip-archive\"\n"
                           "kMDItemDisplayName         = \"it's = here.zip\"\n"
                           "kMDItemDownloadedDate      = (\n"
                           "    \"2026-01-02 10:11:12 +0000\"\n"
                           ")\n"
                           "kMDItemLastUsedDate        = (null)\n"
                           "kMDItemWhereFroms          = (\n"
                           "    \"https://dl.example/file.zip?a=b\",\n"
                           "    \"https://example.com/\"\n"
                           ")\n"
                           "kMDItemFSCustom            = 7\n"
                           "garbage line without equals\n"
                           "kMDItemEmpty =\n";
    QCOMPARE(fieldTexts(KnowsModel::parseMdls(output)),
             (QStringList{"Created=2026-01-02 10:11:12 +0000", "Type=public.zip-archive",
                          "Name=it's = here.zip", "Downloaded on=2026-01-02 10:11:12 +0000",
                          "Downloaded from=https://dl.example/file.zip?a=b,\n    "
                          "https://example.com/",
                          "FSCustom=7"}));
    QVERIFY(KnowsModel::parseMdls("kMDItemDisplayName = (null)\n").isEmpty());
    // A list cut off at the end of the output.
    QCOMPARE(fieldTexts(KnowsModel::parseMdls("kMDItemWhereFroms = (\n    \"a\"")),
             (QStringList{"Downloaded from=a"}));
}

void TestKnowsModel::commands()
{
    QCOMPARE(KnowsModel::inspectCommand("/tmp/it's.zip"),
             QStringLiteral("mdls -name kMDItemDisplayName -name kMDItemWhereFroms -name "
                            "kMDItemDownloadedDate -name kMDItemLastUsedDate -name "
                            "kMDItemUseCount -name kMDItemContentCreationDate -name "
                            "kMDItemContentType -name kMDItemPhysicalSize '/tmp/it'\\''s.zip' "
                            "2>/dev/null"));
    QCOMPARE(KnowsModel::clearDownloadsCommand("/h/Q"),
             QStringLiteral("sqlite3 '/h/Q' 'DELETE FROM LSQuarantineEvent;' 2>/dev/null; true"));
}

void TestKnowsModel::gathersFixtureHome()
{
    TempHome home;
    const KnowsPaths paths = KnowsPaths::forHome(home.path());

    Database quarantine(paths.downloads);
    QVERIFY(quarantine.exec(
        "CREATE TABLE LSQuarantineEvent (LSQuarantineEventIdentifier TEXT, "
        "LSQuarantineTimeStamp REAL, LSQuarantineAgentName TEXT, LSQuarantineDataURLString TEXT, "
        "LSQuarantineOriginURLString TEXT);"
        "INSERT INTO LSQuarantineEvent VALUES ('1', 700000000, 'Safari', 'https://a/x.dmg', '');"
        "INSERT INTO LSQuarantineEvent VALUES ('2', 800000000, 'Chrome', '', 'https://b/');"));

    Database knowledge(paths.appUsage);
    QVERIFY(knowledge.exec("CREATE TABLE ZOBJECT (ZSTREAMNAME TEXT, ZVALUESTRING TEXT, "
                           "ZSTARTDATE REAL, ZENDDATE REAL);"));

    Database safari(paths.safariHistory);
    QVERIFY(safari.exec("CREATE TABLE history_items (id INTEGER PRIMARY KEY, url TEXT);"
                        "CREATE TABLE history_visits (id INTEGER PRIMARY KEY, history_item "
                        "INTEGER, visit_time REAL);"));
    QVERIFY(safari.walWithoutCheckpoints());
    QVERIFY(safari.exec("INSERT INTO history_items VALUES (1, 'https://safari.example/');"
                        "INSERT INTO history_visits VALUES (1, 1, 790000000);"));
    QVERIFY(QFileInfo(paths.safariHistory + "-wal").size() > 0);

    home.write(".zsh_history", ": 1700000000:0;echo caf\xff\n: 1700000001:0;ls -la\n");
    home.write(".bash_history", "pwd\n");

    home.installScript("mdutil",
                       "#!/bin/sh\n[ \"$2\" = / ] && printf '/:\\n\\tIndexing enabled. \\n'\n");
    home.installScript("networksetup", QByteArrayLiteral(R"sh(#!/bin/sh
case "$1" in
-listallhardwareports) printf 'Hardware Port: Ethernet\nDevice: en1\n\nHardware Port: Wi-Fi\nDevice: en0\n' ;;
-listpreferredwirelessnetworks) printf 'Preferred networks on %s:\n\tHome\n\tWork Net\n' "$2" ;;
esac
)sh"));

    const KnowsModel::Gathered g = KnowsModel::gather(paths);
    QCOMPARE(g.downloads.size(), 2);
    QCOMPARE(g.downloadsNotChecked, QString());
    QCOMPARE(g.downloads.at(0).app, QStringLiteral("Chrome"));
    QCOMPARE(g.downloads.at(0).from, QStringLiteral("https://b/"));
    QCOMPARE(g.downloads.at(1).date, utc(2001, 1, 1).addSecs(700000000));
    QCOMPARE(g.spotlight, QStringLiteral("/:\n\tIndexing enabled."));
    QVERIFY(g.appUsage.isEmpty());
    // The fixture's knowledge database holds no usage: nothing to ask access for.
    QVERIFY(!g.knowledgeNeedsFDA);
    QCOMPARE(g.appUsageNote, QStringLiteral("No app-usage data recorded."));
    QCOMPARE(g.wifi, (QStringList{"Home", "Work Net"}));
    QCOMPARE(g.shellCount, 3);
    QCOMPARE(g.shellRecent, (QStringList{"ls -la", "echo caf\uFFFD", "pwd"}));
    QCOMPARE(g.safariCount, 1);
    QCOMPARE(g.visits.size(), 1);
    QCOMPARE(g.visits.first().url, QStringLiteral("https://safari.example/"));
    QCOMPARE(g.visits.first().browser, QStringLiteral("Safari"));
    QCOMPARE(g.chromeCount, 0);
}

void TestKnowsModel::downloadsWithoutAReadableRecordAreNotChecked()
{
    TempHome home;
    const KnowsPaths paths = KnowsPaths::forHome(home.path());
    KnowsModel::Gathered g = KnowsModel::gather(paths);
    QVERIFY(g.downloads.isEmpty());
    QCOMPARE(g.downloadsNotChecked,
             QStringLiteral("Not checked: this system keeps no download history here."));

    home.write(paths.downloads.mid(home.path().size() + 1), "not a database at all");
    g = KnowsModel::gather(paths);
    QVERIFY(g.downloads.isEmpty());
    QVERIFY2(
        g.downloadsNotChecked.startsWith("Not checked: the download history could not be read ("),
        qPrintable(g.downloadsNotChecked));

    // A record that holds no event is read: nothing recorded, and that is a verdict.
    QFile::remove(paths.downloads);
    Database quarantine(paths.downloads);
    QVERIFY(quarantine.exec("CREATE TABLE LSQuarantineEvent (LSQuarantineTimeStamp REAL, "
                            "LSQuarantineAgentName TEXT, LSQuarantineDataURLString TEXT, "
                            "LSQuarantineOriginURLString TEXT);"));
    g = KnowsModel::gather(paths);
    QVERIFY(g.downloads.isEmpty());
    QCOMPARE(g.downloadsNotChecked, QString());
}

void TestKnowsModel::chromeOnLinux()
{
    TempHome home;
    QCOMPARE(KnowsPaths::forHome(home.path()).chromeHistory,
             home.file("Library/Application Support/Google/Chrome/Default/History"));
    const QString chromium = home.file(".config/chromium/Default/History");
    Database db(chromium);
    QVERIFY(db.exec("CREATE TABLE urls (id INTEGER PRIMARY KEY, url TEXT, title TEXT, "
                    "last_visit_time INTEGER);"));
    QVERIFY(db.walWithoutCheckpoints());
    QVERIFY(db.exec("INSERT INTO urls VALUES (1, 'https://c.example/', 'C', 13300000000000000);"
                    "INSERT INTO urls VALUES (2, 'https://d.example/', 'D', 0);"));
    const KnowsPaths paths = KnowsPaths::forHome(home.path());
    QCOMPARE(paths.chromeHistory, chromium);
    const KnowsModel::Gathered g = KnowsModel::gather(paths);
    QCOMPARE(g.chromeCount, 2);
    QCOMPARE(g.visits.size(), 2);
    QCOMPARE(g.visits.at(0).title, QStringLiteral("C"));
    QVERIFY(!g.visits.at(1).hasDate());
}

void TestKnowsModel::reloadPublishesAndClears()
{
    TempHome home;
    KnowsModel model;
    model.setPaths(KnowsPaths::forHome(home.path()));
    {
        Database quarantine(model.paths().downloads);
        QVERIFY(quarantine.exec("CREATE TABLE LSQuarantineEvent (LSQuarantineTimeStamp REAL, "
                                "LSQuarantineAgentName TEXT, LSQuarantineDataURLString TEXT, "
                                "LSQuarantineOriginURLString TEXT);"
                                "INSERT INTO LSQuarantineEvent VALUES (1, 'A', 'u', '');"));
    }
    home.write(".bash_history", "one\ntwo\n");
    QSignalSpy loading(&model, &KnowsModel::isLoadingChanged);
    QFuture<void> reload = model.reload();
    QVERIFY(model.isLoading());
    QTRY_VERIFY(reload.isFinished());
    QVERIFY(model.hasLoaded());
    QVERIFY(!model.isLoading());
    QCOMPARE(model.downloadCount(), 1);
    QCOMPARE(model.shellCount(), 2);

    QFuture<void> clear = model.clearDownloadHistory();
    QTRY_VERIFY(clear.isFinished());
    QCOMPARE(model.downloadCount(), 0);
    QVERIFY(QFileInfo::exists(model.paths().downloads));

    // Only the history files that exist are emptied; none is created.
    clear = model.clearShellHistory();
    QTRY_VERIFY(clear.isFinished());
    QCOMPARE(QFileInfo(home.file(".bash_history")).size(), 0);
    QVERIFY(!QFileInfo::exists(home.file(".zsh_history")));
    QCOMPARE(model.shellCount(), 0);
    QCOMPARE(model.shellClearStatus(), QString());

    // A history that is a link to another file is left as it is, and the card says why.
    const QString decoy = home.write("Documents/decoy.txt", "keep me\n");
    QVERIFY(QFile::remove(home.file(".bash_history")));
    QVERIFY(QFile::link(decoy, home.file(".bash_history")));
    clear = model.clearShellHistory();
    QTRY_VERIFY(clear.isFinished());
    QCOMPARE(*TempHome::readNative(QFile::encodeName(decoy)), QByteArray("keep me\n"));
    QCOMPARE(model.shellClearStatus(),
             QStringLiteral("~/.bash_history is a link to another file, so it was left as it is."));
}

void TestKnowsModel::lateInspectionIsDropped()
{
    TempHome home;
    // The first file's answer comes late; the second's at once.
    home.installScript("mdls", QByteArrayLiteral(R"sh(#!/bin/sh
for last; do :; done
case "$last" in
*slow*) while [ ! -f "$HOME/go" ]; do sleep 0.05; done; echo 'kMDItemDisplayName = "slow"' ;;
*) echo 'kMDItemDisplayName = "fast"' ;;
esac
)sh"));
    KnowsModel model;
    QFuture<void> slow = model.inspect(home.file("slow.txt"));
    QFuture<void> fast = model.inspect(home.file("fast.txt"));
    QCOMPARE(model.inspectPath(), home.file("fast.txt"));
    QTRY_VERIFY(fast.isFinished());
    home.write("go", "");
    QTRY_VERIFY(slow.isFinished());
    QCOMPARE(fieldTexts(model.inspectFields()), (QStringList{"Name=fast"}));

    home.installScript("mdls", "#!/bin/sh\necho 'kMDItemDisplayName = (null)'\n");
    QFuture<void> none = model.inspect(home.file("unknown"));
    QTRY_VERIFY(none.isFinished());
    QCOMPARE(
        fieldTexts(model.inspectFields()),
        (QStringList{"Nothing indexed=Spotlight doesn't have any info saved about this file."}));
}

QTEST_GUILESS_MAIN(TestKnowsModel)
#include "tst_KnowsModel.moc"

// A history that is a named pipe would make `tail` wait for ever; one made of an endless
// line would come back whole. Both are read with a bound and nothing waits.
void TestKnowsModel::specialAndHugeHistories()
{
    TempHome home;
    KnowsModel model;
    model.setPaths(KnowsPaths::forHome(home.path()));
    QCOMPARE(::mkfifo(QFile::encodeName(home.file(".zsh_history")).constData(), 0600), 0);
    home.write(".bash_history", QByteArray(3 << 20, 'x') + "\nls\nwhoami\n");

    QFuture<void> reload = model.reload();
    QTRY_VERIFY_WITH_TIMEOUT(reload.isFinished(), kTryLimitMs);
    QCOMPARE(model.shellCount(), 2);
    QCOMPARE(model.shellRecent(), (QStringList{"whoami", "ls"}));

    QFuture<void> clear = model.clearShellHistory();
    QTRY_VERIFY_WITH_TIMEOUT(clear.isFinished(), kTryLimitMs);
    QCOMPARE(QFileInfo(home.file(".bash_history")).size(), 0);
    struct stat info = {};
    QCOMPARE(::lstat(QFile::encodeName(home.file(".zsh_history")).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
    QVERIFY(!model.isLoading());

    // The one line there is, even when it began before the bound, is still a command.
    home.write(".bash_history", QByteArray(3 << 20, 'y'));
    QCOMPARE(KnowsModel::historyTail(home.file(".bash_history")).size(),
             KnowsModel::kHistoryReadLimit);
}
