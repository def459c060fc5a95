#pragma once

#include "SQLResult.h"

#include <QString>
#include <QStringList>

#include <optional>

// The fixed statements over the personal databases of a backup (messages, calls, browser
// history and bookmarks, WhatsApp, contacts, calendar, notes, reminders, Journal, voice memos,
// mail, photo locations), and running them. Statement builders are pure; the runners block.
namespace BackupQueries {

// --- Sentences of a backup without the database
inline const QString kNoMessages = QStringLiteral("No messages database in this backup.");
inline const QString kNoCalls = QStringLiteral("No call history in this backup.");
inline const QString kNoSafariHistory = QStringLiteral("No Safari history in this backup.");
inline const QString kNoBookmarks = QStringLiteral("No Safari bookmarks in this backup.");
inline const QString kNoWhatsApp = QStringLiteral("No WhatsApp data in this backup.");
inline const QString kNoContacts = QStringLiteral("No contacts database in this backup.");
inline const QString kNoCalendar = QStringLiteral("No Calendar database in this backup.");
inline const QString kNoNotes = QStringLiteral("No Notes database in this backup.");
inline const QString kNoReminders = QStringLiteral("No Reminders database in this backup.");
inline const QString kNoJournal =
    QStringLiteral("No Journal database in this backup (or Journal isn't installed).");
inline const QString kNoVoiceMemos = QStringLiteral("No Voice Memos found in this backup.");
inline const QString kNoMail =
    QStringLiteral("No Mail data in this backup (no accounts, or Mail isn't set up).");
inline const QString kNoPhotoLocations =
    QStringLiteral("No photo location database in this backup.");
inline const QString kJournalUnknown =
    QStringLiteral("Couldn't read Journal entries. The schema wasn't recognised.");
inline const QString kNoGeotagged =
    QStringLiteral("No geotagged photos found in the Photos database.");

// The result of a backup without the database: no columns, no rows, the sentence.
[[nodiscard]] SQLResult missing(const QString &sentence);
// Whether a result is one of missing's with one of the sentences above that say the backup
// holds no such data (not a database that was there and could not be read).
[[nodiscard]] bool saysAbsent(const SQLResult &result);

// --- Statements; each ends in "LIMIT " and the limit
[[nodiscard]] QString messagesSql(qint64 limit);
[[nodiscard]] QString callLogSql(qint64 limit);
[[nodiscard]] QString safariHistorySql(qint64 limit);
[[nodiscard]] QString safariHistoryFallbackSql(qint64 limit);
[[nodiscard]] QString safariBookmarksSql(qint64 limit);
[[nodiscard]] QString whatsappSql(qint64 limit);
[[nodiscard]] QString contactsSql(qint64 limit);
[[nodiscard]] QString calendarSql(qint64 limit);
[[nodiscard]] QString notesSql(qint64 limit);
[[nodiscard]] QString notesOlderSql(qint64 limit);
[[nodiscard]] QString remindersSql(qint64 limit);
[[nodiscard]] QString journalSql(const QString &table, qint64 limit);
[[nodiscard]] QString voiceMemosSql(qint64 limit);
[[nodiscard]] QString voiceMemosFallbackSql(qint64 limit);
[[nodiscard]] QString mailSql(qint64 limit);
[[nodiscard]] QString photoLocationsSql(const QString &table, qint64 limit);

inline const QStringList kJournalTables = {QStringLiteral("ZJOURNALENTRY"),
                                           QStringLiteral("ZENTRY"), QStringLiteral("ZJRENTRY")};
inline const QStringList kPhotoTables = {QStringLiteral("ZASSET"), QStringLiteral("ZGENERICASSET")};

// --- Running them

// A database of the backup as a query reads it: its file, and the file of its write-ahead
// log when the backup keeps that apart (a plain backup stores each file under its own id).
// A file inside the backup is spelled with no link in any component (BackupPath::realFile)
// and read refusing links; one of our own decrypted copies is read as it is.
struct Database
{
    QString path;
    std::optional<QString> wal;
    bool insideBackup = false;
};

// One statement, read so that nothing is ever written beside the database: a database
// with a log beside it, or one whose log is kept apart, is read from a private copy of both.
[[nodiscard]] SQLResult run(const Database &db, const QString &sql);

// A private copy of a database whose log is kept apart, the log beside it under the name
// SQLite (and the deleted-record reader) look for; none when either can't be copied. The
// caller removes it with removeCopyWithLog.
[[nodiscard]] std::optional<QString> copyWithLog(const Database &db);
void removeCopyWithLog(const QString &copy);
// The statement, and when it fails the fallback, whose result is returned whatever it holds.
[[nodiscard]] SQLResult runWithFallback(const Database &db, const QString &sql,
                                        const QString &fallback);
// statementFor(table) for each table in turn: the first result without an error that has a
// row; otherwise the failure sentence alone.
template<typename Statement>
[[nodiscard]] SQLResult probe(const Database &db, const QStringList &tables, Statement statementFor,
                              const QString &failure)
{
    for (const QString &table : tables) {
        SQLResult result = run(db, statementFor(table));
        if (result.ok() && !result.rows.isEmpty())
            return result;
    }
    return missing(failure);
}

} // namespace BackupQueries
