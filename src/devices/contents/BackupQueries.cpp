#include "BackupQueries.h"

#include "BackupCopies.h"
#include "PrivateTemp.h"
#include "SQLite.h"

#include <QFileInfo>
#include <QUuid>

namespace BackupQueries {
namespace {

// The limit as decimal text, whatever the user's locale.
QString withLimit(const QString &statement, qint64 limit)
{
    return statement + QString::number(limit);
}

QString lines(std::initializer_list<const char *> parts)
{
    QStringList joined;
    for (const char *part : parts)
        joined.append(QString::fromUtf8(part));
    return joined.join(u'\n');
}

// A file of the database as a copy is read from it: one inside the backup with no link in
// any of its components, one of our own decrypted copies as it is.
BackupCopies::Source sourceOf(const Database &db, const QString &path)
{
    if (db.insideBackup)
        return {QStringLiteral("/"), path, std::nullopt};
    return {QFileInfo(path).path(), QFileInfo(path).fileName(), std::nullopt};
}

SQLite::Links linksOf(const Database &db)
{
    return db.insideBackup ? SQLite::Links::Refuse : SQLite::Links::Follow;
}

} // namespace

SQLResult missing(const QString &sentence)
{
    return SQLResult{{}, {}, sentence};
}

bool saysAbsent(const SQLResult &result)
{
    static const QStringList absent = {
        kNoMessages,   kNoCalls,    kNoSafariHistory,  kNoBookmarks, kNoWhatsApp,
        kNoContacts,   kNoCalendar, kNoNotes,          kNoReminders, kNoJournal,
        kNoVoiceMemos, kNoMail,     kNoPhotoLocations, kNoGeotagged,
    };
    return result.columns.isEmpty() && result.rows.isEmpty() && absent.contains(result.error);
}

QString messagesSql(qint64 limit)
{
    // Newer databases count in nanoseconds since 2001, older ones in seconds: a date in
    // seconds is never divided, so it never reads as a day of 2001.
    return withLimit(
        lines({"SELECT datetime(CASE WHEN abs(m.date) > 100000000000 THEN m.date/1000000000 "
               "ELSE m.date END + 978307200, 'unixepoch', 'localtime') AS date,",
               "       CASE m.is_from_me WHEN 1 THEN 'me' ELSE h.id END AS who,",
               "       m.text AS message",
               "FROM message m LEFT JOIN handle h ON h.ROWID = m.handle_id",
               "WHERE m.text IS NOT NULL AND m.text <> ''", "ORDER BY m.date DESC LIMIT "}),
        limit);
}

QString callLogSql(qint64 limit)
{
    return withLimit(
        lines({"SELECT datetime(ZDATE + 978307200, 'unixepoch','localtime') AS \"When\",",
               "       CASE ZORIGINATED WHEN 1 THEN 'Outgoing'",
               "            ELSE (CASE ZANSWERED WHEN 1 THEN 'Incoming' ELSE 'Missed' END) END "
               "AS \"Direction\",",
               "       CASE WHEN IFNULL(ZSERVICE_PROVIDER,'') LIKE '%FaceTime%' THEN 'FaceTime' "
               "ELSE 'Phone' END AS \"Type\",",
               "       CAST(ZADDRESS AS TEXT) AS \"Number / Contact\",",
               "       (CAST(ROUND(ZDURATION)/60 AS INT) || 'm ' || CAST(ROUND(ZDURATION)%60 AS "
               "INT) || 's') AS \"Duration\"",
               "FROM ZCALLRECORD ORDER BY ZDATE DESC LIMIT "}),
        limit);
}

QString safariHistorySql(qint64 limit)
{
    return withLimit(lines({"SELECT datetime(v.visit_time + 978307200, 'unixepoch', "
                            "'localtime') AS visited, i.url AS link",
                            "FROM history_visits v JOIN history_items i ON i.id = v.history_item",
                            "ORDER BY v.visit_time DESC LIMIT "}),
                     limit);
}

QString safariHistoryFallbackSql(qint64 limit)
{
    return withLimit(QStringLiteral("SELECT url FROM history_items LIMIT "), limit);
}

QString safariBookmarksSql(qint64 limit)
{
    return withLimit(lines({"SELECT title AS \"Title\", url AS \"URL\"",
                            "FROM bookmarks WHERE url IS NOT NULL AND url <> '' ORDER BY id "
                            "LIMIT "}),
                     limit);
}

QString whatsappSql(qint64 limit)
{
    return withLimit(
        lines({"SELECT datetime(m.ZMESSAGEDATE + 978307200,'unixepoch','localtime') AS \"When\",",
               "       s.ZPARTNERNAME AS \"Chat\",",
               "       CASE m.ZISFROMME WHEN 1 THEN 'Me' ELSE IFNULL(s.ZPARTNERNAME,'Unknown') "
               "END AS \"From\",",
               "       m.ZTEXT AS \"Message\",", "       md.ZMEDIALOCALPATH AS \"Media\"",
               "FROM ZWAMESSAGE m", "LEFT JOIN ZWACHATSESSION s ON s.Z_PK = m.ZCHATSESSION",
               "LEFT JOIN ZWAMEDIAITEM md ON md.Z_PK = m.ZMEDIAITEM",
               "ORDER BY m.ZMESSAGEDATE DESC LIMIT "}),
        limit);
}

QString contactsSql(qint64 limit)
{
    return withLimit(
        lines({"SELECT IFNULL(p.First,'') AS \"First\", IFNULL(p.Last,'') AS \"Last\", "
               "IFNULL(p.Organization,'') AS \"Organization\",",
               "       (SELECT group_concat(value, '; ') FROM ABMultiValue v WHERE v.record_id = "
               "p.ROWID AND v.property = 3) AS \"Phones\",",
               "       (SELECT group_concat(value, '; ') FROM ABMultiValue v WHERE v.record_id = "
               "p.ROWID AND v.property = 4) AS \"Emails\"",
               "FROM ABPerson p ORDER BY p.Last, p.First LIMIT "}),
        limit);
}

QString calendarSql(qint64 limit)
{
    return withLimit(
        lines({"SELECT IFNULL(summary,'') AS \"Event\",",
               "       datetime(start_date + 978307200,'unixepoch','localtime') AS \"Start\",",
               "       datetime(end_date + 978307200,'unixepoch','localtime') AS \"End\",",
               "       (SELECT title FROM Calendar c WHERE c.ROWID = ci.calendar_id) AS "
               "\"Calendar\"",
               "FROM CalendarItem ci WHERE summary IS NOT NULL",
               "ORDER BY start_date DESC LIMIT "}),
        limit);
}

QString notesSql(qint64 limit)
{
    return withLimit(
        lines({"SELECT ZTITLE1 AS \"Title\", ZSNIPPET AS \"Preview\",",
               "       datetime(ZMODIFICATIONDATE1 + 978307200,'unixepoch','localtime') AS "
               "\"Modified\"",
               "FROM ZICCLOUDSYNCINGOBJECT WHERE ZTITLE1 IS NOT NULL",
               "ORDER BY ZMODIFICATIONDATE1 DESC LIMIT "}),
        limit);
}

QString notesOlderSql(qint64 limit)
{
    return withLimit(
        QStringLiteral("SELECT ZTITLE AS \"Title\", ZSUMMARY AS \"Preview\" FROM ZNOTE LIMIT "),
        limit);
}

QString remindersSql(qint64 limit)
{
    return withLimit(
        lines({"SELECT ZTITLE AS \"Reminder\",",
               "       CASE ZCOMPLETED WHEN 1 THEN 'Done' ELSE 'Open' END AS \"Status\",",
               "       datetime(ZDUEDATE + 978307200,'unixepoch','localtime') AS \"Due\"",
               "FROM ZREMCDREMINDER ORDER BY ZDUEDATE DESC LIMIT "}),
        limit);
}

QString journalSql(const QString &table, qint64 limit)
{
    return withLimit(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" LIMIT "), limit);
}

QString voiceMemosSql(qint64 limit)
{
    return withLimit(
        lines({"SELECT IFNULL(ZCUSTOMLABEL, ZENCRYPTEDTITLE) AS \"Recording\",",
               "       datetime(ZDATE + 978307200,'unixepoch','localtime') AS \"Recorded\",",
               "       (CAST(ROUND(ZDURATION)/60 AS INT) || 'm ' || CAST(ROUND(ZDURATION)%60 AS "
               "INT) || 's') AS \"Length\",",
               "       ZPATH AS \"File\"", "FROM ZCLOUDRECORDING ORDER BY ZDATE DESC LIMIT "}),
        limit);
}

QString voiceMemosFallbackSql(qint64 limit)
{
    return withLimit(QStringLiteral("SELECT * FROM ZCLOUDRECORDING LIMIT "), limit);
}

QString mailSql(qint64 limit)
{
    return withLimit(
        lines({"SELECT datetime(m.date_received,'unixepoch','localtime') AS \"Received\",",
               "       a.address AS \"From\", s.subject AS \"Subject\"", "FROM messages m",
               "LEFT JOIN subjects s ON s.ROWID = m.subject",
               "LEFT JOIN addresses a ON a.ROWID = m.sender",
               "ORDER BY m.date_received DESC LIMIT "}),
        limit);
}

QString photoLocationsSql(const QString &table, qint64 limit)
{
    return withLimit(
        lines({"SELECT datetime(ZDATECREATED + 978307200,'unixepoch','localtime') AS \"When\",",
               "       ROUND(ZLATITUDE,6) AS \"Latitude\", ROUND(ZLONGITUDE,6) AS \"Longitude\",",
               "       ZFILENAME AS \"Photo\""}) +
            QStringLiteral("\nFROM ") + table +
            lines({"", "WHERE ZLATITUDE IS NOT NULL AND ZLATITUDE <> -180.0",
                   "ORDER BY ZDATECREATED DESC LIMIT "}),
        limit);
}

// Both streamed, never held in memory.
std::optional<QString> copyWithLog(const Database &db)
{
    if (!db.wal)
        return std::nullopt;
    BackupCopies copies;
    const auto copy = copies.copy(sourceOf(db, db.path), std::nullopt, QStringLiteral("vxq_"),
                                  QStringLiteral("query.db"));
    if (!copy)
        return std::nullopt;
    if (!BackupCopies::companion(sourceOf(db, *db.wal), std::nullopt, *copy,
                                 QStringLiteral("-wal"))) {
        removePrivateTempItem(*copy);
        return std::nullopt;
    }
    return copy;
}

void removeCopyWithLog(const QString &copy)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        removePrivateTempItem(copy + suffix);
}

SQLResult run(const Database &db, const QString &sql)
{
    if (!db.wal)
        return SQLite::untrustedQuery(db.path, sql, {}, linksOf(db));
    const auto copy = copyWithLog(db);
    // Without a readable log the database alone still answers, with its older rows.
    if (!copy)
        return SQLite::untrustedQuery(db.path, sql, {}, linksOf(db));
    SQLResult result = SQLite::untrustedQuery(*copy, sql);
    removeCopyWithLog(*copy);
    return result;
}

SQLResult runWithFallback(const Database &db, const QString &sql, const QString &fallback)
{
    SQLResult result = run(db, sql);
    if (result.ok())
        return result;
    return run(db, fallback);
}

} // namespace BackupQueries
