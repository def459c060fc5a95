#pragma once

#include "SQLite.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The records of the Messages tool: one chat, one message of a thread.

enum class MessageState { Normal, Edited, Deleted };

struct MessageConversation
{
    qint64 id = 0;
    QString name;
    QString service; // "SMS" or "iMessage"
    qint64 count = 0;
    std::optional<QDateTime> lastDate;

    friend bool operator==(const MessageConversation &, const MessageConversation &) = default;
};

struct MessageItem
{
    qint64 id = 0;
    QString text;
    bool fromMe = false;
    QString sender;
    std::optional<QDateTime> date;
    QStringList attachments; // absolute paths of files that exist
    MessageState state = MessageState::Normal;

    friend bool operator==(const MessageItem &, const MessageItem &) = default;
};

// A thread as read: oldest first, whether a pass stopped at its row limit with more rows in
// the chat than it read, and whether the newest messages could not be read.
struct MessageThread
{
    QList<MessageItem> messages;
    bool truncated = false;
    // Read without the database's write-ahead log (and why): the newest messages are missing.
    SQLite::LogMissed newestMissed = SQLite::LogMissed::No;
};
