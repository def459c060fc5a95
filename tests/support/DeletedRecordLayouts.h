#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Message databases made by SQLite itself in the layouts a reader of deleted records meets on
// a phone: every text encoding, page sizes from 512 to 65536, long messages on overflow pages,
// rows deleted one by one beside live ones (freeblocks and the page's free gap) or whole pages
// freed, rollback journals and write-ahead logs, auto_vacuum none and incremental, texts that
// repeat. Each database comes with what was deleted and what is still live, so a reader's
// traces can be scored against the truth rather than against the reader's own idea of it.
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
    Range,      // a run of neighbouring rows, whole pages freed
    Everything, // the table emptied with one statement
};

struct Layout
{
    QString name;
    Encoding encoding = Encoding::Utf8;
    int pageSize = 4096;
    Journal journal = Journal::Rollback;
    bool incrementalVacuum = false;
    Deletion deletion = Deletion::BesideLive;
    bool longTexts = false;  // messages longer than a page: their ends lie on overflow pages
    bool duplicates = false; // the messages' texts drawn from seven only
    bool shuffled = false;   // rows inserted out of order: pages split and are rebalanced
    bool logApart = false;   // the log stored under a name of its own, as a backup keeps it
    int rows = 300;
};

// The layouts the reader is held to, each small enough to make in a few milliseconds.
[[nodiscard]] QList<Layout> layouts();

struct Database
{
    QString path;
    std::optional<QString> log; // the write-ahead log when it is kept apart from path
    QStringList deleted;        // the text of each deleted message, once per deletion
    QStringList live;           // the text of each message still in the table
    // The deleted messages whose record still lies whole in the file or its log (its body's
    // bytes; of a long one, the start and the end): what a reader can find at all.
    QStringList recoverable;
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

} // namespace DeletedRecordLayouts
