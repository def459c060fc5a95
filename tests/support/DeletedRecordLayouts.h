#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Message databases made by SQLite itself in the layouts a reader of deleted records meets on
// a phone: every text encoding, page sizes from 512 to 65536, long messages on overflow pages,
// rows deleted one by one beside live ones (freeblocks and the page's free gap) or whole pages
// freed, the first, middle or last rows or runs of them, rollback journals and write-ahead
// logs, auto_vacuum none, full and incremental, texts that repeat, rows rewritten in place.
// Each database comes with what was deleted and what is still live, so a reader's traces can
// be scored against the truth rather than against the reader's own idea of it.
namespace DeletedRecordLayouts {

enum class Encoding { Utf8, Utf16le, Utf16be };
enum class Journal {
    Rollback,           // the classic journal, gone after each commit
    Log,                // a write-ahead log that was never checkpointed
    LogAfterCheckpoint, // the rows checkpointed into the file, the deletions only in the log
};
enum class Deletion {
    None,       // nothing deleted: every trace is a false one
    BesideLive, // rows deleted one by one among rows that stay
    Range,      // a run of neighbouring rows in the middle, whole pages freed
    Everything, // the table emptied with one statement
    First,      // the first fifth of the rows
    Last,       // the last fifth
    Runs,       // runs of seven rows, every third run
};
enum class AutoVacuum { None, Full, Incremental };
// The message table's columns: the project's own (ROWID, guid, text, handle_id, service, date,
// is_from_me), a simple one without a guid (ROWID, text, handle_id, service, date,
// is_from_me), or the phone's, in its order with the columns around them (replace,
// service_center, subject, country, attributedBody, version, type, account, account_guid,
// error, the dates read and delivered, is_delivered, is_finished).
enum class Schema { Message, Simple, Phone };

struct Layout
{
    QString name;
    Encoding encoding = Encoding::Utf8;
    int pageSize = 4096;
    Journal journal = Journal::Rollback;
    AutoVacuum vacuum = AutoVacuum::None;
    Deletion deletion = Deletion::BesideLive;
    bool longTexts = false; // messages longer than a page: their ends lie on overflow pages
    // A tenth of the rows rewritten before the deletions: a text made longer, one made
    // shorter, only a number changed, a text changed and changed back.
    bool rewritten = false;
    bool duplicates = false; // the messages' texts drawn from seven only
    bool shuffled = false;   // rows inserted out of order: pages split and are rebalanced
    bool logApart = false;   // the log stored under a name of its own, as a backup keeps it
    Schema schema = Schema::Message;
    // Before the deletions, the service of every third row that stays rewritten (iMessage to
    // SMS, SMS to iMessage), its message unchanged, as when a phone falls back to SMS: SQLite
    // moves each such row, whose record changed size, and the old copy stays in free space.
    // It is an earlier version of a live row, no deletion.
    bool serviceRewritten = false;
    int rows = 300;
    // What the random draw of its messages and deletions is seeded with: its name when empty.
    QString seed;
};

// The layouts the reader is held to, each small enough to make in a few milliseconds.
[[nodiscard]] QList<Layout> layouts();

// Layouts for the records themselves: every page size from 512 to 65536, each with deletions
// of another pattern, long rows on overflow pages, the three auto_vacuum modes and rows
// rewritten in place; other draws of a few of them that once gave pieces of no one record
// (old cell pointers read as a record, a record read on through the next cell's header, a
// live row's copy whose end was written over); and rows whose service was rewritten, in the
// three schemas, at several page sizes and in each encoding.
[[nodiscard]] QList<Layout> recordLayouts();

// A row's record as a reader gives it: its row id and its non-empty text fields in column
// order (guid, text, service; in the phone's schema then its account and account guid; in the
// simple one no guid).
struct Row
{
    qint64 rowId = 0;
    QStringList texts;
};

struct Database
{
    QString path;
    std::optional<QString> log; // the write-ahead log when it is kept apart from path
    QStringList deleted;        // the text of each deleted message, once per deletion
    QStringList live;           // the text of each message still in the table
    // The deleted messages whose record still lies whole in the file or its log (its body's
    // bytes; of a long one, the start and the end): what a reader can find at all.
    QStringList recoverable;
    // The same as records: the deleted rows (recoverable says which of them are still whole
    // in the file), the rows of every table SQLite reads now, and the older versions of rows
    // rewritten in place or whose service was rewritten, whose texts differ from the row's
    // now (a version that changed only a number reads as the live row, and is none).
    QList<Row> deletedRows;
    // By deletedRows: whether the row's record lies whole in the file or its log (its cell
    // but for the first four bytes a freed cell loses, and every piece its overflow pages
    // held), byte for byte: what a reader of records can give whole at all.
    QList<bool> recoverableRows;
    QList<Row> liveRows;
    QList<Row> olderRows;
    QList<bool> olderOfLive; // by olderRows: whether the row is still live
    // Whether the message table has a key of its own (its guid): an earlier version of a live
    // row is then that row, never a trace.
    bool keyed = true;
};

// Makes the layout's database in folder (which must exist). Deterministic: the same layout
// gives the same messages.
[[nodiscard]] Database make(const Layout &layout, const QString &folder);

// A reader's traces held against the truth: recovered counts the deleted messages that came
// back exactly (each deletion once), missed the recoverable ones that did not, partial the
// starts of deletions the database partly overwrote; every other trace is false (a live
// message, a message cut or glued to its neighbours, a deletion counted twice), and live
// counts those that are exactly a live message's text.
struct Score
{
    qsizetype deleted = 0;
    qsizetype recoverable = 0;
    qsizetype recovered = 0;
    qsizetype missed = 0;
    qsizetype partial = 0;
    qsizetype falseTraces = 0;
    qsizetype live = 0;
    QStringList examples;       // a few of the false traces, cut short, for a failure message
    QStringList missedExamples; // a few of the recoverable deletions that didn't come back
};
[[nodiscard]] Score score(const Database &database, const QStringList &traces);

// A reader's pieces held against the records: whole counts those that are a deleted row or
// an older version of one, read whole (each once); partial those marked partial that are
// the start of one (its fields in order, the last perhaps cut); missed the deleted rows still
// whole in the file that came back neither way; mayBeEarlier the earlier versions of live
// rows of a table without a key, their row ids lost, marked as perhaps such. Every other piece
// is wrong: live counts those that are a row SQLite still reads (its row id, when the piece
// has one, and its texts; or, where the table has a key, a live row's guid; or such an
// earlier version not marked), unmarked those that are the start of a deleted row but not
// marked partial, foreign those that are no one record's fields (glued to a neighbour's, read a
// byte off), twice a row given again.
struct PieceScore
{
    qsizetype whole = 0;
    qsizetype partial = 0;
    qsizetype mayBeEarlier = 0;
    qsizetype missed = 0;
    qsizetype recoverable = 0;
    qsizetype live = 0;
    qsizetype unmarked = 0;
    qsizetype foreign = 0;
    qsizetype twice = 0;
    QStringList examples;       // a few of the wrong pieces, for a failure message
    QStringList missedExamples; // a few of the missed rows: row id and text's start
    [[nodiscard]] qsizetype wrong() const { return live + unmarked + foreign + twice; }
};
[[nodiscard]] PieceScore scorePieces(const Database &database, const QList<QStringList> &pieces,
                                     const QList<QList<qint64>> &rowIds, const QList<bool> &partial,
                                     const QList<bool> &mayBeEarlier);

} // namespace DeletedRecordLayouts
