// The data queries over the open backup's personal databases: find the database, run one
// fixed statement off the GUI thread, hand back the table.

#include "DeviceModel.h"

#include "BackupDatabases.h"
#include "BackupQueries.h"
#include "Continuation.h"
#include "WorkPool.h"

#include <QtConcurrent>

using BackupQueries::Database;

namespace {

const QString kHome = QStringLiteral("HomeDomain");
const QString kWhatsAppDomain = QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsApp.shared");
const QString kVoiceMemosDomain =
    QStringLiteral("AppDomainGroup-group.com.apple.VoiceMemos.shared");

QFuture<std::optional<Database>> noDatabase()
{
    return QtFuture::makeReadyFuture(std::optional<Database>());
}

QFuture<std::optional<QString>> pathOf(const QFuture<std::optional<Database>> &lookup,
                                       QObject *context)
{
    return Continuation::after(lookup).then(context, [](const std::optional<Database> &db) {
        return db ? std::optional<QString>(db->path) : std::optional<QString>();
    });
}

} // namespace

DeviceModel::DatabaseLookup
DeviceModel::lookupInSources(std::function<std::optional<Database>(const BackupSources &)> find)
{
    return Continuation::after(backupSourcesReady())
        .then(this,
              [find = std::move(find)](const BackupSources &sources) {
                  return QtConcurrent::run(workPool(), [find, sources] { return find(sources); });
              })
        .unwrap();
}

// What a query says when its database isn't there: why it was not decrypted, when the backup
// holds it and the native road could not give it, rather than that the backup lacks it.
QString DeviceModel::noDatabaseText(const QString &key, const QString &absent) const
{
    return m_notDecrypted.value(key, absent);
}

DeviceModel::DatabaseLookup DeviceModel::lookupMain(const QString &key)
{
    const QMap<QString, QString> copies = m_nativeDBs;
    return lookupInSources([copies, key](const BackupSources &sources) {
        return BackupDatabases::main(sources, copies, key);
    });
}

DeviceModel::DatabaseLookup DeviceModel::lookupNative(const QString &domain,
                                                      const QString &relativePath)
{
    return Continuation::after(nativeFile(domain, relativePath))
        .then(this, [](const std::optional<QString> &copy) {
            return copy ? std::optional<Database>(Database{*copy, std::nullopt})
                        : std::optional<Database>();
        });
}

DeviceModel::DatabaseLookup DeviceModel::lookupByForm(const QString &domain,
                                                      const QString &relativePath,
                                                      const QString &name, const QString &hint)
{
    // A natively decrypted backup is asked alone: the other forms would be another backup's.
    if (m_nativeManifestDB)
        return lookupNative(domain, relativePath);
    return lookupInSources([=](const BackupSources &sources) {
        return BackupDatabases::unpackedOrPlain(sources, name, hint, domain, relativePath);
    });
}

DeviceModel::DatabaseLookup DeviceModel::lookupInDomain(const QString &domain,
                                                        const QString &fragment)
{
    if (!m_nativeManifestDB) {
        return lookupInSources([domain, fragment](const BackupSources &sources) {
            return BackupDatabases::inDomain(sources, domain, fragment);
        });
    }
    const QString manifest = *m_nativeManifestDB;
    return Continuation::after(QtConcurrent::run(workPool(),
                                                 [manifest, domain, fragment] {
                                                     return BackupDatabases::nativeCandidate(
                                                         manifest, domain, fragment);
                                                 }))
        .then(this,
              [this, domain](const std::optional<QString> &relativePath) {
                  return relativePath ? lookupNative(domain, *relativePath) : noDatabase();
              })
        .unwrap();
}

QFuture<SQLResult> DeviceModel::queryDatabase(const DatabaseLookup &lookup,
                                              const QString &missingSentence,
                                              std::function<SQLResult(const Database &)> work)
{
    return Continuation::after(lookup)
        .then(this,
              [missingSentence, work = std::move(work)](const std::optional<Database> &db) {
                  if (!db)
                      return QtFuture::makeReadyFuture(BackupQueries::missing(missingSentence));
                  return QtConcurrent::run(workPool(), [db = *db, work] { return work(db); });
              })
        .unwrap();
}

QFuture<SQLResult> DeviceModel::queryStatement(const DatabaseLookup &lookup,
                                               const QString &missingSentence, const QString &sql)
{
    return queryDatabase(lookup, missingSentence,
                         [sql](const Database &db) { return BackupQueries::run(db, sql); });
}

// --- Lookups

QFuture<std::optional<QString>> DeviceModel::whatsappDB()
{
    return pathOf(lookupByForm(kWhatsAppDomain, QStringLiteral("ChatStorage.sqlite"),
                               QStringLiteral("ChatStorage.sqlite"), QString()),
                  this);
}

QFuture<std::optional<QString>> DeviceModel::photosDB()
{
    return pathOf(lookupByForm(QStringLiteral("CameraRollDomain"),
                               QStringLiteral("Media/PhotoData/Photos.sqlite"),
                               QStringLiteral("Photos.sqlite"), QStringLiteral("PhotoData")),
                  this);
}

QFuture<std::optional<QString>> DeviceModel::findDatabase(const QString &domain,
                                                          const QString &pathContains)
{
    return pathOf(lookupInDomain(domain, pathContains), this);
}

bool DeviceModel::hasWhatsApp() const
{
    for (const DomainSummary &domain : m_domains) {
        if (domain.domain.contains(QLatin1String("net.whatsapp.WhatsApp")))
            return true;
    }
    return false;
}

// --- Messages, calls, browser, WhatsApp

QFuture<SQLResult> DeviceModel::messages(qint64 limit)
{
    return queryStatement(lookupMain(QStringLiteral("sms")),
                          noDatabaseText(QStringLiteral("sms"), BackupQueries::kNoMessages),
                          BackupQueries::messagesSql(limit));
}

QFuture<SQLResult> DeviceModel::callLog(qint64 limit)
{
    return queryStatement(lookupMain(QStringLiteral("calls")),
                          noDatabaseText(QStringLiteral("calls"), BackupQueries::kNoCalls),
                          BackupQueries::callLogSql(limit));
}

QFuture<SQLResult> DeviceModel::safariHistory(qint64 limit)
{
    return queryDatabase(lookupMain(QStringLiteral("safari")),
                         noDatabaseText(QStringLiteral("safari"), BackupQueries::kNoSafariHistory),
                         [limit](const Database &db) {
                             return BackupQueries::runWithFallback(
                                 db, BackupQueries::safariHistorySql(limit),
                                 BackupQueries::safariHistoryFallbackSql(limit));
                         });
}

QFuture<SQLResult> DeviceModel::safariBookmarks(qint64 limit)
{
    return queryStatement(lookupByForm(kHome, QStringLiteral("Library/Safari/Bookmarks.db"),
                                       QStringLiteral("Bookmarks.db"), QStringLiteral("Safari")),
                          BackupQueries::kNoBookmarks, BackupQueries::safariBookmarksSql(limit));
}

QFuture<SQLResult> DeviceModel::whatsappMessages(qint64 limit)
{
    return queryStatement(lookupByForm(kWhatsAppDomain, QStringLiteral("ChatStorage.sqlite"),
                                       QStringLiteral("ChatStorage.sqlite"), QString()),
                          BackupQueries::kNoWhatsApp, BackupQueries::whatsappSql(limit));
}

// --- Contacts, calendar, notes, reminders, Journal, voice memos, mail, photo locations

QFuture<SQLResult> DeviceModel::contacts(qint64 limit)
{
    return queryStatement(lookupMain(QStringLiteral("contacts")),
                          noDatabaseText(QStringLiteral("contacts"), BackupQueries::kNoContacts),
                          BackupQueries::contactsSql(limit));
}

QFuture<SQLResult> DeviceModel::calendarEvents(qint64 limit)
{
    return queryStatement(lookupMain(QStringLiteral("calendar")),
                          noDatabaseText(QStringLiteral("calendar"), BackupQueries::kNoCalendar),
                          BackupQueries::calendarSql(limit));
}

QFuture<SQLResult> DeviceModel::notes(qint64 limit)
{
    // The notes group, else the older app's database in the unpacked folder or the backup.
    const DatabaseLookup lookup =
        Continuation::after(lookupInDomain(QStringLiteral("AppDomainGroup-group.com.apple.notes"),
                                           QStringLiteral("NoteStore.sqlite")))
            .then(this,
                  [this](const std::optional<Database> &found) {
                      if (found)
                          return QtFuture::makeReadyFuture(found);
                      return lookupInSources([](const BackupSources &sources) {
                          return BackupDatabases::unpackedOrPlain(
                              sources, QStringLiteral("notes.sqlite"), QString(), kHome,
                              QStringLiteral("Library/Notes/notes.sqlite"));
                      });
                  })
            .unwrap();
    return queryDatabase(lookup, BackupQueries::kNoNotes, [limit](const Database &db) {
        return BackupQueries::runWithFallback(db, BackupQueries::notesSql(limit),
                                              BackupQueries::notesOlderSql(limit));
    });
}

QFuture<SQLResult> DeviceModel::reminders(qint64 limit)
{
    return queryStatement(lookupInDomain(QStringLiteral("AppDomainGroup-group.com.apple.reminders"),
                                         QStringLiteral(".sqlite")),
                          BackupQueries::kNoReminders, BackupQueries::remindersSql(limit));
}

QFuture<SQLResult> DeviceModel::journalEntries(qint64 limit)
{
    return queryDatabase(
        lookupInDomain(QStringLiteral("AppDomain-com.apple.Journal"), QStringLiteral(".sqlite")),
        BackupQueries::kNoJournal, [limit](const Database &db) {
            return BackupQueries::probe(
                db, BackupQueries::kJournalTables,
                [limit](const QString &table) { return BackupQueries::journalSql(table, limit); },
                BackupQueries::kJournalUnknown);
        });
}

QFuture<SQLResult> DeviceModel::voiceMemos(qint64 limit)
{
    return queryDatabase(
        lookupByForm(kVoiceMemosDomain, QStringLiteral("Recordings/CloudRecordings.db"),
                     QStringLiteral("CloudRecordings.db"), QString()),
        BackupQueries::kNoVoiceMemos, [limit](const Database &db) {
            return BackupQueries::runWithFallback(db, BackupQueries::voiceMemosSql(limit),
                                                  BackupQueries::voiceMemosFallbackSql(limit));
        });
}

QFuture<SQLResult> DeviceModel::mail(qint64 limit)
{
    return queryStatement(lookupByForm(kHome, QStringLiteral("Library/Mail/Envelope Index"),
                                       QStringLiteral("Envelope Index"), QString()),
                          BackupQueries::kNoMail, BackupQueries::mailSql(limit));
}

QFuture<SQLResult> DeviceModel::photoLocations(qint64 limit)
{
    return queryDatabase(lookupByForm(QStringLiteral("CameraRollDomain"),
                                      QStringLiteral("Media/PhotoData/Photos.sqlite"),
                                      QStringLiteral("Photos.sqlite"), QStringLiteral("PhotoData")),
                         BackupQueries::kNoPhotoLocations, [limit](const Database &db) {
                             return BackupQueries::probe(
                                 db, BackupQueries::kPhotoTables,
                                 [limit](const QString &table) {
                                     return BackupQueries::photoLocationsSql(table, limit);
                                 },
                                 BackupQueries::kNoGeotagged);
                         });
}

// --- The screen's data views

QFuture<SQLResult> DeviceModel::queryForView(const QString &view)
{
    // The limits the data views ask for.
    if (view == QLatin1String("messages"))
        return messages(500);
    if (view == QLatin1String("links"))
        return safariHistory(500);
    if (view == QLatin1String("calls"))
        return callLog(2000);
    if (view == QLatin1String("locations"))
        return photoLocations(5000);
    if (view == QLatin1String("whatsapp"))
        return whatsappMessages(3000);
    if (view == QLatin1String("contacts"))
        return contacts(5000);
    if (view == QLatin1String("notes"))
        return notes(3000);
    if (view == QLatin1String("reminders"))
        return reminders(3000);
    if (view == QLatin1String("journal"))
        return journalEntries(2000);
    if (view == QLatin1String("calendar"))
        return calendarEvents(5000);
    if (view == QLatin1String("voicememos"))
        return voiceMemos(3000);
    if (view == QLatin1String("bookmarks"))
        return safariBookmarks(5000);
    if (view == QLatin1String("mail"))
        return mail(3000);
    return QtFuture::makeReadyFuture(SQLResult());
}

void DeviceModel::startQuery(const QString &view)
{
    const quint64 request = ++m_queryRequest;
    Continuation::after(queryForView(view))
        .then(this, [this, view, request](const SQLResult &result) {
            // A slower earlier query never replaces the answer to a newer one.
            if (request == m_queryRequest)
                emit queryAnswered(view, result);
        });
}
