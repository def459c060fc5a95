#pragma once

// The databases family: other programs' SQLite databases, read-only, and what they deleted.

#include "SQLResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct sqlite3;

// Read access to other programs' SQLite databases. Every call opens, works and closes;
// failures come back as data (an empty list, an SQLResult with error), never as exceptions.
// Calls block; run them off the GUI thread.
namespace SQLite {

// How an untrusted read takes its path: Follow as any path; Refuse for a path that must have
// no link in any component (a phone backup's file, spelled from the backup's real location):
// SQLite opens it with SQLITE_OPEN_NOFOLLOW, and neither it nor its log is read through a link.
enum class Links { Follow, Refuse };

// Read-only opens go through the immutable URI (falling back to a plain read-only open);
// a database with a non-empty write-ahead log is read with its log from a private copy of
// both in the private temp folder, so a read leaves nothing beside the owner's files. A
// read-write open never creates a missing file. None when every attempt failed or path is not a
// regular file. The caller closes the handle with close().
[[nodiscard]] sqlite3 *open(const QString &path, bool readWrite = false);

// Why a live database was read without its write-ahead log (whose rows, the newest, are then
// missing): No when it wasn't; NoRoom when no whole copy fits in the runtime folder nor on
// disk (or the room ran out while copying); Unreadable when the log (or the database) can't
// be read by this user; NotCopied when the copy failed otherwise.
enum class LogMissed { No, NoRoom, Unreadable, NotCopied };

// open() for a database that is read again and again while its owner keeps writing to it (a
// live chat store): the private copy made for a live write-ahead log is kept and read again
// while the database and its log are unchanged (same device, inode, size and modification
// time of each), instead of copying the whole database for every read. A change makes a
// fresh copy, and the old one goes once no handle reads it. When no whole copy can be made,
// the database is read without its log and logMissed says why. No copy is begun where it
// can't fit; one that was begun and failed is not tried again until the database or its log
// changes, or retryFailedCopies() is called. Close with close().
[[nodiscard]] sqlite3 *openReusingCopy(const QString &path, LogMissed *logMissed = nullptr);
// Lets the next openReusingCopy() of path try a copy again that failed for the state the
// database and its log are still in: the user freed space or made the log readable, and asks
// again.
void retryFailedCopies(const QString &path);
// Lets go of the copies openReusingCopy() keeps of path: each goes once no handle reads it.
void dropKeptCopies(const QString &path);

// Closes a handle of open() or openReusingCopy(), removing the private copy it read, if any
// is no longer kept.
void close(sqlite3 *db);

// Table names in name order, without SQLite's internal ones.
[[nodiscard]] QStringList tables(const QString &path, bool readWrite = false);

// The first rows of one table.
[[nodiscard]] SQLResult preview(const QString &path, const QString &table, int limit,
                                bool readWrite = false);

// The database viewer's reads of a file from outside, which never change anything beside
// it: a database with a write-ahead log is read, with its log, from a private copy of both
// (a read-only connection in place would leave a shared-memory file beside it), any other
// through the immutable URI; the schema is distrusted (defensive mode, only harmless
// functions in views and generated columns, no triggers, cell checks, no memory map).
// untrustedTables is tables() over such a connection; untrustedPreview is preview() with
// binary cells as "‹blob›" and "Couldn't open the database." when no open succeeds.
[[nodiscard]] QStringList untrustedTables(const QString &path);
[[nodiscard]] SQLResult untrustedPreview(const QString &path, const QString &table, int limit);
// A table's first rows for a grid that shows the head of each cell: a text cell is cut to its
// first headCodePoints code points (shownPart), and only that much of it is decoded; bytes
// holds each cell's whole size (UTF-8 bytes of a text, bytes of a blob) and cut whether its
// head leaves anything out. A table of megabyte cells so hands on as little as any other.
// Read over such a connection, blobs as "‹blob N bytes›", column names cut the same way;
// "Could not open the database." when no open succeeds.
struct PreviewHeads
{
    SQLResult heads;
    QList<QList<qint64>> bytes;
    QList<QList<bool>> cut;
};
[[nodiscard]] PreviewHeads untrustedPreviewHeads(const QString &path, const QString &table,
                                                 int limit, qsizetype headCodePoints);
// One cell of the rows untrustedPreviewHeads reads with the same table and limit, whole: row
// and column count from 0. An error when the database can't be read again or holds no such
// cell any more.
struct PreviewCell
{
    QString value;
    qint64 bytes = 0;
    QString error;
};
[[nodiscard]] PreviewCell untrustedPreviewCell(const QString &path, const QString &table, int limit,
                                               int row, int column);
// query() over such a connection ("Could not open the database." when no open succeeds): the
// read for evidence, such as a phone backup's databases, which nothing may write beside.
[[nodiscard]] SQLResult untrustedQuery(const QString &path, const QString &sql,
                                       const QVariantList &params = {},
                                       Links links = Links::Follow);
// Such a connection for callers that step their own statements; none when no open succeeds.
// The caller closes it with close().
[[nodiscard]] sqlite3 *openUntrusted(const QString &path, Links links = Links::Follow);

// Every row of the first statement of sql.
[[nodiscard]] SQLResult query(const QString &path, const QString &sql, bool readWrite = false);

// The same with bound parameters (?1, ?2, ... in order): outside text reaches SQL only this
// way. A QString binds as text, an integer as a 64-bit integer, a QByteArray as a blob, a
// null QVariant as NULL.
[[nodiscard]] SQLResult query(const QString &path, const QString &sql, const QVariantList &params,
                              bool readWrite = false);

// Whether the file starts with the SQLite header.
[[nodiscard]] bool isDatabase(const QString &path);

// The most texts deletedText and printableStrings answer; a list of this size may be cut.
inline constexpr qsizetype kDeletedTextCap = 4000;

// Printable texts (at least four characters, one a letter) recovered from a database's
// free pages, b-tree gaps and freeblocks, and its write-ahead log; at most 4000, distinct.
// The file is read by pages and never opened through SQLite, so damaged or foreign files
// work too; corrupt page numbers and chains never lead outside the file or loop. A database
// that keeps its text in UTF-16, which no scan of bytes reads, gives the text fields of its
// deleted records (deletedFragments) instead.
[[nodiscard]] QStringList deletedText(const QString &path);
// The same with the file's pages scanned in stretches of about stretchBytes side by side (0:
// one stretch, on the calling thread): the answer is the same whatever the stretches.
[[nodiscard]] QStringList deletedText(const QString &path, qint64 stretchBytes);

// What was carved from one database's deleted space and its write-ahead log: one piece per
// deleted record, its text fields in column order, read in the database's text encoding, whole
// across its overflow pages. A record the database partly overwrote (its overflow pages used
// again, its end written over by the cell after it) is read up to where its own bytes stop and
// marked partial: never continued with another record's bytes. Of a UTF-8 database SQLite
// can't read, the printable runs of eight characters or more of the bytes no record was read
// from come after, each a piece of one text marked partial; where SQLite reads the database,
// bytes that read as no record of its tables give nothing (their runs may join the fields of
// two records). A record found more than once (a page and its copy in the log, a cell and the
// older copy a page kept of it) is one piece; two deletions of the same values are two. What
// the database still holds as SQLite reads it with its log (a live row, under its row id with
// its values, on any page and in any overflow chain; an older copy of one with the same
// values; an earlier version of one by the row's key, counted in earlierVersions; an index's
// entries) is no piece, nor is a loose run that only copies records. Where
// SQLite can read the database, a record must suit the columns of one of its tables. read is
// false when the file is missing, no regular file (reached through a link when links are
// refused) or no database. At most 20000 pieces (cut says the list stopped there). rowIds,
// partial and mayBeEarlier have one entry per piece: the row id its record was read with (none
// for loose text or a record whose first bytes the page overwrote), whether the piece is less
// than its record, and whether it may be an earlier version of a live row all the same.
struct DeletedFragments
{
    bool read = false;
    QList<QStringList> pieces;
    QList<QList<qint64>> rowIds;
    QList<bool> partial;
    bool cut = false;
    // Records left out of the pieces as earlier versions of rows the database still holds:
    // SQLite moves a row whose record changes size and leaves the old copy in free space. A
    // record is such a copy, not a deletion, only when it is that row by the row's own
    // identity: the row id it carries where the table never gives one twice (AUTOINCREMENT),
    // an identifier of the row's own (a guid or UUID column, declared unique or distinct in
    // every live row), or a row id the table may give again or a unique value a new row may
    // take again (an email, a URL) together with another value only that live row holds (a
    // row id so only in a table without an identifier of the row's own: where the record's
    // was not read whole, it is a deletion that may be such a copy).
    // A row id no live row holds makes a record a deletion, whatever value it shares. Each
    // such copy is given in earlierPieces (its text fields) with why in earlierWhy; their
    // number is earlierVersions. They are never among the deletions.
    qsizetype earlierVersions = 0;
    QList<QStringList> earlierPieces;
    QStringList earlierWhy;
    // By piece: a record that nothing tells from an earlier version of a live row (one that
    // lost its row id, of a table without a key column or of none SQLite reads; one that
    // shares with the live row under its row id or unique value only values other rows hold
    // too). It is given as a deletion all the same.
    QList<bool> mayBeEarlier;
};
[[nodiscard]] DeletedFragments deletedFragments(const QString &path, Links links = Links::Follow);

// The texts of deletedText taken from one buffer: runs of tab, line feed and printable bytes
// that are valid UTF-8, trimmed, at least four characters with a letter; distinct, at most 4000.
[[nodiscard]] QStringList printableStrings(const QByteArray &bytes);

} // namespace SQLite
