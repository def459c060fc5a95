#include "MessagesReader.h"

#include "GeoModel.h"
#include "MessageBody.h"
#include "SQLite.h"

#include <QFileInfo>
#include <QSet>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace MessagesReader {

namespace {

const QDateTime &referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

QString chatColumnText(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

const QString kNotRecoverable = QStringLiteral("(deleted, content not recoverable)");

// Whether the database has a table of that name; none when its schema can't be read (the
// file is no database at all).
std::optional<bool> hasTable(sqlite3 *db, const char *name)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;", -1,
                           &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
    const int step = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        return std::nullopt;
    return step == SQLITE_ROW;
}

struct Pass
{
    const char *table;
    const char *alias;
    bool recoverable;
};

// Messages of one chat through one join table; ids already taken are skipped. Answers whether
// the pass stopped at its limit with more rows left in the chat.
bool readPass(sqlite3 *db, const Pass &pass, qint64 chatId, const QString &retracted,
              const QString &edited, const MessageContacts::Map &contacts, const QString &home,
              QSet<qint64> &taken, QList<MessageItem> &into)
{
    const QString a = QString::fromLatin1(pass.alias);
    const QString sql =
        QStringLiteral("SELECT m.ROWID, m.text, m.attributedBody, m.is_from_me, m.date,\n"
                       "       h.id AS handle, ") +
        retracted + QStringLiteral(" AS retracted, ") + edited +
        QStringLiteral(" AS edited\nFROM message m\nJOIN ") + QString::fromLatin1(pass.table) +
        u' ' + a + QStringLiteral(" ON ") + a +
        QStringLiteral(
            ".message_id = m.ROWID\nLEFT JOIN handle h ON h.ROWID = m.handle_id\nWHERE ") +
        a +
        QStringLiteral(".chat_id = ?\n  AND (m.associated_message_type = 0 OR "
                       "m.associated_message_type IS NULL)\nORDER BY m.date ASC\nLIMIT 2000;");
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_bind_int64(statement, 1, chatId);
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        const qint64 id = sqlite3_column_int64(statement, 0);
        if (taken.contains(id))
            continue;
        taken.insert(id);
        MessageItem message;
        message.id = id;
        message.text = chatColumnText(statement, 1);
        if (message.text.isEmpty() && sqlite3_column_type(statement, 2) == SQLITE_BLOB &&
            sqlite3_column_bytes(statement, 2) > 0) {
            const QByteArray body(static_cast<const char *>(sqlite3_column_blob(statement, 2)),
                                  sqlite3_column_bytes(statement, 2));
            message.text = MessageBody::bodyText(body).value_or(QString());
        }
        message.fromMe = sqlite3_column_int64(statement, 3) == 1;
        message.date = messageDate(sqlite3_column_int64(statement, 4));
        const QString handle = chatColumnText(statement, 5);
        if (pass.recoverable)
            message.state = MessageState::Deleted;
        else if (sqlite3_column_int64(statement, 6) > 0)
            message.state = MessageState::Deleted;
        else if (sqlite3_column_int64(statement, 7) > 0)
            message.state = MessageState::Edited;
        message.attachments = readAttachments(db, id, home);
        if (message.text.isEmpty()) {
            if (message.state == MessageState::Deleted)
                message.text = kNotRecoverable;
            else if (message.state == MessageState::Normal && message.attachments.isEmpty())
                continue;
        }
        if (message.fromMe)
            message.sender = QStringLiteral("You");
        else if (handle.isEmpty())
            message.sender = QStringLiteral("(unknown)");
        else
            message.sender = MessageContacts::contactName(handle, contacts).value_or(handle);
        into.append(message);
    }
    sqlite3_finalize(statement);
    if (rows < threadPassLimit)
        return false;
    // At the limit: say so only when the chat really has more rows than were read.
    const QString countSql = QStringLiteral("SELECT COUNT(*) FROM message m JOIN ") +
                             QString::fromLatin1(pass.table) + u' ' + a + QStringLiteral(" ON ") +
                             a + QStringLiteral(".message_id = m.ROWID WHERE ") + a +
                             QStringLiteral(".chat_id = ? AND (m.associated_message_type = 0 OR "
                                            "m.associated_message_type IS NULL);");
    sqlite3_stmt *count = nullptr;
    bool more = false;
    if (sqlite3_prepare_v2(db, countSql.toUtf8().constData(), -1, &count, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(count, 1, chatId);
        more = sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int64(count, 0) > rows;
    }
    sqlite3_finalize(count);
    return more;
}

} // namespace

QString databasePath(const QString &home)
{
    return home + QStringLiteral("/Library/Messages/chat.db");
}

std::optional<QDateTime> messageDate(qint64 value)
{
    if (value < 1)
        return std::nullopt;
    if (value <= 1000000000000LL)
        return referenceDate().addSecs(value);
    const double seconds = double(value) / 1e9;
    return referenceDate().addMSecs(qint64(seconds * 1000.0));
}

std::variant<QList<MessageConversation>, QString>
readConversations(const QString &home, const MessageContacts::Map &contacts,
                  SQLite::LogMissed *newestMissed)
{
    sqlite3 *db = SQLite::openReusingCopy(databasePath(home), newestMissed);
    if (!db)
        return QStringLiteral("Couldn't open the Messages database.");
    static const char *sql =
        "SELECT c.ROWID,\n"
        "       COALESCE(NULLIF(c.display_name,''), c.chat_identifier) AS name,\n"
        "       c.service_name,\n"
        "       COUNT(m.ROWID) AS n,\n"
        "       MAX(m.date) AS last_date\n"
        "FROM chat c\n"
        "JOIN chat_message_join cmj ON cmj.chat_id = c.ROWID\n"
        "JOIN message m ON m.ROWID = cmj.message_id\n"
        "GROUP BY c.ROWID\n"
        "ORDER BY last_date DESC\n"
        "LIMIT 400;";
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        const std::optional<bool> hasChats = hasTable(db, "chat");
        SQLite::close(db);
        // A database without conversations is no matter of access: say what it lacks.
        if (hasChats == false)
            return QStringLiteral("This Messages database has no chat table, so it holds no "
                                  "conversations Korvane can read. It may be damaged, or come "
                                  "from a version of Messages Korvane doesn't know.");
        return QStringLiteral("Couldn't read Messages: ") + message;
    }
    QList<MessageConversation> conversations;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        MessageConversation conversation;
        conversation.id = sqlite3_column_int64(statement, 0);
        const QString name = chatColumnText(statement, 1);
        conversation.name = name.isEmpty()
                                ? QStringLiteral("(unknown)")
                                : MessageContacts::contactName(name, contacts).value_or(name);
        conversation.service = chatColumnText(statement, 2).contains(QStringLiteral("SMS"))
                                   ? QStringLiteral("SMS")
                                   : QStringLiteral("iMessage");
        conversation.count = sqlite3_column_int64(statement, 3);
        conversation.lastDate = messageDate(sqlite3_column_int64(statement, 4));
        conversations.append(conversation);
    }
    sqlite3_finalize(statement);
    SQLite::close(db);
    return conversations;
}

QStringList readAttachments(sqlite3 *db, qint64 messageId, const QString &home)
{
    QStringList paths;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT a.filename FROM attachment a\n"
                           "JOIN message_attachment_join maj ON maj.attachment_id = a.ROWID\n"
                           "WHERE maj.message_id = ?;",
                           -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return paths;
    }
    sqlite3_bind_int64(statement, 1, messageId);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QString name = chatColumnText(statement, 0);
        if (name.isEmpty())
            continue;
        if (name.startsWith(u'~'))
            name = home + name.mid(1);
        if (QFileInfo::exists(name))
            paths.append(name);
    }
    sqlite3_finalize(statement);
    return paths;
}

bool tableExists(sqlite3 *db, const QString &name)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=? LIMIT 1;",
                           -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(statement, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    const bool found = sqlite3_step(statement) == SQLITE_ROW;
    sqlite3_finalize(statement);
    return found;
}

MessageThread readThread(const QString &home, qint64 chatId, const MessageContacts::Map &contacts)
{
    MessageThread thread;
    sqlite3 *db = SQLite::openReusingCopy(databasePath(home), &thread.newestMissed);
    if (!db)
        return thread;
    const QString retracted =
        GeoModel::tableHasColumn(db, QStringLiteral("message"), QStringLiteral("date_retracted"))
            ? QStringLiteral("m.date_retracted")
            : QStringLiteral("0");
    const QString edited =
        GeoModel::tableHasColumn(db, QStringLiteral("message"), QStringLiteral("date_edited"))
            ? QStringLiteral("m.date_edited")
            : QStringLiteral("0");
    QSet<qint64> taken;
    thread.truncated = readPass(db, {"chat_message_join", "cmj", false}, chatId, retracted, edited,
                                contacts, home, taken, thread.messages);
    if (tableExists(db, QStringLiteral("chat_recoverable_message_join"))) {
        thread.truncated |= readPass(db, {"chat_recoverable_message_join", "crmj", true}, chatId,
                                     retracted, edited, contacts, home, taken, thread.messages);
    }
    SQLite::close(db);
    std::stable_sort(thread.messages.begin(), thread.messages.end(),
                     [](const MessageItem &a, const MessageItem &b) {
                         if (!a.date)
                             return b.date.has_value();
                         return b.date && *a.date < *b.date;
                     });
    return thread;
}

} // namespace MessagesReader
