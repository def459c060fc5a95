#include "BackupQueries.h"
#include "DeviceModel.h"
#include "PlainBackup.h"
#include "PrivateTemp.h"
#include "SyntheticBackup.h"
#include "TempHome.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <ctime>
#include <functional>

namespace {

using Query = std::function<QFuture<SQLResult>(DeviceModel &, qint64)>;
using Rows = QList<QStringList>;

// 2024-01-02 03:04:05 UTC, in seconds since 2001; the tests run in Tokyo (UTC+9, no summer
// time), so it reads 2024-01-02 12:04:05.
constexpr qint64 kSeconds = 725857445;
const QString kShown = QStringLiteral("2024-01-02 12:04:05");
const QString kMinuteBefore = QStringLiteral("2024-01-02 12:03:05");

QByteArray db(const QByteArray &sql)
{
    return PlainBackup::databaseBytes(sql);
}

QByteArray n(qint64 value)
{
    return QByteArray::number(value);
}

const QString kHome = QStringLiteral("HomeDomain");
const QString kWhatsApp = QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsApp.shared");
const QString kNotes = QStringLiteral("AppDomainGroup-group.com.apple.notes");
const QString kReminders = QStringLiteral("AppDomainGroup-group.com.apple.reminders");
const QString kJournal = QStringLiteral("AppDomain-com.apple.Journal");
const QString kVoiceMemos = QStringLiteral("AppDomainGroup-group.com.apple.VoiceMemos.shared");

struct Fixture
{
    QString domain;
    QString relativePath;
    QByteArray bytes;
};

// One small database per source, with only the tables and columns the statements name.
QList<Fixture> fixtures()
{
    return {
        {kHome, "Library/SMS/sms.db",
         db("CREATE TABLE handle(ROWID INTEGER PRIMARY KEY, id TEXT);"
            "CREATE TABLE message(ROWID INTEGER PRIMARY KEY, date INTEGER, is_from_me INTEGER,"
            " text TEXT, handle_id INTEGER);"
            "INSERT INTO handle VALUES (1, '+15550100');"
            // Nanoseconds, as newer phones count; then seconds, as older ones did.
            "INSERT INTO message VALUES (1, " +
            n(kSeconds * 1000000000) +
            ", 0, 'hello', 1);"
            "INSERT INTO message VALUES (2, " +
            n(kSeconds - 60) +
            ", 1, 'older', 0);"
            "INSERT INTO message VALUES (3, " +
            n(kSeconds) +
            ", 0, '', 1);"
            "INSERT INTO message VALUES (4, " +
            n(kSeconds) +
            ", 0, NULL, 1);"
            "INSERT INTO message VALUES (5, " +
            n((kSeconds - 120) * 1000000000) + ", 0, 'no handle', 9);")},
        {kHome, "Library/CallHistoryDB/CallHistory.storedata",
         db("CREATE TABLE ZCALLRECORD(Z_PK INTEGER PRIMARY KEY, ZDATE REAL, ZORIGINATED INTEGER,"
            " ZANSWERED INTEGER, ZSERVICE_PROVIDER TEXT, ZADDRESS BLOB, ZDURATION REAL);"
            "INSERT INTO ZCALLRECORD VALUES (1, " +
            n(kSeconds) +
            ", 1, 0, 'com.apple.Telephony', '+15550100', 59.6);"
            "INSERT INTO ZCALLRECORD VALUES (2, " +
            n(kSeconds - 60) +
            ", 0, 1, 'com.apple.facetime', 'a@example.com', 125.4);"
            "INSERT INTO ZCALLRECORD VALUES (3, " +
            n(kSeconds - 120) + ", 0, 0, NULL, '+15550101', 0);")},
        {kHome, "Library/Safari/History.db",
         db("CREATE TABLE history_items(id INTEGER PRIMARY KEY, url TEXT);"
            "CREATE TABLE history_visits(id INTEGER PRIMARY KEY, history_item INTEGER, visit_time "
            "REAL);"
            "INSERT INTO history_items VALUES (1, 'https://example.com/');"
            "INSERT INTO history_visits VALUES (1, 1, " +
            n(kSeconds) + ".25);")},
        {kHome, "Library/Safari/Bookmarks.db",
         db("CREATE TABLE bookmarks(id INTEGER PRIMARY KEY, title TEXT, url TEXT);"
            "INSERT INTO bookmarks VALUES (2, 'Second', 'https://two.example/');"
            "INSERT INTO bookmarks VALUES (1, 'First', 'https://one.example/');"
            "INSERT INTO bookmarks VALUES (3, 'Folder', NULL);"
            "INSERT INTO bookmarks VALUES (4, 'Empty', '');")},
        {kWhatsApp, "ChatStorage.sqlite",
         db("CREATE TABLE ZWAMESSAGE(Z_PK INTEGER PRIMARY KEY, ZMESSAGEDATE REAL, ZISFROMME "
            "INTEGER,"
            " ZTEXT TEXT, ZCHATSESSION INTEGER, ZMEDIAITEM INTEGER);"
            "CREATE TABLE ZWACHATSESSION(Z_PK INTEGER PRIMARY KEY, ZPARTNERNAME TEXT);"
            "CREATE TABLE ZWAMEDIAITEM(Z_PK INTEGER PRIMARY KEY, ZMEDIALOCALPATH TEXT);"
            "INSERT INTO ZWACHATSESSION VALUES (1, 'Anna');"
            "INSERT INTO ZWAMEDIAITEM VALUES (1, 'Media/photo.jpg');"
            "INSERT INTO ZWAMESSAGE VALUES (1, " +
            n(kSeconds) +
            ", 1, 'hi Anna', 1, NULL);"
            "INSERT INTO ZWAMESSAGE VALUES (2, " +
            n(kSeconds - 60) +
            ", 0, NULL, 1, 1);"
            "INSERT INTO ZWAMESSAGE VALUES (3, " +
            n(kSeconds - 120) + ", 0, 'lost', NULL, NULL);")},
        {kHome, "Library/AddressBook/AddressBook.sqlitedb",
         db("CREATE TABLE ABPerson(ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT, Organization "
            "TEXT);"
            "CREATE TABLE ABMultiValue(record_id INTEGER, property INTEGER, value TEXT);"
            "INSERT INTO ABPerson VALUES (1, 'Anna', 'Berg', NULL);"
            "INSERT INTO ABPerson VALUES (2, NULL, 'Acme', 'Acme Inc');"
            "INSERT INTO ABMultiValue VALUES (1, 3, '+15550100');"
            "INSERT INTO ABMultiValue VALUES (1, 3, '+15550101');"
            "INSERT INTO ABMultiValue VALUES (1, 4, 'anna@example.com');")},
        {kHome, "Library/Calendar/Calendar.sqlitedb",
         db("CREATE TABLE Calendar(ROWID INTEGER PRIMARY KEY, title TEXT);"
            "CREATE TABLE CalendarItem(ROWID INTEGER PRIMARY KEY, summary TEXT, start_date REAL,"
            " end_date REAL, calendar_id INTEGER);"
            "INSERT INTO Calendar VALUES (1, 'Home');"
            "INSERT INTO CalendarItem VALUES (1, 'Dentist', " +
            n(kSeconds - 60) + ", " + n(kSeconds) +
            ", 1);"
            "INSERT INTO CalendarItem VALUES (2, NULL, " +
            n(kSeconds) + ", " + n(kSeconds) + ", 1);")},
        {kNotes, "NoteStore.sqlite",
         db("CREATE TABLE ZICCLOUDSYNCINGOBJECT(Z_PK INTEGER PRIMARY KEY, ZTITLE1 TEXT, ZSNIPPET "
            "TEXT,"
            " ZMODIFICATIONDATE1 REAL);"
            "INSERT INTO ZICCLOUDSYNCINGOBJECT VALUES (1, 'Shopping', 'milk', " +
            n(kSeconds) +
            ");"
            "INSERT INTO ZICCLOUDSYNCINGOBJECT VALUES (2, NULL, 'a folder', " +
            n(kSeconds) + ");")},
        // Beside it a log of another file whose path also holds the fragment.
        {kReminders, "Container_v1/Stores/Data-1.sqlite-wal", "not a database"},
        {kReminders, "Container_v1/Stores/Data-1.sqlite",
         db("CREATE TABLE ZREMCDREMINDER(Z_PK INTEGER PRIMARY KEY, ZTITLE TEXT, ZCOMPLETED INTEGER,"
            " ZDUEDATE REAL);"
            "INSERT INTO ZREMCDREMINDER VALUES (1, 'Call Anna', 1, " +
            n(kSeconds) +
            ");"
            "INSERT INTO ZREMCDREMINDER VALUES (2, 'Someday', 0, NULL);")},
        {kJournal, "Library/Journal.sqlite",
         db("CREATE TABLE ZJRENTRY(Z_PK INTEGER PRIMARY KEY, ZTEXT TEXT);"
            "INSERT INTO ZJRENTRY VALUES (7, 'A good day');")},
        {kVoiceMemos, "Recordings/CloudRecordings.db",
         db("CREATE TABLE ZCLOUDRECORDING(Z_PK INTEGER PRIMARY KEY, ZCUSTOMLABEL TEXT,"
            " ZENCRYPTEDTITLE TEXT, ZDATE REAL, ZDURATION REAL, ZPATH TEXT);"
            "INSERT INTO ZCLOUDRECORDING VALUES (1, NULL, 'Home Street', " +
            n(kSeconds) + ", 61.5, '2024.m4a');")},
        {kHome, "Library/Mail/Envelope Index",
         db("CREATE TABLE messages(ROWID INTEGER PRIMARY KEY, date_received INTEGER, subject "
            "INTEGER,"
            " sender INTEGER);"
            "CREATE TABLE subjects(ROWID INTEGER PRIMARY KEY, subject TEXT);"
            "CREATE TABLE addresses(ROWID INTEGER PRIMARY KEY, address TEXT);"
            "INSERT INTO subjects VALUES (1, 'Hello');"
            "INSERT INTO addresses VALUES (1, 'anna@example.com');"
            "INSERT INTO messages VALUES (1, " +
            n(kSeconds + 978307200 - 60) +
            ", 1, 1);"
            "INSERT INTO messages VALUES (2, " +
            n(kSeconds + 978307200) + ", NULL, 9);")},
        {"CameraRollDomain", "Media/PhotoData/Photos.sqlite",
         db("CREATE TABLE ZASSET(Z_PK INTEGER PRIMARY KEY, ZDATECREATED REAL, ZLATITUDE REAL,"
            " ZLONGITUDE REAL, ZFILENAME TEXT);"
            "INSERT INTO ZASSET VALUES (1, " +
            n(kSeconds) +
            ", 35.6585805123, 139.7454329, 'IMG_1.HEIC');"
            "INSERT INTO ZASSET VALUES (2, " +
            n(kSeconds) +
            ", -180.0, -180.0, 'IMG_2.HEIC');"
            "INSERT INTO ZASSET VALUES (3, " +
            n(kSeconds) + ", NULL, NULL, 'IMG_3.HEIC');")},
    };
}

QMap<QString, Query> queries()
{
    return {
        {"messages", [](DeviceModel &m, qint64 l) { return m.messages(l); }},
        {"callLog", [](DeviceModel &m, qint64 l) { return m.callLog(l); }},
        {"safariHistory", [](DeviceModel &m, qint64 l) { return m.safariHistory(l); }},
        {"safariBookmarks", [](DeviceModel &m, qint64 l) { return m.safariBookmarks(l); }},
        {"whatsappMessages", [](DeviceModel &m, qint64 l) { return m.whatsappMessages(l); }},
        {"contacts", [](DeviceModel &m, qint64 l) { return m.contacts(l); }},
        {"calendarEvents", [](DeviceModel &m, qint64 l) { return m.calendarEvents(l); }},
        {"notes", [](DeviceModel &m, qint64 l) { return m.notes(l); }},
        {"reminders", [](DeviceModel &m, qint64 l) { return m.reminders(l); }},
        {"journalEntries", [](DeviceModel &m, qint64 l) { return m.journalEntries(l); }},
        {"voiceMemos", [](DeviceModel &m, qint64 l) { return m.voiceMemos(l); }},
        {"mail", [](DeviceModel &m, qint64 l) { return m.mail(l); }},
        {"photoLocations", [](DeviceModel &m, qint64 l) { return m.photoLocations(l); }},
    };
}

// Where each query looks first in a plain backup.
QMap<QString, Fixture> queryPlaces()
{
    return {
        {"messages", {kHome, "Library/SMS/sms.db", {}}},
        {"callLog", {kHome, "Library/CallHistoryDB/CallHistory.storedata", {}}},
        {"safariHistory", {kHome, "Library/Safari/History.db", {}}},
        {"contacts", {kHome, "Library/AddressBook/AddressBook.sqlitedb", {}}},
        {"journalEntries", {kJournal, "Library/Journal.sqlite", {}}},
        {"photoLocations", {"CameraRollDomain", "Media/PhotoData/Photos.sqlite", {}}},
    };
}

SQLResult wait(const QFuture<SQLResult> &future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, kTryLimitMs))
        return SQLResult{{}, {}, QStringLiteral("timed out")};
    return future.result();
}

template<typename T> bool waitFor(const QFuture<T> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, kTryLimitMs);
}

// Every file below folder with its SHA-256.
QMap<QString, QByteArray> fingerprints(const QString &folder)
{
    QMap<QString, QByteArray> sums;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sums.insert(path, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        else
            sums.insert(path, "unreadable");
    }
    return sums;
}

// A database in write-ahead mode whose newest row lies only in its log: the bytes of both.
std::pair<QByteArray, QByteArray> databaseWithLog()
{
    QTemporaryDir scratch;
    const QByteArray path = QFile::encodeName(scratch.filePath(QStringLiteral("log.db")));
    sqlite3 *handle = nullptr;
    sqlite3_open(path.constData(), &handle);
    sqlite3_exec(handle,
                 "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                 "CREATE TABLE handle(ROWID INTEGER PRIMARY KEY, id TEXT);"
                 "CREATE TABLE message(ROWID INTEGER PRIMARY KEY, date INTEGER,"
                 " is_from_me INTEGER, text TEXT, handle_id INTEGER);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(handle, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    const QByteArray insert =
        "INSERT INTO message VALUES (1, " + n(kSeconds) + ", 1, 'only in the log', 0);";
    sqlite3_exec(handle, insert.constData(), nullptr, nullptr, nullptr);
    QFile main(QString::fromUtf8(path));
    QFile log(QString::fromUtf8(path + "-wal"));
    main.open(QIODevice::ReadOnly);
    log.open(QIODevice::ReadOnly);
    auto bytes = std::pair(main.readAll(), log.readAll());
    sqlite3_close(handle);
    return bytes;
}

} // namespace

class TestBackupQueries : public QObject
{
    Q_OBJECT

    TempHome *m_home = nullptr;
    QString m_folder; // a plain backup holding every fixture

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        m_home = new TempHome;
        m_folder = m_home->file(QStringLiteral("Backup/plain"));
        PlainBackup backup;
        for (const Fixture &f : fixtures())
            backup.addFile({f.domain, f.relativePath, f.bytes});
        QVERIFY(backup.write(m_folder));
    }

    void cleanupTestCase() { delete m_home; }

    void everyQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<Rows>("rows");

        // Sorted by the stored value: a database holds one scale, this one both.
        QTest::newRow("messages: both date scales, no empty texts")
            << "messages" << qint64(100) << QStringList{"date", "who", "message"}
            << Rows{{kShown, "+15550100", "hello"},
                    {"2024-01-02 12:02:05", "", "no handle"},
                    {kMinuteBefore, "me", "older"}};
        QTest::newRow("messages: limit 1 keeps the newest")
            << "messages" << qint64(1) << QStringList{"date", "who", "message"}
            << Rows{{kShown, "+15550100", "hello"}};
        QTest::newRow("messages: limit 0")
            << "messages" << qint64(0) << QStringList{"date", "who", "message"} << Rows{};
        QTest::newRow("messages: a negative limit is none")
            << "messages" << qint64(-1) << QStringList{"date", "who", "message"}
            << Rows{{kShown, "+15550100", "hello"},
                    {"2024-01-02 12:02:05", "", "no handle"},
                    {kMinuteBefore, "me", "older"}};
        QTest::newRow("calls: direction, type, rounded duration")
            << "callLog" << qint64(100)
            << QStringList{"When", "Direction", "Type", "Number / Contact", "Duration"}
            << Rows{{kShown, "Outgoing", "Phone", "+15550100", "1m 0s"},
                    {kMinuteBefore, "Incoming", "FaceTime", "a@example.com", "2m 5s"},
                    {"2024-01-02 12:02:05", "Missed", "Phone", "+15550101", "0m 0s"}};
        QTest::newRow("browser history")
            << "safariHistory" << qint64(100) << QStringList{"visited", "link"}
            << Rows{{kShown, "https://example.com/"}};
        QTest::newRow("bookmarks by id, without empty links")
            << "safariBookmarks" << qint64(100) << QStringList{"Title", "URL"}
            << Rows{{"First", "https://one.example/"}, {"Second", "https://two.example/"}};
        QTest::newRow("WhatsApp: media, a message without chat")
            << "whatsappMessages" << qint64(100)
            << QStringList{"When", "Chat", "From", "Message", "Media"}
            << Rows{{kShown, "Anna", "Me", "hi Anna", ""},
                    {kMinuteBefore, "Anna", "Anna", "", "Media/photo.jpg"},
                    {"2024-01-02 12:02:05", "", "Unknown", "lost", ""}};
        QTest::newRow("contacts: two phones in one cell")
            << "contacts" << qint64(100)
            << QStringList{"First", "Last", "Organization", "Phones", "Emails"}
            << Rows{{"", "Acme", "Acme Inc", "", ""},
                    {"Anna", "Berg", "", "+15550100; +15550101", "anna@example.com"}};
        QTest::newRow("calendar") << "calendarEvents" << qint64(100)
                                  << QStringList{"Event", "Start", "End", "Calendar"}
                                  << Rows{{"Dentist", kMinuteBefore, kShown, "Home"}};
        QTest::newRow("notes") << "notes" << qint64(100)
                               << QStringList{"Title", "Preview", "Modified"}
                               << Rows{{"Shopping", "milk", kShown}};
        QTest::newRow("reminders: the database, not a log beside it")
            << "reminders" << qint64(100) << QStringList{"Reminder", "Status", "Due"}
            << Rows{{"Call Anna", "Done", kShown}, {"Someday", "Open", ""}};
        QTest::newRow("Journal: the third table name")
            << "journalEntries" << qint64(100) << QStringList{"Z_PK", "ZTEXT"}
            << Rows{{"7", "A good day"}};
        QTest::newRow("voice memos")
            << "voiceMemos" << qint64(100) << QStringList{"Recording", "Recorded", "Length", "File"}
            << Rows{{"Home Street", kShown, "1m 2s", "2024.m4a"}};
        QTest::newRow("mail: newest first, a message without subject or sender")
            << "mail" << qint64(100) << QStringList{"Received", "From", "Subject"}
            << Rows{{kShown, "", ""}, {kMinuteBefore, "anna@example.com", "Hello"}};
        QTest::newRow("photo locations: none without a place")
            << "photoLocations" << qint64(100)
            << QStringList{"When", "Latitude", "Longitude", "Photo"}
            << Rows{{kShown, "35.658581", "139.745433", "IMG_1.HEIC"}};
    }

    void everyQuery()
    {
        QFETCH(QString, query);
        QFETCH(qint64, limit);
        QFETCH(QStringList, columns);
        QFETCH(Rows, rows);
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(m_folder))));
        const SQLResult result = wait(queries().value(query)(model, limit));
        QCOMPARE(result.error, QString());
        QCOMPARE(result.columns, columns);
        QCOMPARE(result.rows, rows);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QByteArray>("database"); // put where the query looks; empty: none
        QTest::addColumn<QString>("error");       // the error, or its start with a trailing "*"

        const QByteArray notSqlite = "this is not a database, just text long enough";
        const QByteArray noTables = db("CREATE TABLE unrelated(x);");
        QTest::newRow("messages: no database")
            << "messages" << QByteArray() << BackupQueries::kNoMessages;
        QTest::newRow("messages: not a database")
            << "messages" << notSqlite << "file is not a database";
        QTest::newRow("messages: missing table")
            << "messages" << noTables << "no such table: message";
        QTest::newRow("calls: no database") << "callLog" << QByteArray() << BackupQueries::kNoCalls;
        QTest::newRow("calls: missing table")
            << "callLog" << noTables << "no such table: ZCALLRECORD";
        QTest::newRow("browser history: both statements fail")
            << "safariHistory" << noTables << "no such table: history_items";
        QTest::newRow("bookmarks: no database")
            << "safariBookmarks" << QByteArray() << BackupQueries::kNoBookmarks;
        QTest::newRow("WhatsApp: no database")
            << "whatsappMessages" << QByteArray() << BackupQueries::kNoWhatsApp;
        QTest::newRow("contacts: no database")
            << "contacts" << QByteArray() << BackupQueries::kNoContacts;
        QTest::newRow("calendar: no database")
            << "calendarEvents" << QByteArray() << BackupQueries::kNoCalendar;
        QTest::newRow("notes: no database") << "notes" << QByteArray() << BackupQueries::kNoNotes;
        QTest::newRow("reminders: no database")
            << "reminders" << QByteArray() << BackupQueries::kNoReminders;
        QTest::newRow("Journal: no database")
            << "journalEntries" << QByteArray() << BackupQueries::kNoJournal;
        QTest::newRow("Journal: an entry table without rows")
            << "journalEntries" << db("CREATE TABLE ZJOURNALENTRY(x);")
            << BackupQueries::kJournalUnknown;
        QTest::newRow("voice memos: no database")
            << "voiceMemos" << QByteArray() << BackupQueries::kNoVoiceMemos;
        QTest::newRow("mail: no database") << "mail" << QByteArray() << BackupQueries::kNoMail;
        QTest::newRow("photo locations: no database")
            << "photoLocations" << QByteArray() << BackupQueries::kNoPhotoLocations;
        QTest::newRow("photo locations: nothing geotagged")
            << "photoLocations"
            << db("CREATE TABLE ZASSET(ZDATECREATED, ZLATITUDE, ZLONGITUDE, ZFILENAME);"
                  "INSERT INTO ZASSET VALUES (1, -180.0, -180.0, 'x');")
            << BackupQueries::kNoGeotagged;
        QTest::newRow("empty file") << "contacts" << QByteArray("") << "no such table: ABPerson";
    }

    void failures()
    {
        QFETCH(QString, query);
        QFETCH(QByteArray, database);
        QFETCH(QString, error);
        const QMap<QString, Fixture> places = queryPlaces();
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/phone"));
        PlainBackup backup;
        backup.addFiles(QStringLiteral("OtherDomain"), 1);
        if (!database.isNull()) {
            const Fixture place = places.value(query);
            backup.addFile({place.domain, place.relativePath, database});
        }
        QVERIFY(backup.write(folder));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        const SQLResult result = wait(queries().value(query)(model, 10));
        QCOMPARE(result.error, error);
        QVERIFY(result.columns.isEmpty());
        QVERIFY(result.rows.isEmpty());
    }

    // A database the file list names but whose stored file isn't there: the backup lacks
    // it (as the important-data card says), it didn't fail to open.
    void listedWithoutItsFile_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("artifact"); // the important-data card's row
        QTest::addColumn<QString>("error");
        QTest::newRow("messages") << "messages"
                                  << "sms" << BackupQueries::kNoMessages;
        QTest::newRow("calls") << "callLog"
                               << "calls" << BackupQueries::kNoCalls;
        QTest::newRow("photo locations") << "photoLocations"
                                         << "photosdb" << BackupQueries::kNoPhotoLocations;
    }

    void listedWithoutItsFile()
    {
        QFETCH(QString, query);
        QFETCH(QString, artifact);
        QFETCH(QString, error);
        const Fixture place = queryPlaces().value(query);
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/phone"));
        PlainBackup backup;
        backup.addFiles(QStringLiteral("OtherDomain"), 1);
        backup.addRow(QStringLiteral("3d0a5c6e1b9f2d4a8c7e6f5a4b3c2d1e0f9a8b7c"), place.domain,
                      place.relativePath);
        QVERIFY(backup.write(folder));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        QVERIFY(waitFor(model.refreshArtifactStates()));
        QCOMPARE(model.artifactStates().value(artifact), DeviceModel::ArtifactState::Absent);
        QCOMPARE(wait(queries().value(query)(model, 10)).error, error);
    }

    void fallbacks_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QByteArray>("database");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<Rows>("rows");

        QTest::newRow("messages: an empty database")
            << "messages" << kHome << "Library/SMS/sms.db"
            << db("CREATE TABLE handle(ROWID, id); CREATE TABLE message(ROWID, date, "
                  "is_from_me, text, handle_id);")
            << QStringList{"date", "who", "message"} << Rows{};
        QTest::newRow("browser history without visits")
            << "safariHistory" << kHome << "Library/Safari/History.db"
            << db("CREATE TABLE history_items(id, url); INSERT INTO history_items VALUES "
                  "(1, 'https://a.example/'), (2, 'https://b.example/');")
            << QStringList{"url"} << Rows{{"https://a.example/"}, {"https://b.example/"}};
        QTest::newRow("notes of the older app, in the home domain")
            << "notes" << kHome << "Library/Notes/notes.sqlite"
            << db("CREATE TABLE ZNOTE(ZTITLE, ZSUMMARY); INSERT INTO ZNOTE VALUES ('Old', 'x');")
            << QStringList{"Title", "Preview"} << Rows{{"Old", "x"}};
        QTest::newRow("voice memos of another layout")
            << "voiceMemos" << kVoiceMemos << "Recordings/CloudRecordings.db"
            << db("CREATE TABLE ZCLOUDRECORDING(Z_PK, ZNAME); INSERT INTO ZCLOUDRECORDING "
                  "VALUES (1, 'memo');")
            << QStringList{"Z_PK", "ZNAME"} << Rows{{"1", "memo"}};
        QTest::newRow("photos of the older library")
            << "photoLocations"
            << "CameraRollDomain"
            << "Media/PhotoData/Photos.sqlite"
            << db("CREATE TABLE ZGENERICASSET(ZDATECREATED, ZLATITUDE, ZLONGITUDE, ZFILENAME);"
                  "INSERT INTO ZGENERICASSET VALUES (" +
                  n(kSeconds) + ", 1.5, 2.25, 'a.jpg');")
            << QStringList{"When", "Latitude", "Longitude", "Photo"}
            << Rows{{kShown, "1.5", "2.25", "a.jpg"}};
    }

    void fallbacks()
    {
        QFETCH(QString, query);
        QFETCH(QString, domain);
        QFETCH(QString, relativePath);
        QFETCH(QByteArray, database);
        QFETCH(QStringList, columns);
        QFETCH(Rows, rows);
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/phone"));
        PlainBackup backup;
        backup.addFile({domain, relativePath, database});
        QVERIFY(backup.write(folder));
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        const SQLResult result = wait(queries().value(query)(model, 10));
        QCOMPARE(result.error, QString());
        QCOMPARE(result.columns, columns);
        QCOMPARE(result.rows, rows);
    }

    // Evidence stays as it was: every query over a plain backup, one of them with a log kept
    // apart, leaves each file byte for byte and adds none (no -wal or -shm beside anything).
    void plainBackupIsNeverWritten()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/phone"));
        PlainBackup backup;
        const auto [withLog, log] = databaseWithLog();
        QVERIFY(!log.isEmpty());
        for (const Fixture &f : fixtures()) {
            if (f.relativePath != QLatin1String("Library/SMS/sms.db"))
                backup.addFile({f.domain, f.relativePath, f.bytes});
        }
        backup.addFile({kHome, "Library/SMS/sms.db", withLog});
        backup.addFile({kHome, "Library/SMS/sms.db-wal", log});
        QVERIFY(backup.write(folder));
        const auto before = fingerprints(home.file(QStringLiteral("Backup")));

        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(folder))));
        for (const Query &query : queries())
            QVERIFY(wait(query(model, 50)).ok());
        // The log's row is read, from a private copy.
        const SQLResult messages = wait(model.messages(10));
        QCOMPARE(messages.rows, (Rows{{kShown, "me", "only in the log"}}));
        QCOMPARE(fingerprints(home.file(QStringLiteral("Backup"))), before);
        for (const QString &entry :
             QDir(privateTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY2(!entry.startsWith(QLatin1String("vxq_")), qPrintable(entry));
    }

    void nativeAndUnpackedForms()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/phone"));
        SyntheticBackup encrypted(QStringLiteral("pw"));
        for (const Fixture &f : fixtures())
            encrypted.addFile({f.domain, f.relativePath, f.bytes});
        QVERIFY(encrypted.write(folder));
        // An unpacked folder beside it holds WhatsApp too; a decrypted backup never asks it.
        PlainBackup unpacked;
        unpacked.addFile({kWhatsApp, "ChatStorage.sqlite", fixtures().at(4).bytes});
        QVERIFY(unpacked.writeUnpacked(home.file(QStringLiteral("Backup/_unback_"))));

        DeviceModel model;
        model.setBackupPath(folder);
        QVERIFY(waitFor(model.decrypt(QStringLiteral("pw"))));
        QVERIFY(model.nativeManifestDB());
        QCOMPARE(wait(model.messages(1)).rows, (Rows{{kShown, "+15550100", "hello"}}));
        // The database, not the log of the same fragment listed before it.
        QCOMPARE(wait(model.reminders(1)).rows, (Rows{{"Call Anna", "Done", kShown}}));
        QCOMPARE(wait(model.journalEntries(5)).rows, (Rows{{"7", "A good day"}}));
        QCOMPARE(wait(model.notes(5)).rows, (Rows{{"Shopping", "milk", kShown}}));

        // Unpacked only: found in the domain's own folder, letter case of the fragment ignored.
        DeviceModel plain;
        plain.setBackupPath(folder);
        plain.setDecryptedPath(home.file(QStringLiteral("Backup/_unback_")));
        QCOMPARE(wait(plain.whatsappMessages(1)).rows.size(), 1);
        auto found = plain.findDatabase(kWhatsApp, QStringLiteral("chatstorage"));
        QVERIFY(waitFor(found));
        QCOMPARE(found.result(), home.file(QStringLiteral("Backup/_unback_/")) + kWhatsApp +
                                     QStringLiteral("/ChatStorage.sqlite"));
        auto elsewhere = plain.findDatabase(kNotes, QStringLiteral("chatstorage"));
        QVERIFY(waitFor(elsewhere));
        QVERIFY(!elsewhere.result());
    }

    void nativeBackupAsksNoOtherForm()
    {
        TempHome home;
        const QString folder = home.file(QStringLiteral("Backup/phone"));
        SyntheticBackup encrypted(QStringLiteral("pw"));
        encrypted.addFile({kHome, "Library/SMS/sms.db", fixtures().at(0).bytes});
        QVERIFY(encrypted.write(folder));
        PlainBackup unpacked;
        unpacked.addFile({kWhatsApp, "ChatStorage.sqlite", fixtures().at(4).bytes});
        unpacked.addFile({kHome, "Library/Safari/Bookmarks.db", fixtures().at(3).bytes});
        QVERIFY(unpacked.writeUnpacked(home.file(QStringLiteral("Backup/_unback_"))));
        DeviceModel model;
        model.setBackupPath(folder);
        QVERIFY(waitFor(model.decrypt(QStringLiteral("pw"))));
        model.setDecryptedPath(home.file(QStringLiteral("Backup/_unback_")));
        QCOMPARE(wait(model.whatsappMessages(5)).error, BackupQueries::kNoWhatsApp);
        QCOMPARE(wait(model.safariBookmarks(5)).error, BackupQueries::kNoBookmarks);
    }

    void hasWhatsApp_data()
    {
        QTest::addColumn<QStringList>("domains");
        QTest::addColumn<bool>("has");
        QTest::newRow("none") << QStringList() << false;
        QTest::newRow("the app") << QStringList{"HomeDomain", "AppDomain-net.whatsapp.WhatsApp"}
                                 << true;
        QTest::newRow("its group") << QStringList{kWhatsApp} << true;
        QTest::newRow("other letter case")
            << QStringList{"AppDomain-net.WhatsApp.whatsapp"} << false;
    }

    void hasWhatsApp()
    {
        QFETCH(QStringList, domains);
        QFETCH(bool, has);
        DeviceModel model;
        QList<DeviceModel::DomainSummary> summaries;
        for (const QString &domain : domains)
            summaries.append({domain, 1, 0});
        model.setDomains(summaries);
        QCOMPARE(model.hasWhatsApp(), has);
    }

    // A data view shows the answer to its latest request only.
    void outdatedAnswerIsDropped()
    {
        DeviceModel model;
        QVERIFY(waitFor(model.openBackup(DeviceModel::readBackupInfo(m_folder))));
        QSignalSpy answers(&model, &DeviceModel::queryAnswered);
        model.startQuery(QStringLiteral("contacts"));
        // A query whose work has ended by the time it is followed up is answered at once (a
        // busy machine can get there): it was the newest request then, so that answer stands.
        const bool contactsAnsweredAtOnce = answers.size() == 1;
        model.startQuery(QStringLiteral("calls"));
        QTRY_VERIFY_WITH_TIMEOUT(answers.size() == 1 + int(contactsAnsweredAtOnce), kTryLimitMs);
        // Both have ended once a further request is answered; still only the newest counted.
        model.startQuery(QStringLiteral("messages"));
        QTRY_VERIFY_WITH_TIMEOUT(answers.size() == 2 + int(contactsAnsweredAtOnce), kTryLimitMs);
        QStringList views;
        for (const QList<QVariant> &answer : std::as_const(answers))
            views << answer.at(0).toString();
        QStringList expected = {QStringLiteral("calls"), QStringLiteral("messages")};
        if (contactsAnsweredAtOnce)
            expected.prepend(QStringLiteral("contacts"));
        QCOMPARE(views, expected);
        QCOMPARE(answers.last().at(1).value<SQLResult>().rows.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestBackupQueries)
#include "tst_BackupQueries.moc"
