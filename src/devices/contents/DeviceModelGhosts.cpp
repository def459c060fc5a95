// Deleted-record traces: what the voicemail, Photos and Messages databases of the open backup
// still hold in their free space and logs.

#include "DeviceModel.h"

#include "Continuation.h"
#include "SQLite.h"
#include "WorkPool.h"

#include <QtConcurrent>

namespace {

constexpr qsizetype kGhostListCap = 3000;

const QString kHomeDomain = QStringLiteral("HomeDomain");
const QString kVoicemailPath = QStringLiteral("Library/Voicemail/voicemail.db");
const QString kCameraRollDomain = QStringLiteral("CameraRollDomain");
const QString kPhotosPath = QStringLiteral("Media/PhotoData/Photos.sqlite");

struct GhostPaths
{
    std::optional<QString> voicemail;
    std::optional<QString> photos;
    std::optional<QString> messages;
};

std::optional<QString> ghostPathOf(const std::optional<BackupQueries::Database> &db)
{
    return db ? std::optional<QString>(db->path) : std::optional<QString>();
}

// One database's count, list and cut flag.
void readGhosts(const std::optional<QString> &path, int &count, QStringList &texts, bool &cut)
{
    if (!path)
        return;
    const QStringList carved = SQLite::deletedText(*path);
    const QStringList kept = DeviceModel::readableTraces(carved);
    count = int(kept.size());
    texts = kept.size() > kGhostListCap ? kept.first(kGhostListCap) : kept;
    cut = kept.size() > kGhostListCap || carved.size() >= SQLite::kDeletedTextCap;
}

} // namespace

std::optional<QString> DeviceModel::voicemailDB()
{
    return mainDatabase(QStringLiteral("voicemail"));
}

DeviceModel::GhostReport DeviceModel::buildGhostReport(const std::optional<QString> &voicemail,
                                                       const std::optional<QString> &photos,
                                                       const std::optional<QString> &messages)
{
    GhostReport report;
    report.scanned = true;
    readGhosts(voicemail, report.voicemail, report.voicemailText, report.voicemailCut);
    readGhosts(photos, report.photos, report.photosText, report.photosCut);
    readGhosts(messages, report.messages, report.messagesText, report.messagesCut);
    return report;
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
                  paths->voicemail = ghostPathOf(db);
                  return Continuation::after(photos).then(
                      this, [paths](const std::optional<BackupQueries::Database> &found) {
                          paths->photos = ghostPathOf(found);
                      });
              })
        .unwrap()
        .then(this,
              [this, paths, messages] {
                  return Continuation::after(messages).then(
                      this, [paths](const std::optional<BackupQueries::Database> &found) {
                          paths->messages = ghostPathOf(found);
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
            const int total = report.voicemail + report.photos + report.messages;
            setStatus(total < 1
                          ? QStringLiteral("No recoverable deleted records found.")
                          : QStringLiteral("Found ") + QString::number(total) +
                                QStringLiteral(" deleted-record traces still on the device."));
        });
}
