// Deleted-record traces: what the voicemail, Photos and Messages databases of the open backup
// still hold in their free space and logs.

#include "DeviceModel.h"

#include "Continuation.h"
#include "SQLite.h"
#include "WorkPool.h"

#include <QtConcurrent>

#include <sqlite3.h>

#include <memory>

namespace {

constexpr qsizetype kGhostListCap = 3000;

const QString kHomeDomain = QStringLiteral("HomeDomain");
const QString kVoicemailPath = QStringLiteral("Library/Voicemail/voicemail.db");
const QString kCameraRollDomain = QStringLiteral("CameraRollDomain");
const QString kPhotosPath = QStringLiteral("Media/PhotoData/Photos.sqlite");

struct GhostPaths
{
    std::optional<BackupQueries::Database> voicemail;
    std::optional<BackupQueries::Database> photos;
    std::optional<BackupQueries::Database> messages;
};

struct GhostTraces
{
    int &count;
    QStringList &texts;
    bool &cut;
    bool &read;
};

struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement prepared(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return Statement();
    }
    return Statement(statement);
}

// Takes out of what was carved the older copies of rows that are still live (a page the
// database rewrote leaves its cells behind in the freed one, and the write-ahead log holds
// whole pages): a piece whose texts are a live row's, read under that row's id or under none
// (the page overwrote it). Nothing is taken when the live rows can't be read.
void dropLiveCopies(const QString &path, SQLite::Links links, SQLite::DeletedFragments &carved)
{
    // The pieces by their texts as the database stores them.
    QHash<QByteArray, QList<qsizetype>> byTexts;
    for (qsizetype i = 0; i < carved.pieces.size(); ++i)
        byTexts[carved.pieces.at(i).join(QChar(0x1F)).toUtf8()].append(i);
    if (byTexts.isEmpty())
        return;
    std::unique_ptr<sqlite3, void (*)(sqlite3 *)> db(SQLite::openUntrusted(path, links),
                                                     SQLite::close);
    if (!db)
        return;
    QStringList tables;
    if (const Statement names = prepared(
            db.get(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                      "'sqlite\\_%' ESCAPE '\\'")) {
        while (sqlite3_step(names.get()) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(names.get(), 0));
            tables.append(QString::fromUtf8(text, sqlite3_column_bytes(names.get(), 0)));
        }
    }
    QList<bool> live(carved.pieces.size(), false);
    QList<QSet<qint64>> liveRowIds(carved.pieces.size());
    for (QString table : std::as_const(tables)) {
        table.replace(u'"', QStringLiteral("\"\""));
        const QByteArray from = " FROM \"" + table.toUtf8() + '"';
        // A table without row ids is matched by its texts alone.
        Statement rows = prepared(db.get(), "SELECT rowid, *" + from);
        const bool withRowId = bool(rows);
        if (!rows)
            rows = prepared(db.get(), "SELECT *" + from);
        if (!rows)
            continue;
        const int columns = sqlite3_column_count(rows.get());
        QByteArray key;
        while (sqlite3_step(rows.get()) == SQLITE_ROW) {
            key.clear();
            bool first = true;
            for (int column = withRowId ? 1 : 0; column < columns; ++column) {
                if (sqlite3_column_type(rows.get(), column) != SQLITE_TEXT)
                    continue;
                const auto *text =
                    reinterpret_cast<const char *>(sqlite3_column_text(rows.get(), column));
                const int bytes = sqlite3_column_bytes(rows.get(), column);
                // The carver keeps no empty text field either.
                if (bytes <= 0)
                    continue;
                if (!first)
                    key += char(0x1F);
                key.append(text, bytes);
                first = false;
            }
            const auto found = byTexts.constFind(key);
            if (found == byTexts.constEnd())
                continue;
            for (const qsizetype piece : *found) {
                live[piece] = true;
                if (withRowId)
                    liveRowIds[piece].insert(sqlite3_column_int64(rows.get(), 0));
            }
        }
    }
    SQLite::DeletedFragments kept;
    for (qsizetype i = 0; i < carved.pieces.size(); ++i) {
        const QList<qint64> rowIds = carved.rowIds.value(i);
        const bool copy = live.at(i) && std::all_of(rowIds.cbegin(), rowIds.cend(), [&](qint64 id) {
                              return liveRowIds.at(i).contains(id);
                          });
        if (copy)
            continue;
        kept.pieces.append(carved.pieces.at(i));
        kept.rowIds.append(rowIds);
    }
    carved.pieces = std::move(kept.pieces);
    carved.rowIds = std::move(kept.rowIds);
}

// One database's traces: one per deleted record, then the loose texts that read like content.
// Not read (and said so in notChecked) when the backup lacks it or it can't be carved.
void readGhosts(const std::optional<BackupQueries::Database> &db, const QString &title,
                GhostTraces out, QStringList &notChecked)
{
    if (!db) {
        notChecked.append(title + QStringLiteral(" (not in this backup)"));
        return;
    }
    const SQLite::Links links = db->insideBackup ? SQLite::Links::Refuse : SQLite::Links::Follow;
    SQLite::DeletedFragments carved = SQLite::deletedFragments(db->path, links);
    if (!carved.read) {
        notChecked.append(title + QStringLiteral(" (it couldn't be read)"));
        return;
    }
    dropLiveCopies(db->path, links, carved);
    out.read = true;
    const QStringList kept = DeviceModel::recordTraces(carved.pieces);
    out.count = int(kept.size());
    out.texts = kept.size() > kGhostListCap ? kept.first(kGhostListCap) : kept;
    out.cut = kept.size() > kGhostListCap || carved.cut;
}

} // namespace

std::optional<QString> DeviceModel::voicemailDB()
{
    return mainDatabase(QStringLiteral("voicemail"));
}

DeviceModel::GhostReport
DeviceModel::buildGhostReport(const std::optional<BackupQueries::Database> &voicemail,
                              const std::optional<BackupQueries::Database> &photos,
                              const std::optional<BackupQueries::Database> &messages)
{
    GhostReport report;
    report.scanned = true;
    readGhosts(voicemail, QStringLiteral("Voicemail"),
               {report.voicemail, report.voicemailText, report.voicemailCut, report.voicemailRead},
               report.notChecked);
    readGhosts(photos, QStringLiteral("Photos database"),
               {report.photos, report.photosText, report.photosCut, report.photosRead},
               report.notChecked);
    readGhosts(messages, QStringLiteral("Messages"),
               {report.messages, report.messagesText, report.messagesCut, report.messagesRead},
               report.notChecked);
    return report;
}

QString DeviceModel::ghostStatusText(const GhostReport &report)
{
    const int total = report.voicemail + report.photos + report.messages;
    if (total >= 1)
        return QStringLiteral("Found ") + QString::number(total) +
               QStringLiteral(" deleted-record traces still on the device.");
    if (report.notChecked.isEmpty())
        return QStringLiteral("No recoverable deleted records found.");
    // A database that wasn't read found nothing: that is no clean result.
    if (!report.voicemailRead && !report.photosRead && !report.messagesRead)
        return QStringLiteral("Nothing could be checked: ") +
               report.notChecked.join(QStringLiteral(", ")) + u'.';
    return QStringLiteral("No recoverable deleted records found in what could be read. Not "
                          "checked: ") +
           report.notChecked.join(QStringLiteral(", ")) + u'.';
}

QFuture<void> DeviceModel::scanGhosts()
{
    if (m_isGhostScanning)
        return QtFuture::makeReadyFuture();
    setGhostScanning(true);
    setStatus(
        QStringLiteral("Scanning free space for deleted records the phone didn't erase\u2026"));
    // A natively decrypted backup gives its own decrypted copies; the others are looked up in
    // the unpacked folder, then the plain backup, off the GUI thread.
    const DatabaseLookup voicemail = m_nativeManifestDB ? lookupNative(kHomeDomain, kVoicemailPath)
                                                        : lookupMain(QStringLiteral("voicemail"));
    const DatabaseLookup photos =
        lookupByForm(kCameraRollDomain, kPhotosPath, QStringLiteral("Photos.sqlite"),
                     QStringLiteral("PhotoData"));
    const DatabaseLookup messages = lookupMain(QStringLiteral("sms"));
    const quint64 generation = m_backupGeneration;
    auto paths = std::make_shared<GhostPaths>();
    return Continuation::after(voicemail)
        .then(this,
              [this, paths, photos](const std::optional<BackupQueries::Database> &db) {
                  paths->voicemail = db;
                  return Continuation::after(photos).then(
                      this, [paths](const std::optional<BackupQueries::Database> &found) {
                          paths->photos = found;
                      });
              })
        .unwrap()
        .then(this,
              [this, paths, messages] {
                  return Continuation::after(messages).then(
                      this, [paths](const std::optional<BackupQueries::Database> &found) {
                          paths->messages = found;
                      });
              })
        .unwrap()
        .then(this,
              [paths] {
                  return QtConcurrent::run(workPool(), [paths = *paths] {
                      return buildGhostReport(paths.voicemail, paths.photos, paths.messages);
                  });
              })
        .unwrap()
        .then(this, [this, generation](const GhostReport &report) {
            // Traces of a backup closed or replaced meanwhile are not this one's.
            if (generation != m_backupGeneration)
                return;
            setGhost(report);
            setGhostScanning(false);
            setStatus(ghostStatusText(report));
        });
}
