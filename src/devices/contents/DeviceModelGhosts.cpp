// Deleted-record traces: what the voicemail, Photos and Messages databases of the open backup
// still hold in their free space and logs.

#include "DeviceModel.h"

#include "Continuation.h"
#include "SQLite.h"
#include "WorkPool.h"

#include <QtConcurrent>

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
    int &earlier;
    int &mayBeEarlier;
    QStringList &earlierTexts;
    QList<int> &mayBeEarlierAt;
};

// One database's traces: one per deleted record, then the loose texts that read like content.
// Not read (and said so in notChecked) when the backup lacks it or it can't be carved.
void readGhosts(const std::optional<BackupQueries::Database> &db, const QString &title,
                GhostTraces out, QStringList &notChecked)
{
    if (!db) {
        notChecked.append(title + QStringLiteral(" (not in this backup)"));
        return;
    }
    // A log the backup keeps apart is read beside a private copy of its database, where the
    // reader (and SQLite, for the rows still live) look for it; without it, the database
    // alone still tells its older state.
    const std::optional<QString> withLog = BackupQueries::copyWithLog(*db);
    const SQLite::Links links =
        db->insideBackup && !withLog ? SQLite::Links::Refuse : SQLite::Links::Follow;
    const SQLite::DeletedFragments carved =
        SQLite::deletedFragments(withLog.value_or(db->path), links);
    if (withLog)
        BackupQueries::removeCopyWithLog(*withLog);
    if (!carved.read) {
        notChecked.append(title + QStringLiteral(" (it couldn't be read)"));
        return;
    }
    out.read = true;
    // Earlier versions of live rows are no deletions, but nothing is hidden: each readable
    // one is listed apart, after why it was judged so.
    QStringList earlier;
    for (qsizetype i = 0; i < carved.earlierPieces.size(); ++i) {
        if (const auto trace = DeviceModel::recordTrace(carved.earlierPieces.at(i)))
            earlier.append(u'[' + carved.earlierWhy.value(i) + QStringLiteral("] ") + *trace);
    }
    out.earlier = int(earlier.size());
    out.earlierTexts = earlier.size() > kGhostListCap ? earlier.first(kGhostListCap) : earlier;
    QStringList kept;
    for (qsizetype i = 0; i < carved.pieces.size(); ++i) {
        if (const auto trace = DeviceModel::recordTrace(carved.pieces.at(i))) {
            if (carved.mayBeEarlier.value(i)) {
                ++out.mayBeEarlier;
                if (kept.size() < kGhostListCap)
                    out.mayBeEarlierAt.append(int(kept.size()));
            }
            kept.append(*trace);
        }
    }
    out.count = int(kept.size());
    out.texts = kept.size() > kGhostListCap ? kept.first(kGhostListCap) : kept;
    out.cut = kept.size() > kGhostListCap || earlier.size() > kGhostListCap || carved.cut;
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
               {report.voicemail, report.voicemailText, report.voicemailCut, report.voicemailRead,
                report.voicemailEarlier, report.voicemailMayBeEarlier, report.voicemailEarlierText,
                report.voicemailMayBeEarlierAt},
               report.notChecked);
    readGhosts(photos, QStringLiteral("Photos database"),
               {report.photos, report.photosText, report.photosCut, report.photosRead,
                report.photosEarlier, report.photosMayBeEarlier, report.photosEarlierText,
                report.photosMayBeEarlierAt},
               report.notChecked);
    readGhosts(messages, QStringLiteral("Messages"),
               {report.messages, report.messagesText, report.messagesCut, report.messagesRead,
                report.messagesEarlier, report.messagesMayBeEarlier, report.messagesEarlierText,
                report.messagesMayBeEarlierAt},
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
