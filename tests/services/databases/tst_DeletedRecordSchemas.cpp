#include "SQLite.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <functional>

// Deleted records of databases shaped like other apps' (contacts, notes, browser history, calls,
// voicemail, messages), written by SQLite itself with secure_delete off: rows deleted whole
// pages at a time and one by one beside live ones, live rows rewritten (SQLite moves a row whose
// record changes size and leaves its old copy in free space), new rows written afterwards on the
// freed pages, some taking a deleted row's id or its unique value (an email, a URL, a number
// that writes again). A deletion is shown whatever value it shares with a new row; an old copy of
// a live row is never shown as an unmarked deletion.
namespace {

// Every version a row had carries a text of its own (a note, a message, a call's id), so each
// piece the reader gives can be told to be a deletion or a live row.
struct Truth
{
    QSet<QString> deleted; // of the rows deleted, their text when deleted
    QSet<QString> live;    // of the live rows, their text now and before each change
    // Of live rows given a new identifier of their own, their text before: the same row where
    // its record kept its row id; where it lost it, the identifier no live row holds says it
    // is gone (neither is asked of it then).
    QSet<QString> reidentified;
};

class Db
{
public:
    explicit Db(const QString &path)
    {
        QFile::remove(path);
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK)
            qFatal("can't make %s", qPrintable(path));
        exec("PRAGMA secure_delete=OFF; PRAGMA page_size=4096; PRAGMA auto_vacuum=NONE;");
    }
    ~Db() { sqlite3_close(m_db); }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    void exec(const QByteArray &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK)
            qFatal("%s: %s", sql.constData(), error);
    }
    // One statement, its ?N placeholders bound in order: texts as text, numbers as integers, a
    // null value as NULL.
    void run(const QByteArray &sql, const QVariantList &values)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql.constData(), sqlite3_errmsg(m_db));
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = values.at(i);
            if (value.isNull()) {
                sqlite3_bind_null(statement, i + 1);
            } else if (value.typeId() == QMetaType::QString) {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()),
                                  SQLITE_TRANSIENT);
            } else if (value.typeId() == QMetaType::QByteArray) {
                const QByteArray blob = value.toByteArray();
                sqlite3_bind_blob(statement, i + 1, blob.constData(), int(blob.size()),
                                  SQLITE_TRANSIENT);
            } else if (value.typeId() == QMetaType::Double) {
                sqlite3_bind_double(statement, i + 1, value.toDouble());
            } else {
                sqlite3_bind_int64(statement, i + 1, value.toLongLong());
            }
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            qFatal("%s: %s", sql.constData(), sqlite3_errmsg(m_db));
        sqlite3_finalize(statement);
    }

private:
    sqlite3 *m_db = nullptr;
};

QString uuid(QRandomGenerator &random)
{
    const auto hex = [&random](int digits) {
        QString out;
        for (int i = 0; i < digits; ++i)
            out += QLatin1Char("0123456789ABCDEF"[random.bounded(16)]);
        return out;
    };
    return hex(8) + u'-' + hex(4) + u'-' + hex(4) + u'-' + hex(4) + u'-' + hex(12);
}

QString words(QRandomGenerator &random, int count)
{
    static const char *const kWords[] = {"garden",  "station", "dinner", "harbour", "letter",
                                         "winter",  "ticket",  "market", "river",   "bridge",
                                         "lantern", "orchard", "copper", "meadow",  "signal"};
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(QLatin1String(kWords[random.bounded(int(std::size(kWords)))]));
    return out.join(u' ');
}

// People keyed by an AUTOINCREMENT id, their email UNIQUE: a range of people deleted (their
// pages freed whole, each record keeping its row id), others one by one, then newcomers take
// the deleted people's emails.
void peopleWithReusedEmails(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE people(id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT UNIQUE, name "
            "TEXT, note TEXT);");
    QHash<int, QString> notes;
    db.exec("BEGIN");
    for (int i = 1; i <= 2000; ++i) {
        notes[i] = QStringLiteral("person %1 wrote about the %2").arg(i).arg(words(random, 3));
        db.run("INSERT INTO people(email, name, note) VALUES (?1, ?2, ?3)",
               {QStringLiteral("person%1@mail.example").arg(i),
                QStringLiteral("Given%1 Family%2").arg(i).arg(i % 97), notes[i]});
    }
    db.exec("COMMIT");
    QSet<int> gone;
    for (int i = 501; i <= 800; ++i)
        gone.insert(i);
    for (int i = 37; i <= 2000; i += 37)
        gone.insert(i);
    for (int i = 1; i <= 2000; i += 10) {
        if (gone.contains(i))
            continue;
        truth.live.insert(notes[i]);
        notes[i] += QStringLiteral(", and later about the %1").arg(words(random, 4));
        db.run("UPDATE people SET note = ?1 WHERE id = ?2", {notes[i], i});
    }
    db.exec("BEGIN");
    for (int i = 1; i <= 2000; ++i) {
        if (gone.contains(i)) {
            truth.deleted.insert(notes[i]);
            db.run("DELETE FROM people WHERE id = ?1", {i});
        } else {
            truth.live.insert(notes[i]);
        }
    }
    db.exec("COMMIT");
    QList<int> newcomers = gone.values();
    std::sort(newcomers.begin(), newcomers.end());
    db.exec("BEGIN");
    for (const int i : std::as_const(newcomers)) {
        const QString note =
            QStringLiteral("newcomer %1 wrote about the %2").arg(i).arg(words(random, 3));
        truth.live.insert(note);
        db.run("INSERT INTO people(email, name, note) VALUES (?1, ?2, ?3)",
               {QStringLiteral("person%1@mail.example").arg(i),
                QStringLiteral("Newcomer%1 Someone").arg(i), note});
    }
    db.exec("COMMIT");
}

// Notes keyed by a plain INTEGER PRIMARY KEY: the newest deleted and as many new ones written,
// which take the same ids.
void notesWithReusedIds(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE notes(id INTEGER PRIMARY KEY, title TEXT, body TEXT, folder TEXT);");
    QHash<int, QString> bodies;
    db.exec("BEGIN");
    for (int i = 1; i <= 400; ++i) {
        bodies[i] = QStringLiteral("body of note %1: %2").arg(i).arg(words(random, 6));
        db.run("INSERT INTO notes(id, title, body, folder) VALUES (?1, ?2, ?3, ?4)",
               {i, QStringLiteral("Title of note %1").arg(i), bodies[i],
                i % 3 ? QStringLiteral("Notes") : QStringLiteral("Recipes")});
    }
    db.exec("COMMIT");
    QSet<int> gone;
    for (int i = 351; i <= 400; ++i)
        gone.insert(i);
    for (int i = 13; i <= 350; i += 13)
        gone.insert(i);
    for (int i = 2; i <= 400; i += 7) {
        if (gone.contains(i))
            continue;
        truth.live.insert(bodies[i]);
        bodies[i] += QStringLiteral(" then %1").arg(words(random, 5));
        db.run("UPDATE notes SET body = ?1 WHERE id = ?2", {bodies[i], i});
    }
    for (int i = 1; i <= 400; ++i) {
        if (gone.contains(i)) {
            truth.deleted.insert(bodies[i]);
            db.run("DELETE FROM notes WHERE id = ?1", {i});
        } else {
            truth.live.insert(bodies[i]);
        }
    }
    for (int i = 351; i <= 400; ++i) {
        const QString body = QStringLiteral("fresh body %1: %2").arg(i).arg(words(random, 6));
        truth.live.insert(body);
        db.run("INSERT INTO notes(title, body, folder) VALUES (?1, ?2, 'Notes')",
               {QStringLiteral("Fresh note %1").arg(i), body});
    }
}

// A browser's history: items keyed by URL (UNIQUE) with an AUTOINCREMENT id, and their visits.
// Items deleted with their visits, then some of their URLs visited again: a new item with the
// same URL. Items visited again are rewritten (their counts grow).
void historyVisitedAgain(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE history_items(id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL "
            "UNIQUE, domain_expansion TEXT NULL, visit_count INTEGER NOT NULL, "
            "daily_visit_counts BLOB NOT NULL, should_recompute_derived_visit_counts INTEGER "
            "NOT NULL, visit_count_score INTEGER NOT NULL);"
            "CREATE TABLE history_visits(id INTEGER PRIMARY KEY AUTOINCREMENT, history_item "
            "INTEGER NOT NULL REFERENCES history_items(id) ON DELETE CASCADE, visit_time REAL "
            "NOT NULL, title TEXT NULL, load_successful BOOLEAN NOT NULL DEFAULT 1);"
            "CREATE INDEX history_visits__history_item ON history_visits(history_item);");
    const auto url = [](int i) {
        return QStringLiteral("https://www.site%1.example/articles/%2/read").arg(i % 40).arg(i);
    };
    int visits = 0;
    const auto visit = [&](int item, int page, const QString &what) {
        const QString title =
            QStringLiteral("Visit %1 of page %2: %3").arg(++visits).arg(page).arg(what);
        db.run("INSERT INTO history_visits(history_item, visit_time, title) VALUES (?1, ?2, ?3)",
               {item, 700000000.5 + visits, title});
        return title;
    };
    QHash<int, QStringList> titles;
    db.exec("BEGIN");
    for (int i = 1; i <= 800; ++i) {
        db.run("INSERT INTO history_items(id, url, domain_expansion, visit_count, "
               "daily_visit_counts, should_recompute_derived_visit_counts, visit_count_score) "
               "VALUES (?1, ?2, ?3, 1, x'01', 0, 100)",
               {i, url(i), QStringLiteral("site%1").arg(i % 40)});
        titles[i].append(visit(i, i, words(random, 3)));
    }
    db.exec("COMMIT");
    QSet<int> gone;
    for (int i = 201; i <= 300; ++i)
        gone.insert(i);
    for (int i = 11; i <= 800; i += 11)
        gone.insert(i);
    // Visited again: its count and score grow.
    for (int i = 3; i <= 800; i += 9) {
        if (gone.contains(i))
            continue;
        db.run("UPDATE history_items SET visit_count = visit_count + 300, visit_count_score = "
               "visit_count_score + 70000, daily_visit_counts = x'0102030405' WHERE id = ?1",
               {i});
        titles[i].append(visit(i, i, words(random, 3)));
    }
    db.exec("BEGIN");
    for (int i = 1; i <= 800; ++i) {
        const bool deleted = gone.contains(i);
        for (const QString &title : std::as_const(titles[i]))
            (deleted ? truth.deleted : truth.live).insert(title);
        if (deleted) {
            db.run("DELETE FROM history_visits WHERE history_item = ?1", {i});
            db.run("DELETE FROM history_items WHERE id = ?1", {i});
        } else {
            truth.live.insert(url(i));
        }
    }
    db.exec("COMMIT");
    // Half of the deleted URLs visited again: a new item holds the URL.
    QList<int> again = gone.values();
    std::sort(again.begin(), again.end());
    db.exec("BEGIN");
    for (const int i : std::as_const(again)) {
        if (i % 2)
            continue;
        db.run("INSERT INTO history_items(url, domain_expansion, visit_count, "
               "daily_visit_counts, should_recompute_derived_visit_counts, visit_count_score) "
               "VALUES (?1, ?2, 1, x'01', 0, 100)",
               {url(i), QStringLiteral("site%1").arg(i % 40)});
        truth.live.insert(visit(int(800 + i), i, QStringLiteral("again")));
    }
    db.exec("COMMIT");
}

// A Core Data table of calls: a plain Z_PK, each call's own ZUNIQUE_ID (not declared unique),
// numbers that call again. Calls given a name later (their records grow and move), calls deleted,
// new calls written.
void coreDataCalls(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE ZCALLRECORD ( Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER, "
            "ZANSWERED INTEGER, ZCALLTYPE INTEGER, ZDISCONNECTED_CAUSE INTEGER, ZFACE_TIME_DATA "
            "INTEGER, ZNUMBER_AVAILABILITY INTEGER, ZORIGINATED INTEGER, ZREAD INTEGER, ZDATE "
            "TIMESTAMP, ZDURATION FLOAT, ZADDRESS VARCHAR, ZDEVICE_ID VARCHAR, ZISO_COUNTRY_CODE "
            "VARCHAR, ZLOCATION VARCHAR, ZNAME VARCHAR, ZSERVICE_PROVIDER VARCHAR, ZUNIQUE_ID "
            "VARCHAR);"
            "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER "
            "INTEGER, Z_MAX INTEGER);"
            "CREATE INDEX ZCALLRECORD_ZDATE_INDEX ON ZCALLRECORD (ZDATE);");
    int next = 0;
    const auto call = [&](int caller) {
        const QString id = uuid(random);
        db.run("INSERT INTO ZCALLRECORD(Z_PK, Z_ENT, Z_OPT, ZANSWERED, ZCALLTYPE, ZORIGINATED, "
               "ZREAD, ZDATE, ZDURATION, ZADDRESS, ZISO_COUNTRY_CODE, ZLOCATION, "
               "ZSERVICE_PROVIDER, ZUNIQUE_ID) VALUES (?1, 2, 1, 1, 1, ?2, 1, ?3, ?4, ?5, 'de', "
               "'Germany', 'com.apple.Telephony', ?6)",
               {++next, next % 2, 600000000.25 + next * 3600, double(next % 300) + 0.5,
                QStringLiteral("+49151%1").arg(1000000 + caller * 7919), id});
        return id;
    };
    QHash<int, QString> ids;
    db.exec("BEGIN");
    for (int i = 1; i <= 600; ++i)
        ids[i] = call(i % 70);
    db.exec("COMMIT");
    QSet<int> gone;
    for (int i = 4; i <= 600; i += 4)
        gone.insert(i);
    for (int i = 401; i <= 480; ++i)
        gone.insert(i);
    for (int i = 1; i <= 600; i += 3) {
        if (!gone.contains(i))
            db.run("UPDATE ZCALLRECORD SET ZNAME = ?1, Z_OPT = Z_OPT + 1 WHERE Z_PK = ?2",
                   {QStringLiteral("Caller named %1").arg(i % 70), i});
    }
    db.exec("BEGIN");
    for (int i = 1; i <= 600; ++i) {
        (gone.contains(i) ? truth.deleted : truth.live).insert(ids[i]);
        if (gone.contains(i))
            db.run("DELETE FROM ZCALLRECORD WHERE Z_PK = ?1", {i});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    for (int i = 0; i < 120; ++i)
        truth.live.insert(call(i % 70));
    db.exec("COMMIT");
}

// Voicemail with no key at all: callers who leave several, each trashed (rewritten, so moved)
// and then deleted, some kept; new ones from the same callers afterwards.
void voicemailWithoutKey(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE voicemail(remote_uid INTEGER, date INTEGER, token TEXT, sender TEXT, "
            "callback_num TEXT, duration INTEGER, expiration INTEGER, trashed_date INTEGER, "
            "flags INTEGER);");
    int uid = 0;
    const auto leave = [&](int caller) {
        const QString token = uuid(random);
        const QString number = QStringLiteral("+49170%1").arg(2000000 + caller * 104729);
        db.run("INSERT INTO voicemail VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, 0)",
               {++uid, 700000000 + uid * 86400, token, number, number, 10 + uid % 50,
                700000000 + uid * 86400 + 2592000});
        return token;
    };
    QHash<int, QString> tokens;
    for (int i = 1; i <= 300; ++i)
        tokens[i] = leave(i % 25);
    for (int i = 1; i <= 300; ++i) {
        if (i % 3 == 0 || i % 5 == 0)
            db.run("UPDATE voicemail SET trashed_date = ?1, flags = 75 WHERE remote_uid = ?2",
                   {720000000 + i * 3600, i});
    }
    for (int i = 1; i <= 300; ++i) {
        const bool deleted = i % 3 == 0;
        (deleted ? truth.deleted : truth.live).insert(tokens[i]);
        if (deleted)
            db.run("DELETE FROM voicemail WHERE remote_uid = ?1", {i});
    }
    for (int i = 0; i < 40; ++i)
        truth.live.insert(leave(i % 25));
}

// Messages with their handles: a handle keyed UNIQUE(id, service), deleted with its
// conversation and made again (a new row, perhaps the same id) when the same person writes
// again. Messages keyed by an AUTOINCREMENT ROWID and their own guid, some moved by a
// service rewritten.
void messagesAndHandles(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT "
            "NULL, country TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT, "
            "person_centric_id TEXT DEFAULT NULL, UNIQUE (id, service) );"
            "CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE "
            "NOT NULL, text TEXT, handle_id INTEGER DEFAULT 0, service TEXT, date INTEGER, "
            "is_from_me INTEGER DEFAULT 0);"
            "CREATE INDEX message_idx_handle ON message(handle_id, date);");
    const auto number = [](int person) {
        return QStringLiteral("+49151%1").arg(3000000 + person * 7907);
    };
    QSet<int> handles; // the people who have one
    const auto handleOf = [&](int person) {
        if (!handles.contains(person)) {
            db.run("INSERT INTO handle(id, country, service) VALUES (?1, 'de', 'iMessage')",
                   {number(person)});
            handles.insert(person);
        }
    };
    struct Message
    {
        int person;
        QString text;
    };
    QList<Message> messages;
    int sent = 0;
    const auto send = [&](int person, const QString &what) {
        handleOf(person);
        const QString text =
            QStringLiteral("message %1 to %2: %3").arg(++sent).arg(person).arg(what);
        db.run("INSERT INTO message(guid, text, handle_id, service, date) SELECT ?1, ?2, ROWID, "
               "'iMessage', ?3 FROM handle WHERE id = ?4",
               {uuid(random), text, 700000000 + sent, number(person)});
        return text;
    };
    db.exec("BEGIN");
    for (int i = 0; i < 900; ++i)
        messages.append({i % 30, send(i % 30, words(random, 5))});
    db.exec("COMMIT");
    // Every third message of the even people falls back to SMS: moved.
    for (int i = 0; i < 900; i += 3) {
        if (messages.at(i).person % 2 == 0)
            db.run("UPDATE message SET service = 'SMS' WHERE text = ?1", {messages.at(i).text});
    }
    // The conversations of every fifth person deleted, with their handles; others' messages
    // one by one.
    db.exec("BEGIN");
    for (int i = 0; i < 900; ++i) {
        const Message &message = messages.at(i);
        const bool deleted = message.person % 5 == 0 || i % 17 == 0;
        (deleted ? truth.deleted : truth.live).insert(message.text);
        if (deleted)
            db.run("DELETE FROM message WHERE text = ?1", {message.text});
    }
    for (int person = 0; person < 30; person += 5) {
        db.run("DELETE FROM handle WHERE id = ?1", {number(person)});
        handles.remove(person);
    }
    db.exec("COMMIT");
    // They write again.
    db.exec("BEGIN");
    for (int i = 0; i < 60; ++i)
        truth.live.insert(send((i % 6) * 5, words(random, 5)));
    db.exec("COMMIT");
}

// An address book's people: a plain ROWID (ids reused), each person's guid column (not declared
// unique), a note that grows when edited.
void contactsWithGuid(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT, Middle "
            "TEXT, Organization TEXT, Note TEXT, Kind INTEGER, Birthday TEXT, CreationDate "
            "INTEGER, ModificationDate INTEGER, guid TEXT);"
            "CREATE INDEX ABPerson_guid ON ABPerson(guid);");
    QHash<int, QString> notes;
    db.exec("BEGIN");
    for (int i = 1; i <= 700; ++i) {
        notes[i] = QStringLiteral("met person %1 at the %2").arg(i).arg(words(random, 4));
        db.run("INSERT INTO ABPerson(ROWID, First, Last, Organization, Note, Kind, CreationDate, "
               "ModificationDate, guid) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?6, ?7)",
               {i, QStringLiteral("First%1").arg(i), QStringLiteral("Last%1").arg(i % 50),
                QStringLiteral("Company %1").arg(i % 20), notes[i], 600000000 + i,
                uuid(random) + QStringLiteral(":ABPerson")});
    }
    db.exec("COMMIT");
    QSet<int> gone;
    for (int i = 651; i <= 700; ++i)
        gone.insert(i);
    for (int i = 9; i <= 650; i += 9)
        gone.insert(i);
    for (int i = 1; i <= 700; i += 4) {
        if (gone.contains(i))
            continue;
        truth.live.insert(notes[i]);
        notes[i] += QStringLiteral(" and again at the %1").arg(words(random, 3));
        db.run("UPDATE ABPerson SET Note = ?1, ModificationDate = ?2 WHERE ROWID = ?3",
               {notes[i], 650000000 + i, i});
    }
    db.exec("BEGIN");
    for (int i = 1; i <= 700; ++i) {
        (gone.contains(i) ? truth.deleted : truth.live).insert(notes[i]);
        if (gone.contains(i))
            db.run("DELETE FROM ABPerson WHERE ROWID = ?1", {i});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    for (int i = 651; i <= 700; ++i) {
        const QString note =
            QStringLiteral("new contact %1 from the %2").arg(i).arg(words(random, 4));
        truth.live.insert(note);
        db.run("INSERT INTO ABPerson(First, Last, Organization, Note, Kind, CreationDate, "
               "ModificationDate, guid) VALUES (?1, ?2, 'Company 3', ?3, 0, ?4, ?4, ?5)",
               {QStringLiteral("Newfirst%1").arg(i), QStringLiteral("Last%1").arg(i % 50), note,
                660000000 + i, uuid(random) + QStringLiteral(":ABPerson")});
    }
    db.exec("COMMIT");
}

// Short address-book records, the guid last: deleted ones beside live ones, then new people
// whose cells are written over the ends of the deleted ones (their guids cut short).
void shortContactsGuidLast(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT, Kind "
            "INTEGER, guid TEXT);");
    QHash<int, QString> names;
    db.exec("BEGIN");
    for (int i = 1; i <= 600; ++i) {
        names[i] = QStringLiteral("Firstname%1 %2").arg(i).arg(words(random, 1));
        db.run("INSERT INTO ABPerson(ROWID, First, Last, Kind, guid) VALUES (?1, ?2, ?3, 0, ?4)",
               {i, names[i], QStringLiteral("Last%1").arg(i % 40), uuid(random)});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    for (int i = 1; i <= 600; ++i) {
        const bool deleted = i % 3 == 1;
        (deleted ? truth.deleted : truth.live).insert(names[i]);
        if (deleted)
            db.run("DELETE FROM ABPerson WHERE ROWID = ?1", {i});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    // On the same pages: a smaller cell is taken from the end of a deleted one's space.
    for (int i = 4; i <= 600; i += 6) {
        const QString name = QStringLiteral("N%1").arg(i);
        truth.live.insert(name);
        db.run("INSERT INTO ABPerson(ROWID, First, Last, Kind, guid) VALUES (?1, ?2, 'X', 0, ?3)",
               {i, name, uuid(random).left(13)});
    }
    db.exec("COMMIT");
}

// A sync store declared WITHOUT ROWID, keyed by each item's UUID: its rows are stored as an
// index's entries, the key first. A range of items deleted (their pages freed whole), others
// one by one, some rewritten longer (moved, their old copies left), then new items written on
// the freed space.
void syncItemsWithoutRowId(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE sync_items(title TEXT, body TEXT, modified INTEGER, item_id TEXT "
            "PRIMARY KEY) WITHOUT ROWID;");
    QHash<int, QString> bodies;
    QHash<int, QString> ids;
    db.exec("BEGIN");
    for (int i = 1; i <= 1200; ++i) {
        ids[i] = uuid(random);
        bodies[i] = QStringLiteral("synced item %1 tells of the %2").arg(i).arg(words(random, 5));
        db.run("INSERT INTO sync_items VALUES (?1, ?2, ?3, ?4)",
               {QStringLiteral("Item %1").arg(i), bodies[i], 700000000 + i, ids[i]});
    }
    db.exec("COMMIT");
    QSet<int> gone;
    for (int i = 401; i <= 700; ++i)
        gone.insert(i);
    for (int i = 29; i <= 1200; i += 29)
        gone.insert(i);
    for (int i = 3; i <= 1200; i += 9) {
        if (gone.contains(i))
            continue;
        truth.live.insert(bodies[i]);
        bodies[i] += QStringLiteral(", and since of the %1").arg(words(random, 4));
        db.run("UPDATE sync_items SET body = ?1 WHERE item_id = ?2", {bodies[i], ids[i]});
    }
    db.exec("BEGIN");
    for (int i = 1; i <= 1200; ++i) {
        if (gone.contains(i)) {
            truth.deleted.insert(bodies[i]);
            db.run("DELETE FROM sync_items WHERE item_id = ?1", {ids[i]});
        } else {
            truth.live.insert(bodies[i]);
        }
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    for (int i = 1201; i <= 1400; ++i) {
        const QString body =
            QStringLiteral("new item %1 tells of the %2").arg(i).arg(words(random, 5));
        truth.live.insert(body);
        db.run("INSERT INTO sync_items VALUES (?1, ?2, ?3, ?4)",
               {QStringLiteral("Item %1").arg(i), body, 700000000 + i, uuid(random)});
    }
    db.exec("COMMIT");
}

// People keyed by an AUTOINCREMENT id, their email UNIQUE, as the ones a contacts app keeps: a
// range of people deleted at once (their leaf pages freed whole, every record keeping its row
// id), then as many newcomers take their emails, and nothing else changes.
void peopleRangeTakenByNewcomers(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE people(id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT UNIQUE, name "
            "TEXT, note TEXT);");
    db.exec("BEGIN");
    for (int i = 1; i <= 2000; ++i) {
        const QString note =
            QStringLiteral("person %1 wrote about the %2").arg(i).arg(words(random, 3));
        (i >= 501 && i <= 800 ? truth.deleted : truth.live).insert(note);
        db.run("INSERT INTO people(email, name, note) VALUES (?1, ?2, ?3)",
               {QStringLiteral("person%1@mail.example").arg(i),
                QStringLiteral("Given%1 Family%2").arg(i).arg(i % 97), note});
    }
    db.exec("COMMIT");
    db.exec("DELETE FROM people WHERE id BETWEEN 501 AND 800");
    db.exec("BEGIN");
    for (int i = 501; i <= 800; ++i) {
        const QString note =
            QStringLiteral("newcomer %1 wrote about the %2").arg(i).arg(words(random, 3));
        truth.live.insert(note);
        db.run("INSERT INTO people(email, name, note) VALUES (?1, ?2, ?3)",
               {QStringLiteral("person%1@mail.example").arg(i), QStringLiteral("Newcomer%1").arg(i),
                note});
    }
    db.exec("COMMIT");
}

// Items keyed by a UUID stored as 16 raw bytes (UNIQUE), ids given again: the newest deleted and
// their ids taken by new items, others deleted one by one, some rewritten longer.
void uuidBlobItems(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE items(id INTEGER PRIMARY KEY, uuid BLOB UNIQUE NOT NULL, title TEXT, "
            "body TEXT);");
    const auto rawUuid = [&random] {
        QByteArray bytes(16, Qt::Uninitialized);
        for (char &c : bytes)
            c = char(random.bounded(256));
        return bytes;
    };
    QHash<int, QString> bodies;
    db.exec("BEGIN");
    for (int i = 1; i <= 1200; ++i) {
        bodies[i] = QStringLiteral("item %1 keeps the %2").arg(i).arg(words(random, 4));
        db.run("INSERT INTO items VALUES (?1, ?2, ?3, ?4)",
               {i, rawUuid(), QStringLiteral("Title %1").arg(i % 30), bodies[i]});
    }
    db.exec("COMMIT");
    QSet<int> gone;
    for (int i = 1101; i <= 1200; ++i)
        gone.insert(i);
    for (int i = 13; i <= 1100; i += 13)
        gone.insert(i);
    for (int i = 2; i <= 1200; i += 5) {
        if (gone.contains(i))
            continue;
        truth.live.insert(bodies[i]);
        bodies[i] += QStringLiteral(" and later the %1").arg(words(random, 3));
        db.run("UPDATE items SET body = ?1 WHERE id = ?2", {bodies[i], i});
    }
    db.exec("BEGIN");
    for (int i = 1; i <= 1200; ++i) {
        (gone.contains(i) ? truth.deleted : truth.live).insert(bodies[i]);
        if (gone.contains(i))
            db.run("DELETE FROM items WHERE id = ?1", {i});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    for (int i = 1101; i <= 1200; ++i) {
        const QString body =
            QStringLiteral("new item %1 keeps the %2").arg(i).arg(words(random, 4));
        truth.live.insert(body);
        db.run("INSERT INTO items VALUES (?1, ?2, ?3, ?4)",
               {i, rawUuid(), QStringLiteral("Title %1").arg(i % 30), body});
    }
    db.exec("COMMIT");
}

// Calls with a UUID column not declared unique in which a few rows share a value (a sync that
// wrote one twice): the column is no row's own identity.
void callsWithFewDuplicateIds(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE ZCALL(Z_PK INTEGER PRIMARY KEY, ZDATE REAL, ZDURATION REAL, ZADDRESS "
            "TEXT, ZNAME TEXT, ZUNIQUE_ID TEXT);");
    QHash<int, QString> names;
    QHash<int, QString> ids;
    db.exec("BEGIN");
    for (int i = 1; i <= 1000; ++i) {
        ids[i] = i % 50 == 0 ? ids[i - 1] : uuid(random);
        names[i] = QStringLiteral("call %1 with the %2").arg(i).arg(words(random, 3));
        db.run("INSERT INTO ZCALL VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               {i, 600000000.5 + i, double(i % 300), QStringLiteral("+4471%1").arg(i % 80),
                names[i], ids[i]});
    }
    db.exec("COMMIT");
    QSet<int> gone;
    for (int i = 901; i <= 1000; ++i)
        gone.insert(i);
    for (int i = 7; i <= 900; i += 11)
        gone.insert(i);
    for (int i = 3; i <= 1000; i += 6) {
        if (gone.contains(i))
            continue;
        truth.live.insert(names[i]);
        names[i] += QStringLiteral(" then the %1").arg(words(random, 3));
        db.run("UPDATE ZCALL SET ZNAME = ?1 WHERE Z_PK = ?2", {names[i], i});
    }
    db.exec("BEGIN");
    for (int i = 1; i <= 1000; ++i) {
        (gone.contains(i) ? truth.deleted : truth.live).insert(names[i]);
        if (gone.contains(i))
            db.run("DELETE FROM ZCALL WHERE Z_PK = ?1", {i});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    for (int i = 901; i <= 1000; ++i) {
        const QString name = QStringLiteral("new call %1 with the %2").arg(i).arg(words(random, 3));
        truth.live.insert(name);
        db.run("INSERT INTO ZCALL VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               {i, 610000000.5 + i, double(i % 300), QStringLiteral("+4471%1").arg(i % 80), name,
                uuid(random)});
    }
    db.exec("COMMIT");
}

// Events whose only unique value is a number the server gives (UNIQUE INTEGER): deleted
// events' numbers and ids are taken again by new ones.
void eventsIntegerUnique(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE events(id INTEGER PRIMARY KEY, server_id INTEGER UNIQUE, title TEXT, "
            "place TEXT);");
    QHash<int, QString> titles;
    db.exec("BEGIN");
    for (int i = 1; i <= 1000; ++i) {
        titles[i] = QStringLiteral("event %1 at the %2").arg(i).arg(words(random, 3));
        db.run("INSERT INTO events VALUES (?1, ?2, ?3, ?4)",
               {i, 5000000 + i, titles[i], QStringLiteral("Room %1").arg(i % 12)});
    }
    db.exec("COMMIT");
    QSet<int> gone;
    for (int i = 901; i <= 1000; ++i)
        gone.insert(i);
    for (int i = 5; i <= 900; i += 10)
        gone.insert(i);
    db.exec("BEGIN");
    for (int i = 1; i <= 1000; ++i) {
        (gone.contains(i) ? truth.deleted : truth.live).insert(titles[i]);
        if (gone.contains(i))
            db.run("DELETE FROM events WHERE id = ?1", {i});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    // The newest ids are taken again first, then the rest get new ones.
    QList<int> again;
    for (int i = 901; i <= 1000; ++i)
        again.append(i);
    for (int i = 5; i <= 900; i += 10)
        again.append(i);
    for (const int i : std::as_const(again)) {
        const QString title =
            QStringLiteral("moved event %1 at the %2").arg(i).arg(words(random, 3));
        truth.live.insert(title);
        db.run("INSERT INTO events(id, server_id, title, place) VALUES (?1, ?2, ?3, ?4)",
               {i > 900 ? QVariant(i) : QVariant(), 5000000 + i, title,
                QStringLiteral("Room %1").arg(i % 12)});
    }
    db.exec("COMMIT");
}

// Contacts with a guid declared unique: some rewritten with a new guid (a re-sync), others
// deleted and written again under their old guid with other text.
void contactsGuidChangedOrReused(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE contacts(id INTEGER PRIMARY KEY, name TEXT, note TEXT, guid TEXT "
            "UNIQUE);");
    QHash<int, QString> notes;
    QHash<int, QString> guids;
    db.exec("BEGIN");
    for (int i = 1; i <= 900; ++i) {
        guids[i] = uuid(random);
        notes[i] = QStringLiteral("contact %1 noted the %2").arg(i).arg(words(random, 4));
        db.run("INSERT INTO contacts VALUES (?1, ?2, ?3, ?4)",
               {i, QStringLiteral("Name%1 Family%2").arg(i).arg(i % 60), notes[i], guids[i]});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    for (int i = 4; i <= 900; i += 8) {
        truth.reidentified.insert(notes[i]);
        notes[i] += QStringLiteral(" after a sync of the %1").arg(words(random, 3));
        truth.live.insert(notes[i]);
        db.run("UPDATE contacts SET note = ?1, guid = ?2 WHERE id = ?3",
               {notes[i], uuid(random), i});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    // Their old notes are scored as neither: by the guid they are earlier versions of the rows
    // that took it again, by their row ids deletions.
    for (int i = 7; i <= 900; i += 8)
        db.run("DELETE FROM contacts WHERE id = ?1", {i});
    for (int i = 2; i <= 900; i += 8) {
        truth.deleted.insert(notes[i]);
        db.run("DELETE FROM contacts WHERE id = ?1", {i});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    for (int i = 7; i <= 900; i += 8) {
        const QString note =
            QStringLiteral("rejoined %1 noted the %2").arg(i).arg(words(random, 4));
        truth.live.insert(note);
        db.run("INSERT INTO contacts(name, note, guid) VALUES (?1, ?2, ?3)",
               {QStringLiteral("Name%1 Family%2").arg(i).arg(i % 60), note, guids[i]});
    }
    for (int i = 1; i <= 900; ++i) {
        if (i % 8 != 7 && i % 8 != 2)
            truth.live.insert(notes[i]);
    }
    db.exec("COMMIT");
}

// Contacts with a guid declared unique, the newest deleted with others (their pages freed
// whole, each record keeping its row id) and as many new people written, who take their ids
// and each the name only the one deleted under that id had. New cells are written over the ends
// of deleted ones: a record cut before its guid or in it can't tell by its guid whether the
// row under its row id is its own.
void contactsIdsTakenSharingAName(Db &db, QRandomGenerator &random, Truth &truth)
{
    db.exec("CREATE TABLE ABPerson(ROWID INTEGER PRIMARY KEY, First TEXT, Last TEXT, "
            "Organization TEXT, City TEXT, GroupName TEXT, Note TEXT, Nickname TEXT, Kind "
            "INTEGER, ModificationDate INTEGER, guid TEXT UNIQUE);");
    static const char *const kLast[] = {"Smith", "Miller", "Brown", "Jones",  "Garcia",
                                        "Davis", "Wilson", "Moore", "Taylor", "Clark"};
    const auto add = [&](int i, const QString &first, const QString &tag) {
        const QString nickname =
            QStringLiteral("nick-%1%2-%3").arg(tag).arg(i).arg(words(random, 2));
        db.run("INSERT INTO ABPerson(First, Last, Organization, City, GroupName, Note, Nickname, "
               "Kind, ModificationDate, guid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, ?9)",
               {first, QLatin1String(kLast[i % 10]), QStringLiteral("Company %1").arg(i % 40),
                QStringLiteral("City %1").arg(i % 30), QStringLiteral("Group %1").arg(i % 10),
                QStringLiteral("note of %1%2 about the %3").arg(tag).arg(i).arg(words(random, 4)),
                nickname, 600000000 + i, uuid(random)});
        return nickname;
    };
    const auto first = [](int i) {
        return i > 1850 ? QStringLiteral("Solo First%1").arg(i) : QStringLiteral("First%1").arg(i);
    };
    QHash<int, QString> nicknames;
    db.exec("BEGIN");
    for (int i = 1; i <= 2000; ++i)
        nicknames[i] = add(i, first(i), QStringLiteral("p"));
    db.exec("COMMIT");
    QSet<int> gone;
    for (int i = 1851; i <= 2000; ++i)
        gone.insert(i);
    for (int i = 23; i <= 1850; i += 23)
        gone.insert(i);
    db.exec("BEGIN");
    for (int i = 1; i <= 2000; ++i) {
        (gone.contains(i) ? truth.deleted : truth.live).insert(nicknames[i]);
        if (gone.contains(i))
            db.run("DELETE FROM ABPerson WHERE ROWID = ?1", {i});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    for (int i = 1851; i <= 2000; ++i)
        truth.live.insert(add(i + 5000, first(i), QStringLiteral("new")));
    db.exec("COMMIT");
}

// Members of groups keyed by (group, member), once as a table with row ids and once without:
// members leave and new ones, and some of those who left, join again with other notes.
void membersCompositeKey(Db &db, QRandomGenerator &random, Truth &truth, bool withoutRowId)
{
    db.exec(QByteArray("CREATE TABLE members(group_id INTEGER, member TEXT, role TEXT, note TEXT, "
                       "PRIMARY KEY(group_id, member))") +
            (withoutRowId ? " WITHOUT ROWID;" : ";"));
    QHash<int, QString> notes;
    const auto member = [](int i) { return QStringLiteral("member%1@chat.example").arg(i); };
    db.exec("BEGIN");
    for (int i = 1; i <= 1000; ++i) {
        notes[i] = QStringLiteral("member %1 said the %2").arg(i).arg(words(random, 4));
        db.run("INSERT INTO members VALUES (?1, ?2, ?3, ?4)",
               {i % 25, member(i), QStringLiteral("role%1").arg(i % 3), notes[i]});
    }
    db.exec("COMMIT");
    QSet<int> gone;
    for (int i = 801; i <= 1000; ++i)
        gone.insert(i);
    for (int i = 3; i <= 800; i += 7)
        gone.insert(i);
    db.exec("BEGIN");
    for (int i = 1; i <= 1000; ++i) {
        (gone.contains(i) ? truth.deleted : truth.live).insert(notes[i]);
        if (gone.contains(i))
            db.run("DELETE FROM members WHERE group_id = ?1 AND member = ?2", {i % 25, member(i)});
    }
    db.exec("COMMIT");
    db.exec("BEGIN");
    for (int i = 801; i <= 1000; ++i) {
        // Every other one who left joins again; the rest are newcomers.
        const int who = i % 2 == 0 ? i : i + 1000;
        const QString note = QStringLiteral("joined %1 said the %2").arg(who).arg(words(random, 4));
        truth.live.insert(note);
        db.run("INSERT INTO members VALUES (?1, ?2, ?3, ?4)",
               {i % 25, member(who), QStringLiteral("role%1").arg(i % 3), note});
    }
    db.exec("COMMIT");
}

using Builder = std::function<void(Db &, QRandomGenerator &, Truth &)>;

struct Found
{
    int present = 0;     // deletions whose text is still in the file
    int shown = 0;       // deletions a piece gives
    int liveCounted = 0; // pieces, not marked as perhaps earlier copies, of live rows only
    int marked = 0;      // pieces marked as perhaps earlier copies
    int hidden = 0;      // deletions given only as earlier versions of live rows
    QStringList hiddenExamples;
    QStringList liveExamples;
    QStringList missedExamples;
};

Found score(const QString &path, const Truth &truth, const SQLite::DeletedFragments &found)
{
    Found out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QByteArray bytes = file.readAll();
    QSet<QString> shown;
    for (qsizetype i = 0; i < found.pieces.size(); ++i) {
        const bool marked = found.mayBeEarlier.value(i);
        out.marked += marked ? 1 : 0;
        bool live = false;
        for (const QString &field : found.pieces.at(i)) {
            if (truth.deleted.contains(field))
                shown.insert(field);
            else if (truth.live.contains(field) ||
                     (truth.reidentified.contains(field) && !found.rowIds.value(i).isEmpty()))
                live = true;
        }
        if (live && !marked) {
            ++out.liveCounted;
            if (out.liveExamples.size() < 4)
                out.liveExamples.append(found.pieces.at(i).join(u'|'));
        }
    }
    QHash<QString, QString> earlier; // a deletion's text, by why it was taken for a copy
    for (qsizetype i = 0; i < found.earlierPieces.size(); ++i) {
        for (const QString &field : found.earlierPieces.at(i)) {
            if (truth.deleted.contains(field))
                earlier.insert(field, found.earlierPieces.at(i).join(u'|') + u' ' +
                                          found.earlierWhy.value(i));
        }
    }
    for (const QString &deleted : truth.deleted) {
        if (!bytes.contains(deleted.toUtf8()))
            continue;
        ++out.present;
        if (shown.contains(deleted)) {
            ++out.shown;
            continue;
        }
        if (earlier.contains(deleted)) {
            ++out.hidden;
            if (out.hiddenExamples.size() < 4)
                out.hiddenExamples.append(earlier.value(deleted));
        }
        if (out.missedExamples.size() < 4)
            out.missedExamples.append(deleted);
    }
    return out;
}

} // namespace

class TestDeletedRecordSchemas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    void deletionsShownLiveRowsNot_data()
    {
        QTest::addColumn<int>("schema");
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 3; ++seed) {
            for (int schema = 0; schema < int(builders().size()); ++schema)
                QTest::addRow("%s-%d", builders().at(schema).name, seed) << schema << seed;
        }
    }

    void deletionsShownLiveRowsNot()
    {
        QFETCH(int, schema);
        QFETCH(int, seed);
        const QString path = m_folder.filePath(QStringLiteral("%1-%2.db").arg(schema).arg(seed));
        Truth truth;
        {
            Db db(path);
            QRandomGenerator random(quint32(seed * 7919 + schema));
            builders().at(schema).build(db, random, truth);
        }
        const SQLite::DeletedFragments found = SQLite::deletedFragments(path);
        QVERIFY(found.read);
        QVERIFY(!found.cut);
        const Found got = score(path, truth, found);
        qInfo("%s: %d of %d deletions still in the file shown, %d given as earlier versions; %d "
              "live pieces unmarked, %d marked; %lld earlier versions; %lld pieces cut short",
              builders().at(schema).name, got.shown, got.present, got.hidden, got.liveCounted,
              got.marked, qlonglong(found.earlierVersions), qlonglong(found.partial.count(true)));
        QCOMPARE(found.earlierPieces.size(), found.earlierVersions);
        QCOMPARE(found.earlierWhy.size(), found.earlierPieces.size());
        QVERIFY2(got.hidden == 0, qPrintable(got.hiddenExamples.join(QStringLiteral(" || "))));
        QVERIFY(got.present > 0);
        QVERIFY2(got.liveCounted == 0, qPrintable(got.liveExamples.join(QStringLiteral(" || "))));
        // Records whose start a later write took (in a page's gap, say) aren't all read; what
        // is read of each schema is the floor.
        QVERIFY2(got.shown * 100 >= got.present * builders().at(schema).floorPercent,
                 qPrintable(QStringLiteral("%1 of %2: %3")
                                .arg(got.shown)
                                .arg(got.present)
                                .arg(got.missedExamples.join(QStringLiteral(" || ")))));
    }

private:
    struct Schema
    {
        const char *name;
        Builder build;
        int floorPercent; // of the deletions still in the file, the share shown at least
    };
    static const QList<Schema> &builders()
    {
        static const QList<Schema> all = {
            {"people-reused-emails", peopleWithReusedEmails, 90},
            {"people-range-emails-taken", peopleRangeTakenByNewcomers, 90},
            {"notes-reused-ids", notesWithReusedIds, 95},
            {"history-visited-again", historyVisitedAgain, 90},
            {"calls-unique-id", coreDataCalls, 95},
            {"voicemail-no-key", voicemailWithoutKey, 70},
            {"messages-handles", messagesAndHandles, 95},
            {"contacts-guid", contactsWithGuid, 95},
            {"short-contacts-guid-last", shortContactsGuidLast, 98},
            // Of a table without row ids, the first cell of each freeblock is not read: the
            // block's header took its lengths and its key's serial types.
            {"sync-items-without-rowid", syncItemsWithoutRowId, 20},
            {"items-uuid-blob", uuidBlobItems, 90},
            {"calls-few-duplicate-ids", callsWithFewDuplicateIds, 90},
            {"events-integer-unique", eventsIntegerUnique, 90},
            {"contacts-guid-changed-or-reused", contactsGuidChangedOrReused, 90},
            {"contacts-ids-taken-sharing-a-name", contactsIdsTakenSharingAName, 95},
            {"members-composite-key",
             [](Db &db, QRandomGenerator &random, Truth &truth) {
                 membersCompositeKey(db, random, truth, false);
             },
             90},
            {"members-composite-key-without-rowid",
             [](Db &db, QRandomGenerator &random, Truth &truth) {
                 membersCompositeKey(db, random, truth, true);
             },
             10},
        };
        return all;
    }

    QTemporaryDir m_folder;
};

QTEST_GUILESS_MAIN(TestDeletedRecordSchemas)
#include "tst_DeletedRecordSchemas.moc"
