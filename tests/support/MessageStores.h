#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Message and voicemail stores made by SQLite itself (secure_delete off, no vacuum), each in a
// story where deleted rows and live ones share values without being the same row: replies that
// name the message they answer, one live message left on an account, a text sent to two
// people, rows the phone changed, rows moved before they were deleted. The phone's tables are
// written with their real columns; a plain message table has no key column at all. Each store
// says what a reader of its deleted records must show and what it must not.
namespace MessageStores {

enum class Table {
    Phone,     // the phone's message table, every column, beside its handle, chat and join tables
    Plain,     // a message table with no key column: row id, text, handle, service, account, dates
    Voicemail, // the phone's voicemail table
};

enum class Story {
    ReplyChains,      // each message's reply_to_guid names the one before it in its chat
    InlineReplies,    // originals deleted, each answered by a live inline reply naming its guid
    OneLiveOnAccount, // an account's messages deleted but one, which alone holds its texts
    SentTwice,        // texts sent to two people, one copy of each deleted
    RewrittenInPlace, // live rows changed (service downgraded, text edited, read), others deleted
    MovedThenDeleted, // rows changed (so moved), pages split around them, then deleted
    Voicemails,       // callers with several voicemails, each trashed then deleted, some kept
};

struct Layout
{
    QString name;
    Table table = Table::Phone;
    Story story = Story::ReplyChains;
    int pageSize = 4096;
    bool log = false; // written through a write-ahead log that was never checkpointed
};

// The stories on the phone's tables, the plain table's that apply to it, and voicemail.
[[nodiscard]] QList<Layout> layouts();

struct Store
{
    QString path;
    // What a deleted row shows (a message's text, a voicemail's caller), once per deletion whose
    // record is still whole in the file or its log; of the others, which later writes took in
    // part or whole, in overwritten.
    QStringList deleted;
    QStringList overwritten;
    QStringList live; // the same of each live row
    // The same of the versions rows had before a change that moved them: of rows deleted
    // since (traces of those deletions too) and of rows still live (never a deletion).
    QStringList olderOfDeleted;
    QStringList olderOfLive;
    // Whether the table has a key column of its own (a message's guid) that tells a row's
    // earlier version from a deletion; without one, an earlier version that lost its row id
    // can't be told.
    bool keyed = true;
    bool voicemail = false;
};

// Makes the layout's store in folder (which must exist); the same layout, the same store.
[[nodiscard]] Store make(const Layout &layout, const QString &folder);

// The statements that make the phone's message store: its tables and indexes, empty.
[[nodiscard]] QByteArray phoneSchema();

} // namespace MessageStores
