#include "AppDomains.h"
#include "DeviceModel.h"
#include "PlainBackup.h"
#include "SQLite.h"
#include "SqlFixture.h"
#include "SyntheticBackup.h"
#include "TempHome.h"
#include "ThreatScan.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <array>

namespace {

using Database = BackupQueries::Database;

// A database file of the test's own, read as it is.
std::optional<Database> at(const QString &path)
{
    return Database{path, std::nullopt, false};
}

using Findings = QList<DeviceModel::ThreatFinding>;
using Domains = QList<DeviceModel::DomainSummary>;

const QString kHome = QStringLiteral("HomeDomain");

template<typename T> bool waitFor(const QFuture<T> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, kTryLimitMs);
}

QStringList titlesOf(const Findings &findings)
{
    QStringList titles;
    for (const auto &f : findings)
        titles << QString::number(f.severity) + u' ' + f.title;
    return titles;
}

QString quoted(const char *id)
{
    return QStringLiteral("\u201c") + QLatin1StringView(id) + QStringLiteral("\u201d");
}

QByteArray db(const QByteArray &sql)
{
    return PlainBackup::databaseBytes(sql);
}

// Every status the model shows from now on, in order.
class StatusLog
{
public:
    explicit StatusLog(DeviceModel &model)
    {
        QObject::connect(&model, &DeviceModel::statusChanged, &m_context,
                         [this, &model] { m_seen << model.status(); });
    }
    [[nodiscard]] const QStringList &seen() const { return m_seen; }

private:
    QObject m_context;
    QStringList m_seen;
};

// Every file of a folder with a digest of its bytes: what "never written" is checked against.
QStringList folderState(const QString &folder)
{
    QStringList state;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        state
            << path + u' ' +
                   QString::fromLatin1(
                       QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
    }
    state.sort();
    return state;
}

// A database of the owner's app in which rows were written and then deleted, the way a
// phone leaves them: the deleted rows' bytes stay in free pages and freeblocks.
QByteArray withDeletedRows(const QByteArray &schema, const QByteArray &table,
                           const QByteArray &column, const QList<QByteArray> &deleted,
                           const QList<QByteArray> &kept = {})
{
    QByteArray sql = "PRAGMA secure_delete=OFF; PRAGMA page_size=1024; " + schema + "; BEGIN;";
    const auto insert = [&](const QByteArray &text) {
        QByteArray escaped = text;
        escaped.replace('\'', "''");
        sql += "INSERT INTO " + table + "(" + column + ") VALUES ('" + escaped + "');";
    };
    for (const QByteArray &text : deleted)
        insert(text);
    for (const QByteArray &text : kept)
        insert(text);
    sql += "COMMIT; DELETE FROM " + table + " WHERE " + column + " IN (";
    for (qsizetype i = 0; i < deleted.size(); ++i) {
        QByteArray escaped = deleted.at(i);
        escaped.replace('\'', "''");
        sql += (i ? ",'" : "'") + escaped + "'";
    }
    sql += ");";
    return db(sql);
}

QList<QByteArray> deletedMessages()
{
    return {"Meet me at the station at nine", "https://example.org/reset?token=abc",
            "anna.berg@example.com", "+49 170 1234567"};
}

QByteArray smsLike()
{
    return withDeletedRows("CREATE TABLE message(ROWID INTEGER PRIMARY KEY, text TEXT)", "message",
                           "text", deletedMessages(), {"Still here and not deleted"});
}

QByteArray photosLike()
{
    return withDeletedRows("CREATE TABLE ZASSET(Z_PK INTEGER PRIMARY KEY, ZFILENAME TEXT)",
                           "ZASSET", "ZFILENAME", {"IMG_0042.HEIC", "IMG_0043.MOV"});
}

QByteArray voicemailLike()
{
    return withDeletedRows("CREATE TABLE voicemail(ROWID INTEGER PRIMARY KEY, sender TEXT)",
                           "voicemail", "sender", {"Anna about dinner tonight", "ph +15550100199"});
}

// Whether some trace holds the text (the carver may keep a neighbouring byte or two).
bool hasTrace(const QStringList &traces, const QString &text)
{
    return std::any_of(traces.cbegin(), traces.cend(),
                       [&](const QString &trace) { return trace.contains(text); });
}

Domains domainsOf(const QList<std::pair<const char *, int>> &list)
{
    Domains domains;
    for (const auto &[name, files] : list)
        domains.append({QString::fromLatin1(name), files, 0});
    return domains;
}

} // namespace

class TestBackupScans : public QObject
{
    Q_OBJECT

private slots:
    // --- Threat scan

    void threatDomains_data()
    {
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<QStringList>("titles"); // severity, title

        const QString stalker = QStringLiteral("0 Possible stalkerware: ");
        const QString jailbreak = QStringLiteral("1 Jailbreak artifact: ");

        QTest::newRow("clean") << QStringList{"homedomain", "appdomain-net.whatsapp.whatsapp"}
                               << QStringList{};
        QTest::newRow("two monitoring names in one domain, in list order")
            << QStringList{"appdomain-com.spyera.flexispy"}
            << QStringList{stalker + quoted("flexispy"), stalker + quoted("spyera")};
        QTest::newRow("found in several domains, one finding")
            << QStringList{"appdomain-com.mspy.a", "appdomaingroup-group.com.mspy"}
            << QStringList{stalker + quoted("mspy")};
        QTest::newRow("jailbreak tools")
            << QStringList{"sysdomain-org.coolstar.sileo", "appdomain-com.saurik.cydia",
                           "appdomain-com.tigisoftware.filza"}
            << QStringList{jailbreak + quoted("saurik.cydia"), jailbreak + quoted("coolstar.sileo"),
                           jailbreak + quoted("com.tigisoftware.filza")};
        QTest::newRow("monitoring, then jailbreak")
            << QStringList{"appdomain-zbra.app", "appdomain-com.kidsguard.pro"}
            << QStringList{stalker + quoted("kidsguard"), jailbreak + quoted("zbra")};
        // The domains of an ordinary phone: the profiles' own domain (in every backup), the
        // management daemons' and the managed preferences' are no finding by their names.
        QTest::newRow("a phone's own domains")
            << QStringList{"homedomain",
                           "camerarolldomain",
                           "mediadomain",
                           "keychaindomain",
                           "managedpreferencesdomain",
                           "systempreferencesdomain",
                           "wirelessdomain",
                           "installdomain",
                           "syscontainerdomain-com.apple.managedconfiguration.mdmd",
                           "syscontainerdomain-com.apple.profiled",
                           "syssharedcontainerdomain-systemgroup.com.apple.configurationprofiles",
                           "appdomaingroup-group.com.apple.notes",
                           "appdomain-net.whatsapp.whatsapp"}
            << QStringList{};
    }

    void threatDomains()
    {
        QFETCH(QStringList, domains);
        QFETCH(QStringList, titles);
        QCOMPARE(titlesOf(ThreatScan::domainFindings(domains)), titles);
    }

    // Where a profile is installed: its stub, or the MDM enrolment, in the profiles' folder.
    void profileFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("profile");
        QTest::newRow("a profile's stub")
            << "Library/ConfigurationProfiles/profile-3f2a9c.stub" << true;
        QTest::newRow("MDM enrolment") << "Library/ConfigurationProfiles/MDM.plist" << true;
        QTest::newRow("letter case") << "library/configurationprofiles/Profile-AB.STUB" << true;
        QTest::newRow("the folder's settings")
            << "Library/ConfigurationProfiles/UserSettings.plist" << false;
        QTest::newRow("the truth file")
            << "Library/ConfigurationProfiles/ProfileTruth.plist" << false;
        QTest::newRow("public info")
            << "Library/ConfigurationProfiles/PublicInfo/MCMeta.plist" << false;
        QTest::newRow("a stub deeper down")
            << "Library/ConfigurationProfiles/Old/profile-1.stub" << false;
        QTest::newRow("elsewhere") << "Documents/profile-1.stub" << false;
    }

    void profileFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, profile);
        QCOMPARE(ThreatScan::isProfileFile(path), profile);
    }

    // An opened backup's profiles: the folder with only the settings every phone keeps is no
    // finding; a profile's stub in it is, in the system's own domains only: an app may keep a
    // folder of the same name for itself.
    void scanThreatsFindsInstalledProfiles_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("titles");
        const QString profiles =
            QStringLiteral("SysSharedContainerDomain-systemgroup.com.apple.configurationprofiles");
        const QStringList settings = {"Library/ConfigurationProfiles/UserSettings.plist",
                                      "Library/ConfigurationProfiles/ProfileTruth.plist",
                                      "Library/ConfigurationProfiles/PublicInfo/MCMeta.plist"};
        const QStringList stub =
            settings + QStringList{"Library/ConfigurationProfiles/profile-6b1d.stub"};
        const QStringList found = {QStringLiteral("1 Configuration profile / MDM present")};
        QTest::newRow("no profile") << profiles << settings << QStringList{};
        QTest::newRow("one installed") << profiles << stub << found;
        QTest::newRow("one installed, home folder of older systems") << kHome << stub << found;
        QTest::newRow("an app's own file of that name")
            << "AppDomain-com.example.notes" << stub << QStringList{};
        QTest::newRow("an app group's own MDM file")
            << "AppDomainGroup-group.com.example.notes"
            << QStringList{"Library/ConfigurationProfiles/MDM.plist"} << QStringList{};
        QTest::newRow("an app extension's own stub")
            << "AppDomainPlugin-com.example.notes.share"
            << QStringList{"Library/ConfigurationProfiles/profile-x.stub"} << QStringList{};
    }

    void scanThreatsFindsInstalledProfiles()
    {
        QFETCH(QString, domain);
        QFETCH(QStringList, files);
        QFETCH(QStringList, titles);
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/profiles"));
        PlainBackup backup;
        for (const QString &path : files)
            backup.addFile({domain, path, QByteArray("bplist00")});
        QVERIFY(backup.write(folder));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(waitFor(model.scanThreats()));
        QCOMPARE(titlesOf(model.threatFindings()), titles);

        // The same files unpacked by the device tool: the same verdict.
        const QString unpacked = home.file(QStringLiteral("Backup/unpacked"));
        QVERIFY(backup.writeUnpacked(unpacked));
        BackupSources read;
        read.decryptedPath = unpacked;
        read.extracted = BackupFileList::fromFolder(unpacked);
        QVERIFY(read.extracted);
        QCOMPARE(ThreatScan::hasProfileFiles(read), std::optional<bool>(!titles.isEmpty()));
    }

    // A check whose database was not read found nothing, which is no clean result: the scan
    // names it and why, and the clean sentence is never given then.
    void scanThreatsNamesWhatItCouldNotRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("notChecked");
        QTest::addColumn<QString>("status");

        const QString safariAway =
            QStringLiteral("Safari history (not in this backup, or its file couldn't be reached)");
        const QString messagesAway =
            QStringLiteral("Messages (not in this backup, or its file couldn't be reached)");
        QTest::newRow("both read")
            << "" << QStringList{} << "No known threats found in this backup.";
        QTest::newRow("history listed, its file not stored")
            << "history unstored" << QStringList{safariAway}
            << "No known threats found in what could be read. Not checked: " + safariAway + u'.';
        QTest::newRow("messages behind a linked folder")
            << "messages linked" << QStringList{messagesAway}
            << "No known threats found in what could be read. Not checked: " + messagesAway + u'.';
        QTest::newRow("history that is no database")
            << "history damaged" << QStringList{"Safari history (it couldn't be read)"}
            << "No known threats found in what could be read. Not checked: Safari history (it "
               "couldn't be read).";
        QTest::newRow("a finding beside a check not run")
            << "history unstored, stalkerware" << QStringList{safariAway}
            << "1 potential issue found. Review the security scan. Not checked: " + safariAway +
                   u'.';
    }

    // The threat scan's sentences count in words: one page, one message, one issue.
    void threatSentencesCountInWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one page") << ThreatScan::safariFinding(1).detail
                                  << "1 page that installs a device profile was visited. Profile "
                                     "installs are a common way spyware/monitoring gets onto a "
                                     "phone.";
        QTest::newRow("one message")
            << ThreatScan::messagesFinding(1).detail
            << "1 message contains a link to a configuration profile, a common trick for "
               "getting people to install something they shouldn't.";
        QTest::newRow("two messages")
            << ThreatScan::messagesFinding(2).detail
            << "2 messages contain a link to a configuration profile, a common trick for "
               "getting people to install something they shouldn't.";
        QTest::newRow("one issue")
            << ThreatScan::statusText(1) << "1 potential issue found. Review the security scan.";
        QTest::newRow("two issues")
            << ThreatScan::statusText(2) << "2 potential issues found. Review the security scan.";
    }
    void threatSentencesCountInWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void scanThreatsNamesWhatItCouldNotRead()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, notChecked);
        QFETCH(QString, status);
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/partly"));
        PlainBackup backup;
        const QByteArray history = db("CREATE TABLE history_items(id INTEGER PRIMARY KEY, url "
                                      "TEXT); INSERT INTO history_items(url) VALUES "
                                      "('https://example.com/');");
        if (change.startsWith(u"history unstored"))
            backup.addRow(
                SyntheticBackup::fileIdOf(kHome, QStringLiteral("Library/Safari/History.db")),
                kHome, QStringLiteral("Library/Safari/History.db"));
        else
            backup.addFile({kHome, "Library/Safari/History.db",
                            change == u"history damaged" ? QByteArray(4096, 'x') : history});
        const QString sms = backup.addFile(
            {kHome, "Library/SMS/sms.db",
             db("CREATE TABLE message(ROWID INTEGER PRIMARY KEY, text TEXT);"
                "INSERT INTO message(text) VALUES ('see https://example.org/a.mobileconfig');"
                "DELETE FROM message;")});
        if (change.endsWith(u"stalkerware"))
            backup.addFiles(QStringLiteral("AppDomain-com.mspy.agent"), 1);
        QVERIFY(backup.write(folder));
        if (change == u"messages linked") {
            // The messages database's folder is a link to one outside the backup.
            const QString two = sms.left(2);
            const QString outside = home.mkdir(QStringLiteral("outside"));
            QVERIFY(QDir().rename(folder + u'/' + two, outside + u'/' + two));
            QVERIFY(QFile::link(outside + u'/' + two, folder + u'/' + two));
        }
        const QStringList before = folderState(folder);

        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(waitFor(model.scanThreats()));
        QVERIFY(model.threatScanned());
        QCOMPARE(model.threatsNotChecked(), notChecked);
        QCOMPARE(model.status(), status);
        QCOMPARE(folderState(folder), before);
        // Another backup forgets what this one's scan couldn't read.
        model.closeBackup();
        QVERIFY(model.threatsNotChecked().isEmpty());
    }

    void threatCount_data()
    {
        QTest::addColumn<SQLResult>("result");
        QTest::addColumn<qint64>("count"); // -1: no finding

        const auto cell = [](const char *text) {
            return SQLResult{{"COUNT(*)"}, {{QString::fromLatin1(text)}}, {}};
        };
        QTest::newRow("three") << cell("3") << qint64(3);
        QTest::newRow("zero") << cell("0") << qint64(-1);
        QTest::newRow("negative") << cell("-2") << qint64(-1);
        QTest::newRow("not a number") << cell("3 pages") << qint64(-1);
        QTest::newRow("a fraction") << cell("2.5") << qint64(-1);
        QTest::newRow("no rows") << SQLResult{{"COUNT(*)"}, {}, {}} << qint64(-1);
        QTest::newRow("failed statement")
            << SQLResult{{}, {}, QStringLiteral("no such table: history_items")} << qint64(-1);
    }

    void threatCount()
    {
        QFETCH(SQLResult, result);
        QFETCH(qint64, count);
        QCOMPARE(ThreatScan::positiveCount(result).value_or(-1), count);
    }

    // The scan of an opened plain backup: its domains, a browser history with three profile
    // pages and messages without any; nothing in the backup is written.
    void scanThreatsOfABackup()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/plain"));
        PlainBackup backup;
        backup.addFiles(QStringLiteral("AppDomain-com.MSPY.Agent"), 2);
        backup.addFile(
            {kHome, "Library/Safari/History.db",
             db("CREATE TABLE history_items(id INTEGER PRIMARY KEY, url TEXT);"
                "INSERT INTO history_items(url) VALUES ('https://x.example/a.mobileconfig'),"
                "('https://y.example/get?f=MobileConfig'),('https://z.example/mobileconfig/1'),"
                "('https://example.com/');")});
        backup.addFile({kHome, "Library/SMS/sms.db",
                        db("CREATE TABLE message(ROWID INTEGER PRIMARY KEY, text TEXT);"
                           "INSERT INTO message(text) VALUES ('hello');")});
        QVERIFY(backup.write(folder));
        const QStringList before = folderState(folder);

        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QSignalSpy scanning(&model, &DeviceModel::isScanningThreatsChanged);
        const StatusLog statuses(model);
        QVERIFY(waitFor(model.scanThreats()));

        QCOMPARE(titlesOf(model.threatFindings()),
                 (QStringList{"0 Possible stalkerware: " + quoted("mspy"),
                              "1 Configuration-profile downloads in Safari"}));
        QCOMPARE(model.threatFindings().at(1).detail,
                 QStringLiteral("3 pages that install a device profile were visited. Profile "
                                "installs are a common way spyware/monitoring gets onto a phone."));
        QCOMPARE(statuses.seen(),
                 (QStringList{QStringLiteral("Scanning backup for threats\u2026"),
                              QStringLiteral("2 potential issues found. Review the security "
                                             "scan.")}));
        QVERIFY(model.threatScanned());
        QVERIFY(!model.isScanningThreats());
        QCOMPARE(scanning.count(), 2);
        QCOMPARE(folderState(folder), before);

        // Closing forgets the findings; a scan still running when the backup closes keeps
        // its findings to itself.
        model.closeBackup();
        QVERIFY(model.threatFindings().isEmpty());
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        const QFuture<void> late = model.scanThreats();
        model.closeBackup();
        QVERIFY(waitFor(late));
        QVERIFY(model.threatFindings().isEmpty());
        QVERIFY(!model.threatScanned());
        QVERIFY(!model.isScanningThreats());
    }

    // Without a backup nothing was read: no clean verdict.
    void scanThreatsWithoutBackup()
    {
        TempHome home;
        DeviceModel model;
        QVERIFY(waitFor(model.scanThreats()));
        QVERIFY(model.threatFindings().isEmpty());
        QVERIFY(model.threatScanned());
        QCOMPARE(model.threatsNotChecked().size(), ThreatScan::kChecks);
        QVERIFY2(model.status().startsWith(QStringLiteral("Nothing could be checked: Monitoring "
                                                          "and jailbreak apps")),
                 qPrintable(model.status()));
    }

    // --- Deleted-record traces

    void readableTraces_data()
    {
        QTest::addColumn<QStringList>("fragments");
        QTest::addColumn<QStringList>("kept");

        const QString prose599 = QStringLiteral("ab ") + QString(596, u'x');
        QTest::newRow("length: 4 skipped, 5 kept")
            << QStringList{"ab c", "ab cd"} << QStringList{"ab cd"};
        QTest::newRow("length: 600 kept, 601 skipped")
            << QStringList{prose599 + u'y', prose599 + QStringLiteral("yz")}
            << QStringList{prose599 + u'y'};
        QTest::newRow("length counted after trimming the eight edge characters")
            << QStringList{QStringLiteral("__` %\t\r\n") + QChar(0) + QStringLiteral("ab c%%__")}
            << QStringList{};
        QTest::newRow("edges trimmed")
            << QStringList{QStringLiteral("_`%\tgood morning\r\n") + QChar(0)}
            << QStringList{"good morning"};
        QTest::newRow("image name, then the same in other letters dropped")
            << QStringList{"IMG_0042.HEIC", "img_0042.heic"} << QStringList{"IMG_0042.HEIC"};
        QTest::newRow("media name without a space")
            << QStringList{"holiday.m4a", "scan.pdf"} << QStringList{"holiday.m4a", "scan.pdf"};
        QTest::newRow("single letters are no words")
            << QStringList{"a b c d", "ab cd ef"} << QStringList{"ab cd ef"};
        QTest::newRow("archive marker skips prose")
            << QStringList{"the $archiver of this note"} << QStringList{};
        QTest::newRow("a link is taken first, from its start")
            << QStringList{"see HTTPS://example.org/x $archiver", "go to www.example.org now"}
            << QStringList{"HTTPS://example.org/x $archiver", "www.example.org now"};
        QTest::newRow("three letters and ten digits: neither number nor prose")
            << QStringList{"abc 0123456789", "ab 0123456789"} << QStringList{"ab 0123456789"};
        QTest::newRow("too few or too many digits for a number")
            << QStringList{"+49 1234", "12345678901234567"} << QStringList{};
        QTest::newRow("address needs more than three letters")
            << QStringList{"a@b.c", "anna@example.com"} << QStringList{"anna@example.com"};
        QTest::newRow("schema text")
            << QStringList{"CREATE TABLE message (ROWID INTEGER PRIMARY KEY, text TEXT)",
                           "create index by date on messages",
                           "id integer, body text, data blob and more"}
            << QStringList{};
        QTest::newRow("two column types are still prose")
            << QStringList{"some text about a blob here"}
            << QStringList{"some text about a blob here"};
        QTest::newRow("internal names by their first letters")
            << QStringList{"NSString value here", "crash report found", "ZBACKUP state here",
                           "sqlite_autoindex one two", "Bplist data inside"}
            << QStringList{};
        QTest::newRow("letter share below 0.55")
            << QStringList{"12 34 56 ab cd", "abc def gh 12"} << QStringList{"abc def gh 12"};
        QTest::newRow("letters outside the basic plane count once")
            << QStringList{QStringLiteral("\U0001D400\U0001D401 \U0001D402\U0001D403")}
            << QStringList{QStringLiteral("\U0001D400\U0001D401 \U0001D402\U0001D403")};
        QTest::newRow("duplicates in any letter case, first kept, order kept")
            << QStringList{"Hello there", "second one", "HELLO THERE"}
            << QStringList{"Hello there", "second one"};
    }

    void readableTraces()
    {
        QFETCH(QStringList, fragments);
        QFETCH(QStringList, kept);
        QCOMPARE(DeviceModel::readableTraces(fragments), kept);
    }

    // Deleted rows of an sms-like, a photos-like and a voicemail database carved through the
    // real deleted-text service; a database not given counts nothing.
    void ghostReportFromDatabases()
    {
        TempHome home;
        const QString sms = home.write(QStringLiteral("dbs/sms.db"), smsLike());
        const QString photos = home.write(QStringLiteral("dbs/Photos.sqlite"), photosLike());
        const QString voicemail = home.write(QStringLiteral("dbs/voicemail.db"), voicemailLike());

        const DeviceModel::GhostReport report =
            DeviceModel::buildGhostReport(at(voicemail), at(photos), at(sms));
        QVERIFY(report.scanned);
        QVERIFY(report.notChecked.isEmpty());
        QVERIFY(report.voicemailRead && report.photosRead && report.messagesRead);
        for (const QByteArray &text : deletedMessages())
            QVERIFY2(hasTrace(report.messagesText, QString::fromLatin1(text)), text.constData());
        QVERIFY(!hasTrace(report.messagesText, QStringLiteral("Still here")));
        QVERIFY(hasTrace(report.photosText, QStringLiteral("IMG_0042.HEIC")));
        QVERIFY(hasTrace(report.photosText, QStringLiteral("IMG_0043.MOV")));
        QVERIFY(hasTrace(report.voicemailText, QStringLiteral("Anna about dinner tonight")));
        QVERIFY(hasTrace(report.voicemailText, QStringLiteral("ph +15550100199")));
        QCOMPARE(report.messages, report.messagesText.size());
        QCOMPARE(report.photos, report.photosText.size());
        QCOMPARE(report.voicemail, report.voicemailText.size());
        QVERIFY(!report.messagesCut && !report.photosCut && !report.voicemailCut);

        const DeviceModel::GhostReport partial = DeviceModel::buildGhostReport(
            std::nullopt, at(photos), at(home.file("dbs/missing.db")));
        QVERIFY(partial.scanned);
        QCOMPARE(partial.voicemail, 0);
        QCOMPARE(partial.messages, 0);
        QVERIFY(partial.voicemailText.isEmpty() && partial.messagesText.isEmpty());
        QCOMPARE(partial.photos, report.photos);
        // What wasn't read says nothing either way: it is named, with why.
        QVERIFY(!partial.voicemailRead && partial.photosRead && !partial.messagesRead);
        QCOMPARE(partial.notChecked,
                 (QStringList{"Voicemail (not in this backup)", "Messages (it couldn't be read)"}));
    }

    // More kept traces than a list holds: the count says all, the list the first 3000.
    void ghostListsStopAtTheirCap()
    {
        TempHome home;
        QList<QByteArray> many;
        for (int i = 0; i < 3500; ++i)
            many << "deleted note number " + QByteArray::number(i) + " about lunch";
        const QString path = home.write(QStringLiteral("dbs/sms.db"),
                                        withDeletedRows("CREATE TABLE message(ROWID INTEGER "
                                                        "PRIMARY KEY, text TEXT)",
                                                        "message", "text", many));
        const QStringList kept = DeviceModel::recordTraces(SQLite::deletedFragments(path).pieces);
        QVERIFY2(kept.size() > 3000, qPrintable(QString::number(kept.size())));
        const DeviceModel::GhostReport report =
            DeviceModel::buildGhostReport(std::nullopt, std::nullopt, at(path));
        QCOMPARE(report.messages, kept.size());
        QCOMPARE(report.messagesText, kept.first(3000));
        QVERIFY(report.messagesCut);
    }

    // The scan over an opened plain backup finds the three databases at their places.
    void scanGhostsOfABackup()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/plain"));
        PlainBackup backup;
        backup.addFile({kHome, "Library/SMS/sms.db", smsLike()});
        backup.addFile(
            {QStringLiteral("CameraRollDomain"), "Media/PhotoData/Photos.sqlite", photosLike()});
        backup.addFile({kHome, "Library/Voicemail/voicemail.db", voicemailLike()});
        QVERIFY(backup.write(folder));
        const QStringList before = folderState(folder);

        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(model.voicemailDB());
        // A scan while one runs changes nothing.
        model.setGhostScanning(true);
        model.setStatus(QStringLiteral("kept"));
        QVERIFY(model.scanGhosts().isFinished());
        QCOMPARE(model.status(), QStringLiteral("kept"));
        QVERIFY(!model.ghost().scanned);
        model.setGhostScanning(false);

        QSignalSpy scanning(&model, &DeviceModel::isGhostScanningChanged);
        const StatusLog statuses(model);
        QVERIFY(waitFor(model.scanGhosts()));
        QCOMPARE(scanning.count(), 2);

        const DeviceModel::GhostReport &ghost = model.ghost();
        QVERIFY(ghost.scanned);
        QVERIFY(ghost.voicemail > 0 && ghost.photos > 0 && ghost.messages > 0);
        QVERIFY(hasTrace(ghost.photosText, QStringLiteral("IMG_0042.HEIC")));
        QVERIFY(hasTrace(ghost.voicemailText, QStringLiteral("Anna about dinner tonight")));
        QVERIFY(hasTrace(ghost.messagesText, QStringLiteral("Meet me at the station at nine")));
        QCOMPARE(statuses.seen(),
                 (QStringList{QStringLiteral("Scanning free space for deleted records the phone "
                                             "didn't erase\u2026"),
                              QStringLiteral("Found %1 deleted-record traces still on the device.")
                                  .arg(ghost.voicemail + ghost.photos + ghost.messages)}));
        QVERIFY(!model.isGhostScanning());
        QCOMPARE(folderState(folder), before);
    }

    // A backup decrypted here is read through its own decrypted copies, for both scans.
    void scansOfADecryptedBackup()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/phone"));
        SyntheticBackup encrypted(QStringLiteral("pw"));
        encrypted.addFile({kHome, "Library/SMS/sms.db", smsLike()});
        encrypted.addFile(
            {QStringLiteral("CameraRollDomain"), "Media/PhotoData/Photos.sqlite", photosLike()});
        encrypted.addFile({kHome, "Library/Voicemail/voicemail.db", voicemailLike()});
        encrypted.addFile({kHome, "Library/Safari/History.db",
                           db("CREATE TABLE history_items(id INTEGER PRIMARY KEY, url TEXT);"
                              "INSERT INTO history_items(url) VALUES ('https://a.example/p."
                              "mobileconfig');")});
        QVERIFY(encrypted.write(folder));
        DeviceModel model;
        model.setBackupPath(folder);
        QVERIFY(waitFor(model.decrypt(QStringLiteral("pw"))));
        QVERIFY(model.nativeManifestDB());

        QVERIFY(waitFor(model.scanGhosts()));
        QVERIFY(hasTrace(model.ghost().photosText, QStringLiteral("IMG_0042.HEIC")));
        QVERIFY(hasTrace(model.ghost().voicemailText, QStringLiteral("Anna about dinner tonight")));
        QVERIFY(
            hasTrace(model.ghost().messagesText, QStringLiteral("Meet me at the station at nine")));

        QVERIFY(waitFor(model.scanThreats()));
        QCOMPARE(titlesOf(model.threatFindings()),
                 QStringList{"1 Configuration-profile downloads in Safari"});
    }

    void scanGhostsWithoutBackup()
    {
        TempHome home;
        DeviceModel model;
        QVERIFY(waitFor(model.scanGhosts()));
        QVERIFY(model.ghost().scanned);
        QCOMPARE(model.ghost().messages + model.ghost().photos + model.ghost().voicemail, 0);
        QCOMPARE(model.status(),
                 QStringLiteral("Nothing could be checked: Voicemail (not in this backup), Photos "
                                "database (not in this backup), Messages (not in this backup)."));
    }

    // Only what was read can be clean: a database missing from the backup or unreadable is
    // named as not checked.
    void ghostVerdicts_data()
    {
        QTest::addColumn<QByteArray>("sms");       // empty: not in the backup
        QTest::addColumn<QByteArray>("voicemail"); // empty: not in the backup
        QTest::addColumn<QString>("status");
        const QByteArray clean = db("CREATE TABLE message(ROWID INTEGER PRIMARY KEY, text TEXT);"
                                    "INSERT INTO message(text) VALUES ('still here');");
        QTest::newRow("messages clean, the others missing")
            << clean << QByteArray()
            << "No recoverable deleted records found in what could be read. Not checked: "
               "Voicemail (not in this backup), Photos database (not in this backup).";
        QTest::newRow("messages no database")
            << QByteArray("not a database at all") << clean
            << "No recoverable deleted records found in what could be read. Not checked: "
               "Photos database (not in this backup), Messages (it couldn't be read).";
        QTest::newRow("traces found") << smsLike() << QByteArray()
                                      << "Found 4 deleted-record "
                                         "traces still on the "
                                         "device.";
    }

    void ghostVerdicts()
    {
        QFETCH(QByteArray, sms);
        QFETCH(QByteArray, voicemail);
        QFETCH(QString, status);
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/plain"));
        PlainBackup backup;
        backup.addFile({kHome, "Library/SMS/sms.db", sms});
        if (!voicemail.isEmpty())
            backup.addFile({kHome, "Library/Voicemail/voicemail.db", voicemail});
        QVERIFY(backup.write(folder));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(waitFor(model.scanGhosts()));
        QCOMPARE(model.status(), status);
    }

    // A Messages database with thousands of deleted messages: one trace per message, holding
    // its text alone, never bytes of the record around it.
    void ghostTracesAreTheTextsAlone()
    {
        TempHome home;
        QList<QByteArray> deleted;
        for (int i = 1; i <= 3500; ++i)
            deleted << "deleted message " + QByteArray::number(i) + " about the zebra";
        const QString path = home.write(
            QStringLiteral("dbs/sms.db"),
            withDeletedRows("CREATE TABLE message(ROWID INTEGER PRIMARY KEY, guid TEXT, text "
                            "TEXT, date INTEGER, service TEXT)",
                            "message", "text", deleted));
        const DeviceModel::GhostReport report =
            DeviceModel::buildGhostReport(std::nullopt, std::nullopt, at(path));
        QVERIFY2(report.messages <= 3500 && report.messages * 100 >= 3500 * 95,
                 qPrintable(QString::number(report.messages)));
        const QRegularExpression exact(QStringLiteral("^deleted message \\d+ about the zebra$"));
        for (const QString &trace : report.messagesText)
            QVERIFY2(exact.match(trace).hasMatch(), qPrintable(trace));
    }

    // Each deleted record is one trace, whole, and nothing else is: the older copies that the
    // live rows leave in pages the database freed while it grew and shrank are no traces, and
    // a field read from a freeblock keeps its last byte.
    void ghostTracesAreTheDeletedRecordsWhole_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QStringList>("deleted"); // the traces expected, one per deleted row

        QByteArray sql = "PRAGMA secure_delete=OFF; PRAGMA page_size=4096; CREATE TABLE "
                         "message(ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT "
                         "NULL, text TEXT, handle_id INTEGER DEFAULT 0, service TEXT, date "
                         "INTEGER); BEGIN;";
        QStringList deleted;
        const auto message = [&sql](const QByteArray &guid, const QByteArray &text) {
            sql += "INSERT INTO message(guid, text, service, date) VALUES ('" + guid + "', '" +
                   text + "', 'iMessage', 700000000);";
        };
        for (int i = 0; i < 2000; ++i) {
            if (i == 1000) {
                for (int live = 0; live < 5; ++live)
                    message("live-" + QByteArray::number(live),
                            "Live message number " + QByteArray::number(live) + " stays");
            }
            message("dead-" + QByteArray::number(i),
                    "Deleted secret message " + QByteArray::number(i));
            deleted << QStringLiteral("Deleted secret message %1").arg(i);
        }
        sql += "COMMIT; DELETE FROM message WHERE guid LIKE 'dead-%';";
        QTest::newRow("2000 deleted messages beside 5 live ones") << sql << deleted;

        // The deleted messages beside the live ones, where a page the free list took as one of
        // its own keeps the middle of a message past its entries: that piece is no trace.
        sql = "PRAGMA secure_delete=OFF; CREATE TABLE handle(ROWID INTEGER PRIMARY KEY, id "
              "TEXT); CREATE TABLE message(ROWID INTEGER PRIMARY KEY, date INTEGER, is_from_me "
              "INTEGER, text TEXT, handle_id INTEGER); BEGIN;";
        deleted.clear();
        for (int i = 0; i < 2005; ++i) {
            const QByteArray text = "deleted secret message number " +
                                    QByteArray::number(i).rightJustified(5, '0') + " zebra";
            sql += "INSERT INTO message VALUES (" + QByteArray::number(i + 1) + ", " +
                   QByteArray::number(725857445000000000LL + i) + ", 0, '" + text + "', 0);";
            if (i >= 5)
                deleted << QString::fromLatin1(text);
        }
        sql += "COMMIT; DELETE FROM message WHERE ROWID > 5;";
        QTest::newRow("2000 deleted messages after 5 live ones, a free-list page among them")
            << sql << deleted;

        // Voicemails of varied shapes (a token or none, a call-back number or none, dates and
        // durations of every width), one in six deleted one by one into freeblocks. The same
        // voicemails with their last five fields drawn in the other order lay the pages out
        // otherwise: there a freeblock the page's gap took in ends the gap.
        for (const bool lastFirst : {true, false}) {
            sql = "PRAGMA secure_delete=OFF; PRAGMA page_size=4096; CREATE TABLE "
                  "voicemail(ROWID INTEGER PRIMARY KEY AUTOINCREMENT, remote_uid INTEGER, date "
                  "INTEGER, token TEXT, sender TEXT, callback_num TEXT, duration INTEGER, "
                  "expiration INTEGER, trashed_date INTEGER, flags INTEGER); BEGIN;";
            deleted.clear();
            QRandomGenerator random(5);
            QList<int> gone;
            for (int i = 1; i <= 120; ++i) {
                const QByteArray number =
                    "+49151" + QByteArray::number(random.bounded(100000000)).rightJustified(8, '0');
                const QByteArray token =
                    QList<QByteArray>{"'Complete'", "'Partial'", "NULL"}.at(random.bounded(3));
                const QByteArray callback =
                    QList<QByteArray>{"NULL", "'" + number + "'", "''"}.at(random.bounded(3));
                const QByteArray date = QByteArray::number(
                    QList<qint64>{0, 700000000 + i, 1700000000 + i}.at(random.bounded(3)));
                // Drawn one by one: inside one expression the order is the compiler's.
                std::array<quint32, 5> drawn{};
                const std::array<quint32, 5> bounds{4999, 300, 2, 3, 4};
                for (size_t k = 0; k < drawn.size(); ++k) {
                    const size_t field = lastFirst ? drawn.size() - 1 - k : k;
                    drawn[field] = random.bounded(bounds[field]);
                }
                sql += "INSERT INTO voicemail(remote_uid, date, token, sender, callback_num, "
                       "duration, expiration, trashed_date, flags) VALUES (" +
                       QByteArray::number(drawn[0] + 1) + ", " + date + ", " + token + ", '" +
                       number + "', " + callback + ", " + QByteArray::number(drawn[1]) + ", " +
                       (drawn[2] ? "0" : "1800000000") + ", " + (drawn[3] ? "0" : "1700000000") +
                       ", " + QByteArray::number(QList<int>{0, 1, 11, 75}.at(drawn[4])) + ");";
                if (i % 6 == 0) {
                    gone << i;
                    deleted << QString::fromLatin1(number);
                }
            }
            sql += "COMMIT;";
            for (const int rowId : std::as_const(gone))
                sql += "DELETE FROM voicemail WHERE ROWID = " + QByteArray::number(rowId) + ";";
            QTest::newRow(lastFirst ? "deleted voicemails keep their whole numbers"
                                    : "deleted voicemails keep their whole numbers, a freeblock "
                                      "ending the gap")
                << sql << deleted;
        }
    }

    void ghostTracesAreTheDeletedRecordsWhole()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QStringList, deleted);
        TempHome home;
        const QByteArray bytes = db(sql);
        const QString path = home.write(QStringLiteral("dbs/store.db"), bytes);
        // Rows the database moved while it shrank overwrote some deleted ones: what is still in
        // the file must come back.
        deleted.removeIf([&bytes](const QString &text) { return !bytes.contains(text.toUtf8()); });
        QVERIFY(deleted.size() >= 15);
        const DeviceModel::GhostReport report =
            DeviceModel::buildGhostReport(std::nullopt, std::nullopt, at(path));
        QStringList traces = report.messagesText;
        traces.sort();
        deleted.sort();
        const auto missing = QSet<QString>(deleted.cbegin(), deleted.cend()) -
                             QSet<QString>(traces.cbegin(), traces.cend());
        const auto extra = QSet<QString>(traces.cbegin(), traces.cend()) -
                           QSet<QString>(deleted.cbegin(), deleted.cend());
        QVERIFY2(missing.isEmpty() && extra.isEmpty(),
                 qPrintable(QStringLiteral("missing: %1; not deleted: %2")
                                .arg(QStringList(missing.values()).mid(0, 10).join(u'|'),
                                     QStringList(extra.values()).mid(0, 10).join(u'|'))));
        QCOMPARE(traces, deleted);
        QCOMPARE(report.messages, deleted.size());
    }

    // --- App domains and sizes

    void appLists_data()
    {
        QTest::addColumn<Domains>("domains");
        QTest::addColumn<QStringList>("entries"); // name files known
        QTest::addColumn<QStringList>("rows");    // name bundleId files

        QTest::newRow("own domain first")
            << domainsOf({{"AppDomain-net.whatsapp.WhatsApp", 1200},
                          {"AppDomainGroup-group.net.whatsapp.WhatsApp.shared", 300}})
            << QStringList{"WhatsApp 1200 known"}
            << QStringList{"WhatsApp net.whatsapp.WhatsApp 1500"};
        QTest::newRow("group domain first")
            << domainsOf({{"AppDomainGroup-group.net.whatsapp.WhatsApp.shared", 300},
                          {"AppDomain-net.whatsapp.WhatsApp", 1200}})
            << QStringList{"WhatsApp 300 known"}
            << QStringList{"WhatsApp net.whatsapp.WhatsApp 1500"};
        QTest::newRow("unknown app only through a group")
            << domainsOf({{"AppDomainGroup-group.org.example.tool", 7}})
            << QStringList{"org.example.tool 7 -"}
            << QStringList{"org.example.tool org.example.tool 7"};
        QTest::newRow("other domains never listed; known first, then by files")
            << domainsOf({{"HomeDomain", 900},
                          {"CameraRollDomain", 800},
                          {"appdomain-lower.case", 5},
                          {"AppDomain-org.small", 3},
                          {"AppDomainPlugin-org.big.widget", 40},
                          {"AppDomain-com.spotify.client", 2}})
            << QStringList{"Spotify 2 known", "org.big.widget 40 -", "org.small 3 -"}
            << QStringList{"org.big.widget org.big.widget 40", "org.small org.small 3",
                           "Spotify com.spotify.client 2"};
    }

    void appLists()
    {
        QFETCH(Domains, domains);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, rows);
        DeviceModel model;
        model.setDomains(domains);
        QStringList gotEntries;
        for (const auto &e : model.appEntries()) {
            QCOMPARE(e.id, e.domain);
            gotEntries << QStringLiteral("%1 %2 %3")
                              .arg(e.name)
                              .arg(e.files)
                              .arg(QLatin1StringView(e.known ? "known" : "-"));
        }
        QCOMPARE(gotEntries, entries);
        QStringList gotRows;
        for (const auto &r : model.appCacheRows()) {
            QCOMPARE(r.bytes, qint64(0));
            gotRows << QStringLiteral("%1 %2 %3").arg(r.name, r.bundleId).arg(r.files);
        }
        QCOMPARE(gotRows, rows);
        QCOMPARE(model.appEntriesValue().size(), entries.size());
    }

    // Sizes of the stored files of each app, summed per app; rows that lead nowhere (a missing
    // file, an id of another shape) count nothing, files of other domains are never counted.
    void measureAppSizesOfABackup()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/plain"));
        PlainBackup backup;
        backup.addFile(
            {QStringLiteral("AppDomain-net.whatsapp.WhatsApp"), "a", QByteArray(1000, 'a')});
        backup.addFile({QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsApp.shared"), "b",
                        QByteArray(500, 'b')});
        backup.addFile({QStringLiteral("AppDomain-org.small"), "c", QByteArray(10, 'c')});
        backup.addFile({kHome, "big", QByteArray(100000, 'h')});
        backup.addRow(QStringLiteral("00aa00aa00aa00aa00aa00aa00aa00aa00aa00aa"),
                      QStringLiteral("AppDomain-org.small"), QStringLiteral("missing"));
        backup.addRow(QStringLiteral("../Backup/plain/Manifest.db"),
                      QStringLiteral("AppDomain-org.small"), QStringLiteral("crafted"));
        backup.addRow(QStringLiteral("ffff00000000000000000000000000000000ffff"),
                      QStringLiteral("AppDomain-org.nothing"), QStringLiteral("missing"));
        QVERIFY(backup.write(folder));
        const QStringList before = folderState(folder);

        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        // One measurement at a time.
        model.setSizingApps(true);
        QVERIFY(model.measureAppSizes().isFinished());
        QVERIFY(!model.appSizesReady());
        model.setSizingApps(false);

        QSignalSpy rowsChanged(&model, &DeviceModel::appCacheRowsChanged);
        QSignalSpy sizing(&model, &DeviceModel::isSizingAppsChanged);
        const StatusLog statuses(model);
        QVERIFY(waitFor(model.measureAppSizes()));
        QCOMPARE(sizing.count(), 2);
        QCOMPARE(statuses.seen(),
                 (QStringList{QStringLiteral("Measuring how much space each app is holding\u2026"),
                              QStringLiteral("Measured 2 apps.")}));

        QCOMPARE(model.appBytes(), (QMap<QString, qint64>{{"WhatsApp", 1500}, {"org.small", 10}}));
        QVERIFY(model.appSizesReady());
        QVERIFY(!model.isSizingApps());
        QCOMPARE(rowsChanged.count(), 1);
        QStringList ranked;
        for (const auto &r : model.appCacheRows())
            ranked << QStringLiteral("%1 %2").arg(r.name).arg(r.bytes);
        QCOMPARE(ranked, (QStringList{"WhatsApp 1500", "org.small 10", "org.nothing 0"}));
        QCOMPARE(folderState(folder), before);

        // The sizes belong to this backup: closing forgets them.
        model.closeBackup();
        QVERIFY(model.appBytes().isEmpty());
        QVERIFY(!model.appSizesReady());
    }

    void measureAppSizesFailures()
    {
        TempHome home;
        DeviceModel model;
        // No backup open, or a folder without a manifest: nothing happens, nothing is said.
        model.setStatus(QStringLiteral("before"));
        QVERIFY(model.measureAppSizes().isFinished());
        model.setBackupPath(home.mkdir(QStringLiteral("Backup/empty")));
        QVERIFY(waitFor(model.measureAppSizes()));
        QVERIFY(!model.isSizingApps());
        QCOMPARE(model.status(), QStringLiteral("before"));
        QVERIFY(!model.appSizesReady());

        // A file list without a "fileID" column measures nothing, and says so.
        const QString folder = home.mkdir(QStringLiteral("Backup/odd"));
        QVERIFY(execSql(folder + QStringLiteral("/Manifest.db"),
                        "CREATE TABLE Files(id TEXT, domain TEXT);"
                        "INSERT INTO Files VALUES ('00aa', 'AppDomain-a.b');"));
        home.write(QStringLiteral("Backup/odd/00/00aa"), "x");
        model.setBackupPath(folder);
        QVERIFY(waitFor(model.measureAppSizes()));
        QVERIFY(model.appBytes().isEmpty());
        QVERIFY(model.appSizesReady());
        QCOMPARE(model.status(), QStringLiteral("Measured 0 apps."));
    }
};

QTEST_MAIN(TestBackupScans)
#include "tst_BackupScans.moc"
