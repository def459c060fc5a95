#pragma once

#include "MessageContacts.h"
#include "MessageRecords.h"

#include <QString>

#include <optional>
#include <variant>

struct sqlite3;

// Reading the Messages database ("Library/Messages/chat.db" in the home folder), read-only.
// Every call opens, reads and closes; all block and run off the GUI thread. While Messages
// keeps a live write-ahead log beside it, the private copy that reading needs is made once
// and read again until the database or its log changes, not copied for every list load and
// every opened conversation.
namespace MessagesReader {

constexpr int conversationLimit = 400;
constexpr int threadPassLimit = 2000;

// The database's path under a home folder.
[[nodiscard]] QString databasePath(const QString &home);

// A stored date (from 2001-01-01 UTC): below 1 none, up to 1e12 seconds, above nanoseconds.
[[nodiscard]] std::optional<QDateTime> messageDate(qint64 value);

// The chats with the most recent messages first, at most 400, names through the contact map;
// or the sentence that says why they could not be read. newestMissed (when given) says whether
// and why the database was read without its write-ahead log (no room for the copy that
// reading it needs, a log this user can't read), so the newest messages are missing.
[[nodiscard]] std::variant<QList<MessageConversation>, QString>
readConversations(const QString &home, const MessageContacts::Map &contacts,
                  SQLite::LogMissed *newestMissed = nullptr);

// Every message of one chat, deleted, edited and recoverable ones included, oldest first.
// An empty thread when the database can't be opened.
[[nodiscard]] MessageThread readThread(const QString &home, qint64 chatId,
                                       const MessageContacts::Map &contacts);

// The attachment files of one message that exist ("~" expanded to home).
[[nodiscard]] QStringList readAttachments(sqlite3 *db, qint64 messageId, const QString &home);

// Whether the database has a table of that name (the name is a bound parameter).
[[nodiscard]] bool tableExists(sqlite3 *db, const QString &name);

} // namespace MessagesReader
