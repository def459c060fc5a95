#include "AsAnotherUser.h"
#include "GeoModel.h"
#include "MessageBody.h"
#include "MessageContacts.h"
#include "MessagesFixture.h"
#include "MessagesModel.h"
#include "MessagesReader.h"
#include "PrivateTemp.h"
#include "SQLite.h"
#include "StoreAccess.h"
#include "SystemWords.h"
#include "TempHome.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>

#include <sqlite3.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <optional>

using namespace MessagesFixture;

namespace {

const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

QString chatDb(const TempHome &home)
{
    return home.file("Library/Messages/chat.db");
}

QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// Adds one message to chat 'chat' through the given join table.
QByteArray messageSql(qint64 id, qint64 chat, const QString &text, bool fromMe, qint64 date,
                      int handle, qint64 retracted = 0, qint64 edited = 0,
                      const char *join = "chat_message_join", int associated = 0)
{
    return QStringLiteral("INSERT INTO message VALUES (%1, %2, NULL, %3, %4, %5, %6, %7, %8);"
                          "INSERT INTO %9 VALUES (%10, %1);")
        .arg(id)
        .arg(text.isNull() ? QStringLiteral("NULL") : quoted(text))
        .arg(fromMe ? 1 : 0)
        .arg(date)
        .arg(handle == 0 ? QStringLiteral("NULL") : QString::number(handle))
        .arg(associated)
        .arg(retracted)
        .arg(edited)
        .arg(QString::fromLatin1(join))
        .arg(chat)
        .toUtf8();
}

bool setBody(const QString &db, qint64 id, const QByteArray &body)
{
    sqlite3 *handle = nullptr;
    if (sqlite3_open(QFile::encodeName(db).constData(), &handle) != SQLITE_OK)
        return false;
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(handle, "UPDATE message SET attributedBody = ? WHERE ROWID = ?", -1,
                       &statement, nullptr);
    sqlite3_bind_blob(statement, 1, body.constData(), int(body.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement, 2, id);
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return ok;
}

QStringList texts(const QList<MessageItem> &messages)
{
    QStringList out;
    for (const MessageItem &m : messages)
        out.append(m.text);
    return out;
}

bool waitFor(QSignalSpy &spy)
{
    return !spy.isEmpty() || spy.wait(kTryLimitMs);
}

// Messages itself, still running: its connection keeps the newest rows in the write-ahead
// log beside the database.
class LiveMessages
{
public:
    explicit LiveMessages(const QString &path)
    {
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    }
    ~LiveMessages() { sqlite3_close(m_db); }
    LiveMessages(const LiveMessages &) = delete;
    LiveMessages &operator=(const LiveMessages &) = delete;

    bool exec(const QByteArray &sql)
    {
        return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3 *m_db = nullptr;
};

// One chat of 150 messages in the database at path (Messages not running).
bool writeChatOf150(const QString &path)
{
    QByteArray sql = schema() + "INSERT INTO chat VALUES (1, 'Ann', 'a', 'iMessage');BEGIN;";
    for (int i = 1; i <= 150; ++i)
        sql += messageSql(i, 1, QStringLiteral("m%1").arg(i), false, i, 0);
    return execSql(path, sql + "COMMIT;");
}

// The private copies of databases that exist now, each with the inode of its database file.
QMap<QString, quint64> privateCopies()
{
    QMap<QString, quint64> copies;
    const QDir folder(privateTempFolder());
    for (const QString &name : folder.entryList({QStringLiteral("db-*")}, QDir::Dirs)) {
        struct stat info = {};
        const QByteArray file = QFile::encodeName(folder.filePath(name) + "/chat.db");
        if (::stat(file.constData(), &info) == 0)
            copies.insert(name, quint64(info.st_ino));
    }
    return copies;
}

} // namespace

class TestMessagesModel : public QObject
{
    Q_OBJECT

private slots:
    void handleKeys_data()
    {
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("key");
        QTest::newRow("country code and punctuation") << "+1 (415) 555-0123"
                                                      << "p:4155550123";
        QTest::newRow("ten digits") << "415.555.0123"
                                    << "p:4155550123";
        QTest::newRow("seven digits") << "5550123"
                                      << "p:5550123";
        QTest::newRow("six digits: no key") << "555012"
                                            << "";
        QTest::newRow("arabic-indic digits count")
            << QStringLiteral("\u0665\u0665\u0665\u0660\u0661\u0662\u0663")
            << QStringLiteral("p:\u0665\u0665\u0665\u0660\u0661\u0662\u0663");
    }
    void handleKeys()
    {
        QFETCH(QString, handle);
        QFETCH(QString, key);
        QCOMPARE(MessageContacts::phoneKey(handle).value_or(QString()), key);
    }

    void messageDates_data()
    {
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("seconds"); // after the reference date; -1 for none
        QTest::newRow("zero") << qint64(0) << qint64(-1);
        QTest::newRow("negative") << qint64(-5) << qint64(-1);
        QTest::newRow("seconds") << qint64(700000000) << qint64(700000000);
        QTest::newRow("same instant in nanoseconds")
            << qint64(700000000) * 1000000000 << qint64(700000000);
        QTest::newRow("1e12 counts as seconds") << qint64(1000000000000) << qint64(1000000000000);
        QTest::newRow("just above is nanoseconds") << qint64(1000000000001) << qint64(1000);
    }
    void messageDates()
    {
        QFETCH(qint64, stored);
        QFETCH(qint64, seconds);
        const auto date = MessagesReader::messageDate(stored);
        if (seconds < 0) {
            QVERIFY(!date);
            return;
        }
        QVERIFY(date);
        QCOMPARE(reference.secsTo(*date), seconds);
    }

    void bodyText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // empty: none
        QTest::newRow("typed stream, short") << typedStream("hello") << "hello";
        QTest::newRow("typed stream, 0x81 length")
            << typedStream(QByteArray(300, 'a')) << QString(300, u'a');
        QTest::newRow("typed stream, 0x82 length")
            << typedStream(QByteArray(70000, 'b')) << QString(70000, u'b');
        QTest::newRow("typed stream, emoji")
            << typedStream("hi \xf0\x9f\x98\x80") << QStringLiteral("hi \U0001F600");
        // Only a string really decoded from the archive is text: the readable bytes of its
        // own structure ("iI", class names, archive keys) and foreign bytes are none.
        QTest::newRow("typed stream with an empty string") << typedStream("") << "";
        QTest::newRow("typed stream whose string is not UTF-8")
            << typedStream("caf\xe9 \xff") << "";
        QByteArray pastEnd = typedStream("abc");
        pastEnd.truncate(pastEnd.indexOf('+') + 1);
        pastEnd += "@abc"; // a length of 64 with three bytes left
        QTest::newRow("length past the end") << pastEnd << "";
        QByteArray cut = typedStream("hello");
        cut.truncate(cut.indexOf('+') + 4);
        QTest::newRow("cut inside the string") << cut << "";
        QByteArray huge = typedStream("hello");
        const qsizetype plus = huge.indexOf('+');
        huge.replace(plus + 1, 1, QByteArray("\x82\xff\xff\xff\xff", 5));
        QTest::newRow("32-bit length near its top") << huge << "";
        QTest::newRow("keyed archive, attributed string")
            << keyedArchive("from archive") << "from archive";
        QTest::newRow("keyed archive, string root")
            << keyedArchive("plain root", true) << "plain root";
        QTest::newRow("keyed archive without text") << keyedArchive("") << "";
        QTest::newRow("keyed archive of something else")
            << Plist::toBinary(
                   QVariantMap{{"$archiver", "NSKeyedArchiver"},
                               {"$version", 100000},
                               {"$top", QVariantMap{{"root", QVariant::fromValue(Plist::Uid{1})}}},
                               {"$objects", QVariantList{"$null", 42}}})
            << "";
        QTest::newRow("only class names")
            << QByteArray("\x01NSString\x02streamtyped\x03$null\x04") << "";
        QTest::newRow("readable words among foreign bytes")
            << QByteArray("\x01\xd6\x91g\x02hello there\x03") << "";
        QByteArray noise(4096, Qt::Uninitialized);
        QRandomGenerator random(2001);
        for (char &c : noise)
            c = char(random.bounded(256));
        QTest::newRow("random bytes") << noise << "";
    }
    void bodyText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        const auto found = MessageBody::bodyText(body);
        if (text.isEmpty())
            QVERIFY2(!found, qPrintable(found.value_or(QString())));
        else
            QCOMPARE(found.value_or(QString()), text);
    }

    void keyedArchivesThatGoRound()
    {
        auto uid = [](quint64 v) { return QVariant::fromValue(Plist::Uid{v}); };
        // The root's string points back at the root; the class is out of range.
        const QByteArray cyclic = Plist::toBinary(QVariantMap{
            {"$archiver", "NSKeyedArchiver"},
            {"$top", QVariantMap{{"root", uid(1)}}},
            {"$objects",
             QVariantList{"$null", QVariantMap{{"NSString", uid(1)}, {"$class", uid(9)}}}}});
        QVERIFY(!MessageBody::keyedArchiveString(cyclic));
        const QByteArray selfRef = Plist::toBinary(QVariantMap{
            {"$top", QVariantMap{{"root", uid(1)}}}, {"$objects", QVariantList{"$null", uid(1)}}});
        QVERIFY(!MessageBody::keyedArchiveString(selfRef));
        // Truncated archives and the hostile plists never crash.
        const QByteArray archive = keyedArchive("x");
        for (qsizetype cut = 0; cut < archive.size(); cut += 7)
            (void)MessageBody::bodyText(archive.left(cut));
    }

    void columnTest()
    {
        TempHome home;
        const QString db = home.file("t.sqlite");
        QVERIFY(execSql(db, "CREATE TABLE ZASSET (Z_PK INTEGER, ZLATITUDE REAL);"));
        sqlite3 *handle = SQLite::open(db);
        QVERIFY(handle);
        QVERIFY(GeoModel::tableHasColumn(handle, "ZASSET", "ZLATITUDE"));
        QVERIFY(!GeoModel::tableHasColumn(handle, "ZASSET", "zlatitude"));
        QVERIFY(!GeoModel::tableHasColumn(handle, "ZMISSING", "ZLATITUDE"));
        QVERIFY(!GeoModel::tableHasColumn(handle, "ZASSET); DROP TABLE ZASSET; --", "Z_PK"));
        QVERIFY(GeoModel::tableHasColumn(handle, "ZASSET", "Z_PK"));
        SQLite::close(handle);
    }

    void conversationsWithContactNames()
    {
        TempHome home;
        const QString book =
            home.file("Library/Application Support/AddressBook/AddressBook-v22.abcddb");
        QVERIFY(execSql(book, addressBookSchema() +
                                  "INSERT INTO ZABCDRECORD VALUES (1, ' Ann', 'Lee', NULL);"
                                  "INSERT INTO ZABCDPHONENUMBER VALUES (1, '(415) 555 0123');"
                                  "INSERT INTO ZABCDRECORD VALUES (2, NULL, NULL, 'Acme Inc');"
                                  "INSERT INTO ZABCDEMAILADDRESS VALUES (2, 'Sales@Acme.com');"
                                  "INSERT INTO ZABCDRECORD VALUES (3, NULL, NULL, NULL);"
                                  "INSERT INTO ZABCDEMAILADDRESS VALUES (3, 'nobody@x.com');"
                                  "INSERT INTO ZABCDRECORD VALUES (4, 'Old', 'Name', NULL);"
                                  "INSERT INTO ZABCDPHONENUMBER VALUES (4, '+1 650 555 9999');"));
        const QString source =
            home.file("Library/Application Support/AddressBook/Sources/A1/AddressBook-v22.abcddb");
        QVERIFY(execSql(source, addressBookSchema() +
                                    "INSERT INTO ZABCDRECORD VALUES (1, 'New', 'Name', NULL);"
                                    "INSERT INTO ZABCDPHONENUMBER VALUES (1, '6505559999');"));
        QVERIFY(execSql(
            chatDb(home),
            schema() +
                "INSERT INTO handle VALUES (1, '+1 (415) 555-0123');"
                "INSERT INTO chat VALUES (1, '', '+1 (415) 555-0123', 'SMS');"
                "INSERT INTO chat VALUES (2, NULL, 'sales@acme.COM', 'iMessage');"
                "INSERT INTO chat VALUES (3, 'Team', 'chat123', 'RCS-SMS-ish');"
                "INSERT INTO chat VALUES (4, '', '555012', NULL);"
                "INSERT INTO chat VALUES (5, '', '16505559999', 'iMessage');"
                "INSERT INTO chat VALUES (6, 'Empty', 'none', 'iMessage');" +
                messageSql(1, 1, "a", false, 500, 1) + messageSql(2, 1, "b", true, 900, 0) +
                messageSql(3, 2, "c", false, 800, 0) + messageSql(4, 3, "d", false, 700, 0) +
                messageSql(5, 4, "e", false, 600, 0) + messageSql(6, 5, "f", false, 100, 0)));

        const auto contacts = MessageContacts::loadContacts(home.path());
        QCOMPARE(contacts.value("p:4155550123"), QStringLiteral("Ann Lee"));
        QCOMPARE(contacts.value("sales@acme.com"), QStringLiteral("Acme Inc"));
        QVERIFY(!contacts.contains("nobody@x.com"));
        // The same number in a later address book: the later entry wins.
        QCOMPARE(contacts.value("p:6505559999"), QStringLiteral("New Name"));

        const auto result = MessagesReader::readConversations(home.path(), contacts);
        QVERIFY(std::holds_alternative<QList<MessageConversation>>(result));
        const auto list = std::get<QList<MessageConversation>>(result);
        QCOMPARE(list.size(), 5); // a chat without messages is not listed
        QCOMPARE(list.at(0).name, QStringLiteral("Ann Lee"));
        QCOMPARE(list.at(0).service, QStringLiteral("SMS"));
        QCOMPARE(list.at(0).count, qint64(2));
        QCOMPARE(reference.secsTo(*list.at(0).lastDate), qint64(900));
        QCOMPARE(list.at(1).name, QStringLiteral("Acme Inc"));
        QCOMPARE(list.at(1).service, QStringLiteral("iMessage"));
        QCOMPARE(list.at(2).name, QStringLiteral("Team"));
        QCOMPARE(list.at(2).service, QStringLiteral("SMS"));
        QCOMPARE(list.at(3).name, QStringLiteral("555012"));
        QCOMPARE(list.at(3).service, QStringLiteral("iMessage"));
        QCOMPARE(list.at(4).name, QStringLiteral("New Name"));

        // The model: loaded once, filtered without regard to case.
        MessagesModel model;
        QSignalSpy finished(&model, &MessagesModel::loadFinished);
        model.load();
        QVERIFY(waitFor(finished));
        QCOMPARE(model.conversationCount(), 5);
        QVERIFY(!model.loadError());
        model.setSearch("ACME");
        QCOMPARE(model.filtered()->rowCount(), 1);
        model.setSearch("zzz");
        QCOMPARE(model.filtered()->rowCount(), 0);
        model.setSearch("");
        QCOMPARE(model.filtered()->rowCount(), 5);

        // A failed reload keeps the list and says why.
        QVERIFY(QFile::remove(chatDb(home)));
        finished.clear();
        model.load();
        QVERIFY(waitFor(finished));
        QCOMPARE(model.loadError().value_or(QString()),
                 onThisSystem("No Messages database found on this Mac.",
                              "No Messages database found on this computer."));
        QCOMPARE(model.conversationCount(), 5);
        QVERIFY(!model.isLoading());
    }

    // A live database is read from a private copy (its log holds the newest rows); that copy
    // is made once and read again while the database and its log are unchanged, and a write
    // by Messages makes a fresh one.
    void liveDatabaseIsCopiedOncePerChange()
    {
        TempHome home;
        const QString db = chatDb(home);
        QVERIFY(execSql(db, schema() + "INSERT INTO chat VALUES (1, 'Ann', 'a', 'iMessage');" +
                                messageSql(1, 1, "old", false, 100, 0)));
        const QMap<QString, quint64> before = privateCopies();
        const auto newCopies = [&before] {
            QMap<QString, quint64> copies = privateCopies();
            for (const QString &name : before.keys())
                copies.remove(name);
            return copies;
        };
        {
            LiveMessages live(db);
            QVERIFY(live.exec("INSERT INTO chat VALUES (2, 'Ben', 'b', 'SMS');" +
                              messageSql(2, 2, "in the log", false, 200, 0)));
            QVERIFY(QFileInfo(db + "-wal").size() > 0);
            MessagesModel model;
            QSignalSpy loaded(&model, &MessagesModel::loadFinished);
            const auto load = [&] {
                loaded.clear();
                model.load();
                return waitFor(loaded);
            };
            QVERIFY(load());
            QCOMPARE(model.conversationCount(), 2);
            const QMap<QString, quint64> copies = newCopies();
            QCOMPARE(copies.size(), 1);

            QVERIFY(load());
            QSignalSpy thread(&model, &MessagesModel::threadLoaded);
            model.open(qint64(2));
            QVERIFY(waitFor(thread));
            QCOMPARE(texts(model.messages()->messages()), QStringList{"in the log"});
            QCOMPARE(newCopies(), copies);

            QVERIFY(live.exec("INSERT INTO chat VALUES (3, 'Cy', 'c', 'SMS');" +
                              messageSql(3, 3, "newer", false, 300, 0)));
            QVERIFY(load());
            QCOMPARE(model.conversationCount(), 3);
            const QMap<QString, quint64> fresh = newCopies();
            QCOMPARE(fresh.size(), 1);
            QVERIFY(fresh.firstKey() != copies.firstKey());
        }
        // Gone with the model.
        QCOMPARE(privateCopies(), before);
    }

    // Where no whole copy of a live database fits (the runtime folder too small, and the disk
    // too), the messages that exist only in its log can't be read: the model says so rather
    // than showing 150 of 151 as if that were all; with room on disk, all of them show.
    void newestMessagesThatCantBeReadAreNamed_data()
    {
        QTest::addColumn<qint64>("diskRoom");
        QTest::addColumn<bool>("missing");
        QTest::newRow("room on disk") << (qint64(100) << 30) << false;
        QTest::newRow("no room anywhere") << qint64(4096) << true;
    }
    void newestMessagesThatCantBeReadAreNamed()
    {
        QFETCH(qint64, diskRoom);
        QFETCH(bool, missing);
        TempHome home;
        const QString db = chatDb(home);
        QVERIFY(writeChatOf150(db));
        const QString runtime = privateTempFolder();
        setRoomProbe([&](const QString &folder) -> std::optional<qint64> {
            return folder == runtime ? 4096 : diskRoom;
        });
        {
            LiveMessages live(db);
            QVERIFY(live.exec(messageSql(151, 1, "only in the log", false, 151, 0)));
            MessagesModel model;
            QSignalSpy loaded(&model, &MessagesModel::loadFinished);
            model.load();
            QVERIFY(waitFor(loaded));
            QCOMPARE(model.conversationCount(), 1);
            QCOMPARE(model.newestMissing(), missing);
            QSignalSpy thread(&model, &MessagesModel::threadLoaded);
            model.open(qint64(1));
            QVERIFY(waitFor(thread));
            QCOMPARE(model.messages()->rowCount(), missing ? 150 : 151);
            QCOMPARE(model.newestMissing(), missing);
            QCOMPARE(texts(model.messages()->messages()).contains("only in the log"), !missing);
        }
        setRoomProbe({});
        // The copy on disk goes with the model, as the one in the runtime folder does.
        QVERIFY(QDir(home.file(".cache/korvane/private"))
                    .entryList({QStringLiteral("db-*")}, QDir::Dirs)
                    .isEmpty());
    }

    // The newest messages, held only in the live log, can be missing for several reasons: the
    // model says which, and Refresh (a new load) tries again once the cause is gone, even for a
    // database and log that haven't changed since a copy failed part-way.
    void newestMessagesMissingSayWhyAndRefreshTriesAgain_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("no room anywhere")
            << "no room"
            << "The newest messages could not be read: there is no room for the private copy of "
               "the Messages database that reading them needs, neither in the temporary folder "
               "nor on disk. Free some space and press Refresh.";
        QTest::newRow("room ran out part-way through the copy")
            << "ran out"
            << "The newest messages could not be read: there is no room for the private copy of "
               "the Messages database that reading them needs, neither in the temporary folder "
               "nor on disk. Free some space and press Refresh.";
        QTest::newRow("a log this user can't read, with room to spare")
            << "unreadable"
            << "The newest messages could not be read: the log beside the Messages database "
               "that holds them (chat.db-wal) can't be read with your permissions. Once it can, "
               "press Refresh.";
    }
    void newestMessagesMissingSayWhyAndRefreshTriesAgain()
    {
        QFETCH(QString, cause);
        QFETCH(QString, sentence);
        TempHome home;
        const QString db = chatDb(home);
        QVERIFY(writeChatOf150(db));
        LiveMessages live(db);
        QVERIFY(live.exec(messageSql(151, 1, "only in the log", false, 151, 0)));
        const QString log = db + "-wal";
        // The superuser reads any file: this row reads as another user, whom permissions stop.
        std::optional<AsAnotherUser> other;
        if (cause == "unreadable") {
            other.emplace(QStringList{home.path()});
            QVERIFY2(other->ok(), "not checked: the tests could not run as another user");
            QVERIFY(QFile::setPermissions(log, QFileDevice::WriteOwner));
            QVERIFY(!QFileInfo(log).isReadable());
        }
        qint64 room = cause == "no room" ? 4096 : qint64(100) << 30;
        setRoomProbe([&room](const QString &) -> std::optional<qint64> { return room; });
        const auto unprobed = qScopeGuard([] { setRoomProbe({}); });
        // Room that runs out while the copy is written: no file may grow past a few pages.
        struct rlimit fileSize = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &fileSize), 0);
        const struct rlimit unlimited = fileSize;
        const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        const auto restored = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &unlimited);
            ::signal(SIGXFSZ, oldSignal);
        });
        if (cause == "ran out") {
            QVERIFY(QFileInfo(db).size() > 8192);
            fileSize.rlim_cur = 8192;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &fileSize), 0);
        }

        MessagesModel model;
        QSignalSpy loaded(&model, &MessagesModel::loadFinished);
        QSignalSpy thread(&model, &MessagesModel::threadLoaded);
        const auto refresh = [&] {
            loaded.clear();
            model.load();
            return waitFor(loaded);
        };
        const auto openThread = [&] {
            thread.clear();
            model.open(qint64(1));
            return waitFor(thread);
        };
        QVERIFY(refresh());
        QCOMPARE(model.conversationCount(), 1);
        QVERIFY(model.newestMissing());
        QCOMPARE(model.newestMissingText(), sentence);
        QVERIFY(openThread());
        QCOMPARE(model.messages()->rowCount(), 150);
        QCOMPARE(model.newestMissingText(), sentence);

        // The cause goes: space freed, the log made readable. Nothing else changed, and
        // Refresh reads every message.
        room = qint64(100) << 30;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        QVERIFY(QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(refresh());
        QVERIFY(!model.newestMissing());
        QCOMPARE(model.newestMissingText(), QString());
        QVERIFY(openThread());
        QCOMPARE(model.messages()->rowCount(), 151);
        QVERIFY(texts(model.messages()->messages()).contains("only in the log"));
    }

    void unreadableDatabase()
    {
        TempHome home;
        home.write("Library/Messages/chat.db", "this is not a database at all");
        MessagesModel model;
        QSignalSpy finished(&model, &MessagesModel::loadFinished);
        model.load();
        QVERIFY(waitFor(finished));
        QVERIFY(model.loadError());
        QVERIFY(model.loadError()->startsWith("Couldn't "));
        QCOMPARE(model.conversationCount(), 0);
    }

    // A database this user may not read: asked for Full Disk Access only where it exists.
    void databaseWithoutReadPermission()
    {
        TempHome home;
        QVERIFY(execSql(chatDb(home), schema()));
        // The superuser reads any file: the read runs as another user, whom permissions stop.
        const AsAnotherUser other({home.path()});
        QVERIFY2(other.ok(), "not checked: the tests could not run as another user");
        QVERIFY(QFile::setPermissions(chatDb(home), QFileDevice::WriteOwner));
        QVERIFY(!QFileInfo(chatDb(home)).isReadable());
        MessagesModel model;
        QSignalSpy finished(&model, &MessagesModel::loadFinished);
        model.load();
        QVERIFY(waitFor(finished));
        QCOMPARE(model.loadError().value_or(QString()),
                 StoreAccess::unreadableText(QStringLiteral("the Messages database")));
        QCOMPARE(model.loadErrorNeedsAccess(), StoreAccess::hasFullDiskAccess());
    }

    void threadStates()
    {
        TempHome home;
        const QString picture = home.write("Library/Messages/Attachments/a/IMG_0001.JPG", "jpg");
        home.write("Library/Messages/Attachments/b/notes.txt", "n");
        const QString db = chatDb(home);
        QVERIFY(execSql(
            db,
            schema() +
                "INSERT INTO handle VALUES (1, 'friend@x.com');"
                "INSERT INTO handle VALUES (2, '+14155550123');"
                "INSERT INTO chat VALUES (1, 'Friends', 'f', 'iMessage');" +
                messageSql(1, 1, "hello", false, 100, 1) +
                messageSql(2, 1, "", false, 200, 1) +              // left out
                messageSql(3, 1, "", true, 300, 0) +               // picture only
                messageSql(4, 1, "", false, 400, 1, 0, 50) +       // edited, empty
                messageSql(5, 1, "", true, 500, 0, 60) +           // retracted
                messageSql(6, 1, "kept text", false, 600, 2, 70) + // deleted, survived
                messageSql(7, 1, QString(), false, 700, 0) +       // body only
                messageSql(8, 1, "", false, 0, 1, 0, 0, "chat_recoverable_message_join") +
                messageSql(9, 1, "tapback", false, 800, 1, 0, 0, "chat_message_join", 2000) +
                messageSql(10, 1, "recovered", false, 150, 1, 0, 0,
                           "chat_recoverable_message_join") +
                messageSql(11, 1, QString(), false, 900, 1) +     // empty body: left out
                messageSql(12, 1, QString(), false, 950, 1, 80) + // retracted, empty body
                "INSERT INTO chat_recoverable_message_join VALUES (1, 1);"
                "INSERT INTO chat_recoverable_message_join VALUES (1, 2);"
                "INSERT INTO attachment VALUES (1, "
                "'~/Library/Messages/Attachments/a/IMG_0001.JPG');"
                "INSERT INTO attachment VALUES (2, '~/Library/Messages/Attachments/b/gone.pdf');"
                "INSERT INTO attachment VALUES (3, '~/Library/Messages/Attachments/b/notes.txt');"
                "INSERT INTO message_attachment_join VALUES (3, 1);"
                "INSERT INTO message_attachment_join VALUES (3, 2);"
                "INSERT INTO message_attachment_join VALUES (3, 3);"));
        QVERIFY(setBody(db, 7, keyedArchive("from the body")));
        QVERIFY(setBody(db, 11, typedStream("")));
        QVERIFY(setBody(db, 12, keyedArchive("")));
        MessageContacts::Map contacts{{"p:4155550123", "Ann"}};
        const MessageThread thread = MessagesReader::readThread(home.path(), 1, contacts);
        QCOMPARE(texts(thread.messages),
                 (QStringList{"(deleted, content not recoverable)", "hello", "recovered", "", "",
                              "(deleted, content not recoverable)", "kept text", "from the body",
                              "(deleted, content not recoverable)"}));
        const auto &m = thread.messages;
        QVERIFY(!m.at(0).date); // no date: first
        QCOMPARE(m.at(0).state, MessageState::Deleted);
        QCOMPARE(m.at(1).sender, QStringLiteral("friend@x.com"));
        QCOMPARE(m.at(1).state, MessageState::Normal);
        QCOMPARE(m.at(2).state, MessageState::Deleted); // from the recoverable join
        QCOMPARE(m.at(3).sender, QStringLiteral("You"));
        QCOMPARE(m.at(3).attachments,
                 (QStringList{picture, home.file("Library/Messages/Attachments/b/notes.txt")}));
        QCOMPARE(m.at(4).state, MessageState::Edited);
        QCOMPARE(m.at(5).state, MessageState::Deleted);
        QCOMPARE(m.at(6).sender, QStringLiteral("Ann"));
        QCOMPARE(m.at(6).state, MessageState::Deleted);
        QCOMPARE(m.at(7).sender, QStringLiteral("(unknown)"));
        QVERIFY(!thread.truncated);

        // Without the retracted column and the recoverable table: pass one only, no deletions.
        TempHome old;
        QVERIFY(
            execSql(chatDb(old), schema(false, false) +
                                     "INSERT INTO chat VALUES (1, 'Old', 'o', 'SMS');"
                                     "INSERT INTO message VALUES (1, 'hi', NULL, 0, 10, NULL, 0);"
                                     "INSERT INTO chat_message_join VALUES (1, 1);"));
        const MessageThread plain = MessagesReader::readThread(old.path(), 1, {});
        QCOMPARE(texts(plain.messages), QStringList{"hi"});
        QCOMPARE(plain.messages.at(0).state, MessageState::Normal);
        QVERIFY(MessagesReader::readThread(old.path() + "/nowhere", 1, {}).messages.isEmpty());
    }

    // What a message row is given of a text from the database is cut to what a bubble lays
    // out in a moment (a message of a million characters froze the window for seconds, one of
    // 200,000 lines for minutes), by code point and by line; the whole stays for copying.
    void textsAreCutForTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString cut(u'\u2026');
        const QString emoji = QStringLiteral("\U0001F600");
        QTest::newRow("short") << "Hello"
                               << "Hello";
        QTest::newRow("at the limit") << QString(2000, u'a') << QString(2000, u'a');
        QTest::newRow("a million characters")
            << QString(1000000, u'a') << QString(2000, u'a') + cut;
        QTest::newRow("emoji across the cut") << emoji.repeated(2500) << emoji.repeated(2000) + cut;
        QTest::newRow("200,000 lines") << QStringLiteral("line\n").repeated(200000)
                                       << QStringLiteral("line\n").repeated(59) + "line" + cut;
        QTest::newRow("60 lines, the last break ending it")
            << QStringLiteral("line\n").repeated(60) << QStringLiteral("line\n").repeated(60);
        QTest::newRow("lines ended by carriage returns")
            << QStringLiteral("l\r").repeated(100)
            << QStringLiteral("l\r").repeated(59) + "l" + cut;
        QTest::newRow("Windows line breaks") << QStringLiteral("l\r\n").repeated(100)
                                             << QStringLiteral("l\r\n").repeated(59) + "l" + cut;
    }
    void textsAreCutForTheScreen()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QString longName(300000, u'n');
        MessageListModel messages;
        messages.setMessages({MessageItem{1, text, false, longName, std::nullopt, {}, {}}});
        const QModelIndex row = messages.index(0);
        QCOMPARE(row.data(int(MessageListModel::Role::Text)).toString(), shown);
        QCOMPARE(row.data(int(MessageListModel::Role::TextCut)).toBool(), shown != text);
        QCOMPARE(messages.wholeText(0), text);
        QCOMPARE(messages.wholeText(1), QString());
        QCOMPARE(row.data(int(MessageListModel::Role::Sender)).toString().size(), 401);

        ConversationListModel conversations;
        conversations.setConversations({MessageConversation{1, longName, "SMS", 1, {}}});
        QCOMPARE(conversations.index(0).data(int(ConversationListModel::Role::Name)).toString(),
                 QString(400, u'n') + u'\u2026');
    }

    void longChatsSayTheyWereCut()
    {
        TempHome home;
        QByteArray sql = schema() + "INSERT INTO chat VALUES (1, 'Long', 'l', 'SMS');"
                                    "INSERT INTO chat VALUES (2, 'Short', 's', 'SMS');"
                                    "BEGIN;";
        for (int i = 1; i <= 2500; ++i)
            sql += messageSql(i, 1, QStringLiteral("m%1").arg(i), i % 2, i, 0);
        sql += messageSql(9000, 2, "short one", false, 5, 0);
        sql += "COMMIT;";
        QVERIFY(execSql(chatDb(home), sql));
        const MessageThread thread = MessagesReader::readThread(home.path(), 1, {});
        QCOMPARE(thread.messages.size(), 2000);
        QCOMPARE(thread.messages.first().text, QStringLiteral("m1"));
        QVERIFY(thread.truncated);

        // Opening the long chat and then the short one: only the short one's thread shows,
        // whichever read ends last.
        MessagesModel model;
        QSignalSpy finished(&model, &MessagesModel::loadFinished);
        model.load();
        QVERIFY(waitFor(finished));
        QSignalSpy loaded(&model, &MessagesModel::threadLoaded);
        model.open(1);
        model.open(2);
        QVERIFY(waitFor(loaded));
        QTest::qWait(0);
        QCOMPARE(model.selectedName(), QStringLiteral("Short"));
        QCOMPARE(texts(model.messages()->messages()), QStringList{"short one"});
        QVERIFY(!model.threadTruncated());
        QCOMPARE(model.deletedCount(), 0);
        model.closeThread();
        QVERIFY(!model.hasSelection());
        QCOMPARE(model.messages()->rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMessagesModel)
#include "tst_MessagesModel.moc"
