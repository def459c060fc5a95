#include "MessageStores.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace MessageStores {
namespace {

// The phone's message store: its message table with every column, the handle and chat tables,
// the joins between them, the guids of deleted messages kept for syncing, and the indexes on
// the columns that name other messages.
constexpr const char *kPhoneSchema = R"(
CREATE TABLE handle (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, id TEXT NOT NULL, country
  TEXT, service TEXT NOT NULL, uncanonicalized_id TEXT, person_centric_id TEXT, UNIQUE (id, service));
CREATE TABLE chat (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, style INTEGER,
  state INTEGER, account_id TEXT, properties BLOB, chat_identifier TEXT, service_name TEXT, room_name
  TEXT, account_login TEXT, is_archived INTEGER DEFAULT 0, last_addressed_handle TEXT, display_name
  TEXT, group_id TEXT, is_filtered INTEGER DEFAULT 0, successful_query INTEGER, engram_id TEXT,
  server_change_token TEXT, ck_sync_state INTEGER DEFAULT 0, original_group_id TEXT,
  last_read_message_timestamp INTEGER DEFAULT 0, cloudkit_record_id TEXT, last_addressed_sim_id
  TEXT, is_blackholed INTEGER DEFAULT 0, syndication_date INTEGER DEFAULT 0, syndication_type INTEGER
  DEFAULT 0, is_recovered INTEGER DEFAULT 0, is_deleting_incoming_messages INTEGER DEFAULT 0);
CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, guid TEXT UNIQUE NOT NULL, text TEXT,
  replace INTEGER DEFAULT 0, service_center TEXT, handle_id INTEGER DEFAULT 0, subject TEXT, country
  TEXT, attributedBody BLOB, version INTEGER DEFAULT 0, type INTEGER DEFAULT 0, service TEXT, account
  TEXT, account_guid TEXT, error INTEGER DEFAULT 0, date INTEGER, date_read INTEGER, date_delivered
  INTEGER, is_delivered INTEGER DEFAULT 0, is_finished INTEGER DEFAULT 0, is_emote INTEGER DEFAULT 0,
  is_from_me INTEGER DEFAULT 0, is_empty INTEGER DEFAULT 0, is_delayed INTEGER DEFAULT 0,
  is_auto_reply INTEGER DEFAULT 0, is_prepared INTEGER DEFAULT 0, is_read INTEGER DEFAULT 0,
  is_system_message INTEGER DEFAULT 0, is_sent INTEGER DEFAULT 0, has_dd_results INTEGER DEFAULT 0,
  is_service_message INTEGER DEFAULT 0, is_forward INTEGER DEFAULT 0, was_downgraded INTEGER DEFAULT
  0, is_archive INTEGER DEFAULT 0, cache_has_attachments INTEGER DEFAULT 0, cache_roomnames TEXT,
  was_data_detected INTEGER DEFAULT 0, was_deduplicated INTEGER DEFAULT 0, is_audio_message INTEGER
  DEFAULT 0, is_played INTEGER DEFAULT 0, date_played INTEGER, item_type INTEGER DEFAULT 0,
  other_handle INTEGER DEFAULT 0, group_title TEXT, group_action_type INTEGER DEFAULT 0,
  share_status INTEGER DEFAULT 0, share_direction INTEGER DEFAULT 0, is_expirable INTEGER DEFAULT 0,
  expire_state INTEGER DEFAULT 0, message_action_type INTEGER DEFAULT 0, message_source INTEGER
  DEFAULT 0, associated_message_guid TEXT, associated_message_type INTEGER DEFAULT 0,
  balloon_bundle_id TEXT, payload_data BLOB, expressive_send_style_id TEXT,
  associated_message_range_location INTEGER DEFAULT 0, associated_message_range_length INTEGER
  DEFAULT 0, time_expressive_send_played INTEGER, message_summary_info BLOB, ck_sync_state INTEGER
  DEFAULT 0, ck_record_id TEXT, ck_record_change_tag TEXT, destination_caller_id TEXT, is_corrupt
  INTEGER DEFAULT 0, reply_to_guid TEXT, sort_id INTEGER, is_spam INTEGER DEFAULT 0,
  has_unseen_mention INTEGER DEFAULT 0, thread_originator_guid TEXT, thread_originator_part TEXT,
  syndication_ranges TEXT, synced_syndication_ranges TEXT, was_delivered_quietly INTEGER DEFAULT 0,
  did_notify_recipient INTEGER DEFAULT 0, date_retracted INTEGER, date_edited INTEGER,
  was_detonated INTEGER DEFAULT 0, part_count INTEGER, is_stewie INTEGER DEFAULT 0, is_kt_verified
  INTEGER DEFAULT 0, is_sos INTEGER DEFAULT 0, is_critical INTEGER DEFAULT 0, bia_reference_id TEXT
  DEFAULT NULL, fallback_hash TEXT DEFAULT NULL);
CREATE TABLE chat_message_join (chat_id INTEGER REFERENCES chat (ROWID) ON DELETE CASCADE,
  message_id INTEGER REFERENCES message (ROWID) ON DELETE CASCADE, message_date INTEGER DEFAULT 0,
  PRIMARY KEY (chat_id, message_id));
CREATE TABLE chat_handle_join (chat_id INTEGER REFERENCES chat (ROWID) ON DELETE CASCADE, handle_id
  INTEGER REFERENCES handle (ROWID) ON DELETE CASCADE, UNIQUE(chat_id, handle_id));
CREATE TABLE sync_deleted_messages (ROWID INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, guid TEXT NOT
  NULL, recordID TEXT);
CREATE INDEX message_idx_is_read ON message(is_read, is_from_me, is_finished);
CREATE INDEX message_idx_handle ON message(handle_id, date);
CREATE INDEX message_idx_date ON message(date);
CREATE INDEX message_idx_was_downgraded ON message(was_downgraded);
CREATE INDEX message_idx_associated_message ON message(associated_message_guid);
CREATE INDEX message_idx_thread_originator_guid ON message(thread_originator_guid);
CREATE INDEX chat_message_join_idx_message_id_only ON chat_message_join(message_id);
)";

// A message table with nothing that names a row but its row id.
constexpr const char *kPlainSchema = R"(
CREATE TABLE message (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT, handle_id INTEGER
  DEFAULT 0, service TEXT, account TEXT, date INTEGER, date_read INTEGER DEFAULT 0, is_from_me
  INTEGER DEFAULT 0);
CREATE INDEX message_idx_date ON message(date);
)";

constexpr const char *kVoicemailSchema = R"(
CREATE TABLE voicemail (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, remote_uid INTEGER, date INTEGER,
  token TEXT, sender TEXT, callback_num TEXT, duration INTEGER, expiration INTEGER, trashed_date
  INTEGER, flags INTEGER);
CREATE INDEX date_index ON voicemail(date);
)";

const QString kPhoneAccount = QStringLiteral("P:+4915112345678");
const QString kPhoneAccountGuid = QStringLiteral("5B0A6C41-2F0E-4E55-9D7A-0C3E8A1F2B64");
const QString kMailAccount = QStringLiteral("E:anna@example.com");
const QString kMailAccountGuid = QStringLiteral("A3C9E2D7-7B14-4F8E-B0D2-91E5C6A47F03");
constexpr qint64 kNanoseconds = 1000000000LL;

struct DbCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};

// One connection, as the phone's own process keeps: secure_delete is a connection's setting.
class Writer
{
public:
    Writer(const QString &path, int pageSize, bool log)
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        m_db.reset(db);
        // The log stays as the owner left it: closing would otherwise fold it into the file.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        exec("PRAGMA secure_delete=OFF; PRAGMA auto_vacuum=NONE; PRAGMA page_size=" +
             QByteArray::number(pageSize) + ";");
        if (log)
            exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    }

    void exec(const QByteArray &sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(m_db.get(), sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            qWarning("store statement failed: %s (%s)", message, sql.left(120).constData());
            sqlite3_free(message);
        }
    }

    // One statement, its ?1, ?2, ... bound in order (a string as text, a number as an integer,
    // bytes as a blob, an invalid value as NULL); the row id it inserted, if any.
    qint64 run(const QByteArray &sql, const QVariantList &values = {})
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db.get(), sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            qWarning("store statement failed: %s (%s)", sqlite3_errmsg(m_db.get()),
                     sql.left(120).constData());
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = values.at(i);
            if (!value.isValid()) {
                sqlite3_bind_null(statement, i + 1);
            } else if (value.typeId() == QMetaType::QString) {
                const QByteArray bytes = value.toString().toUtf8();
                sqlite3_bind_text(statement, i + 1, bytes.constData(), int(bytes.size()),
                                  SQLITE_TRANSIENT);
            } else if (value.typeId() == QMetaType::QByteArray) {
                const QByteArray bytes = value.toByteArray();
                sqlite3_bind_blob(statement, i + 1, bytes.constData(), int(bytes.size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(statement, i + 1, value.toLongLong());
            }
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            qWarning("store statement failed: %s (%s)", sqlite3_errmsg(m_db.get()),
                     sql.left(120).constData());
        sqlite3_finalize(statement);
        return sqlite3_last_insert_rowid(m_db.get());
    }

    // The cell SQLite stores for a row of a table whose first column is the row id's alias:
    // its payload's length, its row id, and its record (each value's serial type, then the
    // values; the alias stored as NULL).
    QByteArray storedCell(const QByteArray &table, qint64 rowId)
    {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(m_db.get(), "SELECT * FROM " + table + " WHERE ROWID = ?1", -1,
                           &statement, nullptr);
        sqlite3_bind_int64(statement, 1, rowId);
        QByteArray header;
        QByteArray body;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const int type = i == 0 ? SQLITE_NULL : sqlite3_column_type(statement, i);
                if (type == SQLITE_INTEGER) {
                    const qint64 v = sqlite3_column_int64(statement, i);
                    const auto fits = [v](int bits) {
                        return v >= -(qint64(1) << (bits - 1)) && v < (qint64(1) << (bits - 1));
                    };
                    const int serial = v == 0 || v == 1 ? 8 + int(v)
                                       : fits(8)        ? 1
                                       : fits(16)       ? 2
                                       : fits(24)       ? 3
                                       : fits(32)       ? 4
                                       : fits(48)       ? 5
                                                        : 6;
                    const int size = serial >= 8 ? 0 : serial == 5 ? 6 : serial == 6 ? 8 : serial;
                    header += varint(quint64(serial));
                    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
                        body += char((v >> shift) & 0xFF);
                } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                    const QByteArray bytes(
                        static_cast<const char *>(
                            type == SQLITE_TEXT
                                ? static_cast<const void *>(sqlite3_column_text(statement, i))
                                : sqlite3_column_blob(statement, i)),
                        sqlite3_column_bytes(statement, i));
                    header += varint(quint64((type == SQLITE_TEXT ? 13 : 12) + 2 * bytes.size()));
                    body += bytes;
                } else {
                    header += varint(0);
                }
            }
        }
        sqlite3_finalize(statement);
        header.prepend(varint(quint64(header.size() + 1)));
        const QByteArray record = header + body;
        return varint(quint64(record.size())) + varint(quint64(rowId)) + record;
    }

private:
    static QByteArray varint(quint64 value)
    {
        QByteArray bytes;
        bytes.prepend(char(value & 0x7F));
        for (value >>= 7; value > 0; value >>= 7)
            bytes.prepend(char(0x80 | (value & 0x7F)));
        return bytes;
    }

    std::unique_ptr<sqlite3, DbCloser> m_db;
};

// Whether a deleted row's record lies whole in the bytes of the file and its log: its cell but
// for the first four bytes, which SQLite writes a freeblock's header over when it frees the
// cell. A record a later write took, in part or whole, can't be read whole by anyone.
bool stillWhole(const QByteArray &bytes, const QByteArray &cell)
{
    return bytes.contains(QByteArrayView(cell).sliced(4));
}

// The archived body the phone keeps beside a message's text: a typed stream of an attributed
// string whose string is the text.
QByteArray attributedBody(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray body("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x12NSAttributedString"
                    "\x00\x84\x84\x08NSObject\x00\x85\x92\x84\x84\x84\x08NSString\x01\x94\x84\x01+",
                    73);
    if (utf8.size() < 0x80) {
        body += char(utf8.size());
    } else {
        body += char(0x81);
        body += char(utf8.size() & 0xFF);
        body += char(utf8.size() >> 8);
    }
    body += utf8;
    body += QByteArray("\x86\x84\x02iI\x01", 6) + char(text.size()) +
            QByteArray("\x92\x84\x84\x84\x0cNSDictionary\x00\x94\x84\x01i\x01\x92\x86\x86", 26);
    return body;
}

// What the stories write: messages, whoever the table, and what became of them.
class Teller
{
public:
    Teller(const Layout &layout, Writer &writer) : m_layout(layout), m_writer(writer) {}

    struct Message
    {
        qint64 rowId = 0;
        QString guid;
        QString text;
        int chat = 1; // also the handle, one person per chat
        QString service = QStringLiteral("iMessage");
        QString replyTo;      // the guid of the message before it in its chat
        QString threadOrigin; // the guid of the message an inline reply answers
        bool fromMe = false;
        bool deleted = false;
        QStringList older; // its texts before changes that moved it
        QByteArray cell;   // as stored when it was deleted
    };

    void setUp()
    {
        m_writer.exec(phone() ? kPhoneSchema : kPlainSchema);
        if (!phone())
            return;
        m_writer.exec("BEGIN;");
        for (int chat = 1; chat <= kChats; ++chat) {
            const QString id = QStringLiteral("+49151%1").arg(20000000 + chat * 7919);
            m_writer.run("INSERT INTO handle(id, country, service, uncanonicalized_id) VALUES "
                         "(?1, 'de', 'iMessage', ?1)",
                         {id});
            m_writer.run("INSERT INTO chat(guid, style, state, account_id, chat_identifier, "
                         "service_name, account_login, last_addressed_handle) VALUES (?1, 45, 3, "
                         "?2, ?3, 'iMessage', ?4, ?5)",
                         {QStringLiteral("iMessage;-;") + id, kMailAccountGuid, id, kMailAccount,
                          QStringLiteral("+4915112345678")});
            m_writer.run("INSERT INTO chat_handle_join VALUES (?1, ?1)", {chat});
        }
        m_writer.exec("COMMIT;");
    }

    // A new message in a chat, its text numbered so that none repeats by chance.
    Message &add(int chat, const QString &text = QString())
    {
        Message message;
        message.chat = chat;
        message.guid = guid();
        message.text = text.isEmpty() ? phrase() : text;
        message.fromMe = m_random.bounded(2) == 1;
        const auto last = std::find_if(m_messages.crbegin(), m_messages.crend(),
                                       [chat](const Message &m) { return m.chat == chat; });
        if (last != m_messages.crend())
            message.replyTo = last->guid;
        m_messages.append(message);
        return m_messages.last();
    }

    // Writes the messages added since the last write, in one transaction.
    void write()
    {
        m_writer.exec("BEGIN;");
        for (Message &message : m_messages) {
            if (message.rowId == 0)
                insert(message);
        }
        m_writer.exec("COMMIT;");
    }

    // Rewrites messages already written, in one transaction: change says how, in SQL, with ?1
    // the row id (and ?2 the new text, if it has one); the message's older texts take the one
    // it had.
    void change(const QList<qsizetype> &which, const QByteArray &sql,
                const std::function<QString(const QString &)> &newText = {})
    {
        m_writer.exec("BEGIN;");
        for (const qsizetype i : which) {
            Message &message = m_messages[i];
            message.older.append(message.text);
            QVariantList values{message.rowId};
            if (newText) {
                message.text = newText(message.text);
                values.append(message.text);
            }
            m_writer.run(sql, values);
        }
        m_writer.exec("COMMIT;");
    }

    // Deletes messages as the phone does: the row and its place in its chat go, and its guid
    // is kept for syncing the deletion (a live row holding the deleted message's guid).
    void remove(const QList<qsizetype> &which)
    {
        m_writer.exec("BEGIN;");
        for (const qsizetype i : which) {
            Message &message = m_messages[i];
            message.deleted = true;
            message.cell = m_writer.storedCell("message", message.rowId);
            m_writer.run("DELETE FROM message WHERE ROWID = ?1", {message.rowId});
            if (!phone())
                continue;
            m_writer.run("DELETE FROM chat_message_join WHERE message_id = ?1", {message.rowId});
            m_writer.run("INSERT INTO sync_deleted_messages(guid, recordID) VALUES (?1, ?2)",
                         {message.guid, QStringLiteral("%1-sync").arg(message.rowId)});
        }
        m_writer.exec("COMMIT;");
    }

    [[nodiscard]] QList<Message> &messages() { return m_messages; }
    [[nodiscard]] QRandomGenerator &random() { return m_random; }
    [[nodiscard]] bool phone() const { return m_layout.table == Table::Phone; }

    static constexpr int kChats = 6;

private:
    QString guid()
    {
        const auto hex = [this](int digits) {
            QString out;
            for (int i = 0; i < digits; ++i)
                out += QLatin1Char("0123456789ABCDEF"[m_random.bounded(16)]);
            return out;
        };
        return hex(8) + u'-' + hex(4) + u'-' + hex(4) + u'-' + hex(4) + u'-' + hex(12);
    }

    QString phrase()
    {
        static const QStringList openers = {
            QStringLiteral("Hey"),    QStringLiteral("Are we"),  QStringLiteral("See you"),
            QStringLiteral("Thanks"), QStringLiteral("Sorry"),   QStringLiteral("Where is"),
            QStringLiteral("Got"),    QStringLiteral("Running"), QStringLiteral("Meet me")};
        static const QStringList words = {
            QStringLiteral("dinner"),   QStringLiteral("station"), QStringLiteral("tomorrow"),
            QStringLiteral("café"),     QStringLiteral("keys"),    QStringLiteral("doctor"),
            QStringLiteral("weekend"),  QStringLiteral("flight"),  QStringLiteral("Grüße"),
            QStringLiteral("birthday"), QStringLiteral("late"),    QStringLiteral("harbour")};
        QString text = openers.at(int(m_random.bounded(quint32(openers.size()))));
        for (int i = 0; i < 3 + int(m_random.bounded(5u)); ++i)
            text += u' ' + words.at(int(m_random.bounded(quint32(words.size()))));
        return text + QStringLiteral(" number %1").arg(++m_phrases);
    }

    void insert(Message &message)
    {
        const qint64 date = 700000000 + ++m_written * 37;
        const bool sms = message.service == u"SMS";
        const QString account = sms ? kPhoneAccount : kMailAccount;
        if (!phone()) {
            message.rowId = m_writer.run(
                "INSERT INTO message(text, handle_id, service, account, date, is_from_me) VALUES "
                "(?1, ?2, ?3, ?4, ?5, ?6)",
                {message.text, message.chat, message.service, account, date,
                 message.fromMe ? 1 : 0});
            return;
        }
        message.rowId = m_writer.run(
            "INSERT INTO message(guid, text, handle_id, attributedBody, version, service, account, "
            "account_guid, date, date_read, date_delivered, is_delivered, is_finished, "
            "is_from_me, is_read, is_sent, destination_caller_id, reply_to_guid, "
            "thread_originator_guid, thread_originator_part, sort_id, part_count) VALUES (?1, "
            "?2, ?3, ?4, 10, ?5, ?6, ?7, ?8, 0, ?9, 1, 1, ?10, 0, ?10, ?11, ?12, ?13, ?14, 0, 1)",
            {message.guid, message.text, message.chat, attributedBody(message.text),
             message.service, account, sms ? kPhoneAccountGuid : kMailAccountGuid,
             date * kNanoseconds, (date + 2) * kNanoseconds, message.fromMe ? 1 : 0,
             QStringLiteral("+4915112345678"),
             message.replyTo.isEmpty() ? QVariant() : QVariant(message.replyTo),
             message.threadOrigin.isEmpty() ? QVariant() : QVariant(message.threadOrigin),
             message.threadOrigin.isEmpty()
                 ? QVariant()
                 : QVariant(QStringLiteral("0:0:%1").arg(message.text.size()))});
        m_writer.run("INSERT INTO chat_message_join VALUES (?1, ?2, ?3)",
                     {message.chat, message.rowId, date * kNanoseconds});
    }

    const Layout &m_layout;
    Writer &m_writer;
    QList<Message> m_messages;
    QRandomGenerator m_random{quint32(qHash(m_layout.name))};
    int m_phrases = 0;
    qint64 m_written = 0;
};

// Picks count of the indexes [0, size) at random, in random order.
QList<qsizetype> pick(QRandomGenerator &random, qsizetype size, qsizetype count)
{
    QList<qsizetype> all;
    for (qsizetype i = 0; i < size; ++i)
        all.append(i);
    std::shuffle(all.begin(), all.end(), random);
    return all.first(std::min(count, size));
}

void tellMessages(const Layout &layout, Teller &story)
{
    auto &messages = story.messages();
    QRandomGenerator &random = story.random();
    switch (layout.story) {
    case Story::ReplyChains: {
        // Each new message's reply_to_guid is the last one in its chat when it was sent.
        for (int i = 0; i < 300; ++i)
            story.add(1 + i % Teller::kChats);
        story.write();
        story.remove(pick(random, messages.size(), 150));
        break;
    }
    case Story::InlineReplies: {
        QList<qsizetype> originals;
        for (int i = 0; i < 60; ++i) {
            const int chat = 1 + i % Teller::kChats;
            story.add(chat);
            originals.append(messages.size() - 1);
            story.add(chat); // a message between
        }
        story.write();
        for (const qsizetype original : std::as_const(originals)) {
            Teller::Message &reply = story.add(messages.at(original).chat);
            reply.replyTo = messages.at(original).guid;
            reply.threadOrigin = messages.at(original).guid;
        }
        story.write();
        story.remove(originals);
        break;
    }
    case Story::OneLiveOnAccount: {
        // Texts sent by SMS from the phone's number, all deleted but one; more by iMessage.
        QList<qsizetype> bySms;
        for (int i = 0; i < 251; ++i) {
            Teller::Message &message = story.add(1 + i % Teller::kChats);
            if (i % 5 < 3) {
                message.service = QStringLiteral("SMS");
                bySms.append(messages.size() - 1);
            }
        }
        story.write();
        bySms.removeAt(qsizetype(random.bounded(quint32(bySms.size()))));
        story.remove(bySms.first(std::min<qsizetype>(150, bySms.size())));
        break;
    }
    case Story::SentTwice: {
        // Forty texts each sent to two people, and others between them; one copy of each goes.
        QList<qsizetype> copies;
        for (int i = 0; i < 40; ++i) {
            const int chat = 1 + i % Teller::kChats;
            const QString text = story.add(chat).text;
            story.add(1 + (chat % Teller::kChats), text);
            copies.append(messages.size() - (random.bounded(2) == 1 ? 1 : 2));
            story.add(chat);
        }
        story.write();
        story.remove(copies);
        break;
    }
    case Story::RewrittenInPlace: {
        for (int i = 0; i < 200; ++i)
            story.add(1 + i % Teller::kChats);
        story.write();
        QList<qsizetype> downgraded;
        QList<qsizetype> edited;
        QList<qsizetype> read;
        QList<qsizetype> others;
        for (qsizetype i = 0; i < messages.size(); ++i)
            (i % 5 == 0 ? downgraded : i % 7 == 1 ? edited : i % 3 == 2 ? read : others).append(i);
        // The phone falls back to SMS: service, account and guid of the account change.
        story.change(downgraded, story.phone()
                                     ? "UPDATE message SET service = 'SMS', was_downgraded = 1, "
                                       "account = 'P:+4915112345678', account_guid = "
                                       "'5B0A6C41-2F0E-4E55-9D7A-0C3E8A1F2B64' WHERE ROWID = ?1"
                                     : "UPDATE message SET service = 'SMS', account = "
                                       "'P:+4915112345678' WHERE ROWID = ?1");
        story.change(edited,
                     story.phone()
                         ? "UPDATE message SET text = ?2, date_edited = 731000000000000000 "
                           "WHERE ROWID = ?1"
                         : "UPDATE message SET text = ?2 WHERE ROWID = ?1",
                     [](const QString &text) { return text + QStringLiteral(" (edited, sorry)"); });
        story.change(read, "UPDATE message SET date_read = 731000000123456789 WHERE ROWID = ?1");
        QList<qsizetype> gone;
        for (const qsizetype at : pick(random, others.size(), 40))
            gone.append(others.at(at));
        story.remove(gone);
        break;
    }
    case Story::MovedThenDeleted: {
        for (int i = 0; i < 150; ++i)
            story.add(1 + i % Teller::kChats);
        story.write();
        const QList<qsizetype> moved = pick(random, messages.size(), 60);
        story.change(moved.first(30),
                     "UPDATE message SET date_read = 731000000123456789 WHERE ROWID = ?1");
        story.change(moved.sliced(30), "UPDATE message SET text = ?2 WHERE ROWID = ?1",
                     [](const QString &text) { return text + QStringLiteral(", see above"); });
        // More messages split the pages the moved rows lie on.
        for (int i = 0; i < 250; ++i)
            story.add(1 + i % Teller::kChats);
        story.write();
        QList<qsizetype> gone = moved;
        for (const qsizetype i : pick(random, 250, 40))
            gone.append(150 + i);
        story.remove(gone);
        break;
    }
    case Story::Voicemails:
        break;
    }
}

QByteArray storeBytes(const QString &path)
{
    QByteArray bytes;
    for (const QString &name : {path, path + QStringLiteral("-wal")}) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}

// What the rows written came to, once the writer is gone: which deletions are still whole.
Store storeOf(const QList<Teller::Message> &rows, const QString &path)
{
    Store made;
    made.path = path;
    const QByteArray bytes = storeBytes(path);
    for (const Teller::Message &message : rows) {
        if (!message.deleted)
            made.live.append(message.text);
        else if (stillWhole(bytes, message.cell))
            made.deleted.append(message.text);
        else
            made.overwritten.append(message.text);
        (message.deleted ? made.olderOfDeleted : made.olderOfLive) += message.older;
    }
    return made;
}

// Voicemails of callers with one to six each; those that go are trashed first (the phone keeps
// them a while as deleted, and the change moves them), then removed. Some callers keep exactly
// one. Each is a row whose text is its caller's number.
QList<Teller::Message> tellVoicemails(const Layout &layout, Writer &writer)
{
    writer.exec(kVoicemailSchema);
    QRandomGenerator random(quint32(qHash(layout.name)));
    QList<Teller::Message> voicemails;
    writer.exec("BEGIN;");
    for (int caller = 0; voicemails.size() < 128; ++caller) {
        const QString sender = QStringLiteral("+49151%1").arg(10000000 + caller * 104729);
        const int count = 1 + int(random.bounded(6u));
        for (int k = 0; k < count && voicemails.size() < 128; ++k) {
            Teller::Message voicemail;
            voicemail.text = sender;
            // Each caller's first stays where the caller has several; most others go.
            voicemail.deleted = count > 1 ? k > 0 || caller % 4 == 0 : caller % 3 == 0;
            const qint64 date = 700000000 + qint64(voicemails.size()) * 3607;
            voicemail.rowId = writer.run(
                "INSERT INTO voicemail(remote_uid, date, token, sender, callback_num, duration, "
                "expiration, trashed_date, flags) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, 11)",
                {qint64(voicemails.size() + 1), date,
                 random.bounded(3u) ? QVariant(QStringLiteral("Complete")) : QVariant(), sender,
                 random.bounded(2u) ? QVariant(sender) : QVariant(),
                 qint64(4 + random.bounded(200u)), date + 30 * 86400});
            voicemails.append(voicemail);
        }
    }
    writer.exec("COMMIT; BEGIN;");
    for (Teller::Message &voicemail : voicemails) {
        if (!voicemail.deleted)
            continue;
        writer.run("UPDATE voicemail SET trashed_date = ?2, flags = 75 WHERE ROWID = ?1",
                   {voicemail.rowId, qint64(731000000)});
        voicemail.older.append(voicemail.text);
    }
    writer.exec("COMMIT; BEGIN;");
    for (Teller::Message &voicemail : voicemails) {
        if (!voicemail.deleted)
            continue;
        voicemail.cell = writer.storedCell("voicemail", voicemail.rowId);
        writer.run("DELETE FROM voicemail WHERE ROWID = ?1", {voicemail.rowId});
    }
    writer.exec("COMMIT;");
    return voicemails;
}

Layout layout(const char *name, Table table, Story story, int pageSize = 4096, bool log = false)
{
    return {QString::fromLatin1(name), table, story, pageSize, log};
}

} // namespace

QList<Layout> layouts()
{
    using T = Table;
    using S = Story;
    return {
        layout("phone, reply chains", T::Phone, S::ReplyChains),
        layout("phone, reply chains, in a log never checkpointed", T::Phone, S::ReplyChains, 4096,
               true),
        layout("phone, inline replies", T::Phone, S::InlineReplies),
        layout("phone, inline replies, 1024-byte pages", T::Phone, S::InlineReplies, 1024),
        layout("phone, one live message left on an account", T::Phone, S::OneLiveOnAccount),
        layout("phone, a text sent twice, one copy deleted", T::Phone, S::SentTwice),
        layout("phone, rows rewritten in place", T::Phone, S::RewrittenInPlace),
        layout("phone, rows moved then deleted", T::Phone, S::MovedThenDeleted),
        layout("phone, rows moved then deleted, in a log never checkpointed", T::Phone,
               S::MovedThenDeleted, 4096, true),
        layout("plain, one live message left on an account", T::Plain, S::OneLiveOnAccount),
        layout("plain, a text sent twice, one copy deleted", T::Plain, S::SentTwice),
        layout("plain, rows rewritten in place", T::Plain, S::RewrittenInPlace),
        layout("plain, rows moved then deleted", T::Plain, S::MovedThenDeleted, 1024),
        layout("voicemail, callers with several, trashed then deleted", T::Voicemail,
               S::Voicemails),
    };
}

QByteArray phoneSchema()
{
    return kPhoneSchema;
}

Store make(const Layout &layout, const QString &folder)
{
    QString stem = layout.name;
    stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    const QString path = QDir(folder).filePath(stem + QStringLiteral(".db"));
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    QList<Teller::Message> rows;
    {
        Writer writer(path, layout.pageSize, layout.log);
        if (layout.table == Table::Voicemail) {
            rows = tellVoicemails(layout, writer);
        } else {
            Teller story(layout, writer);
            story.setUp();
            tellMessages(layout, story);
            rows = story.messages();
        }
    }
    QFile::remove(path + QStringLiteral("-shm"));
    Store made = storeOf(rows, path);
    made.keyed = layout.table == Table::Phone;
    made.voicemail = layout.table == Table::Voicemail;
    return made;
}

} // namespace MessageStores
