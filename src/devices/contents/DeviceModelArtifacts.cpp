// The known personal-data files of a backup: the catalogue, a readable copy of one, and
// whether the open backup holds its domain.

#include "DeviceModel.h"

#include "ArtifactData.h"
#include "ArtifactStates.h"
#include "BackupCopies.h"
#include "Continuation.h"
#include "WorkPool.h"

#include <QFile>
#include <QUrl>
#include <QtConcurrent>

#include <sys/stat.h>

namespace {

using Kind = DeviceModelArtifact::Kind;

// A readable copy of one artifact in the private temporary folder: "vxa_<UUID>_<name>", with
// the database's "-wal" and "-shm" from the same folder of the same domain beside it; the copy
// made before of the same stored file when it is still there.
std::optional<QString> artifactCopy(const BackupSources &sources, const DeviceModelArtifact &a,
                                    BackupCopies &copies)
{
    const auto source = ArtifactData::locate(sources, a.domain, a.path);
    if (!source)
        return std::nullopt;
    const auto copy = copies.copy(*source, sources.keybag, QStringLiteral("vxa_"), a.path);
    if (!copy || a.kind != Kind::Sqlite)
        return copy;
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        struct stat st
        {
        };
        // A copy made before has its companions beside it already.
        if (::lstat(QFile::encodeName(*copy + suffix).constData(), &st) == 0)
            continue;
        if (const auto companion = ArtifactData::locate(sources, a.domain, a.path + suffix))
            BackupCopies::companion(*companion, sources.keybag, *copy, suffix);
    }
    return copy;
}

} // namespace

const QList<DeviceModel::Artifact> &DeviceModel::artifactCatalogue()
{
    static const QList<Artifact> catalogue = [] {
        const auto entry = [](const char *id, const char *name, const char *detail, int importance,
                              const char *domain, const char *path, Kind kind) {
            return Artifact{QString::fromUtf8(id),
                            QString::fromUtf8(name),
                            QString::fromUtf8(detail),
                            importance,
                            QString::fromUtf8(domain),
                            QString::fromUtf8(path),
                            kind};
        };
        return QList<Artifact>{
            entry("sms", "Messages (iMessage & SMS)",
                  "Every conversation, with timestamps and attachments, including recently "
                  "deleted ones.",
                  0, "HomeDomain", "Library/SMS/sms.db", Kind::Sqlite),
            entry("calls", "Call & FaceTime history",
                  "Who was called/called you, when, how long, phone vs FaceTime.", 0, "HomeDomain",
                  "Library/CallHistoryDB/CallHistory.storedata", Kind::Sqlite),
            entry("photosdb", "Photo & video library",
                  "Every asset with dates, albums, GPS, and hidden / recently-deleted flags.", 0,
                  "CameraRollDomain", "Media/PhotoData/Photos.sqlite", Kind::Sqlite),
            entry("contacts", "Contacts", "Names, phone numbers, emails, organizations.", 0,
                  "HomeDomain", "Library/AddressBook/AddressBook.sqlitedb", Kind::Sqlite),
            entry("routined", "Significant Locations",
                  "A history of the places the device has spent time.", 0, "HomeDomain",
                  "Library/Caches/com.apple.routined/Cache.sqlite", Kind::Sqlite),
            entry("knowledge", "Pattern of life (knowledgeC)",
                  "A timeline of app usage, device unlocks and activity: what was done and when.",
                  1, "HomeDomain", "Library/CoreDuet/Knowledge/knowledgeC.db", Kind::Sqlite),
            entry("safari", "Safari browsing history", "Sites visited and when.", 1, "HomeDomain",
                  "Library/Safari/History.db", Kind::Sqlite),
            entry("notes", "Notes", "Note titles, previews, dates and bodies.", 1,
                  "AppDomainGroup-group.com.apple.notes", "NoteStore.sqlite", Kind::Sqlite),
            entry("calendar", "Calendar", "Events, invitees and reminders.", 1, "HomeDomain",
                  "Library/Calendar/Calendar.sqlitedb", Kind::Sqlite),
            entry("accounts", "Configured accounts",
                  "Mail, social and other accounts set up on the device.", 1, "HomeDomain",
                  "Library/Accounts/Accounts3.sqlite", Kind::Sqlite),
            entry("voicemail", "Voicemail (metadata)", "Voicemail sender, date and duration.", 1,
                  "HomeDomain", "Library/Voicemail/voicemail.db", Kind::Sqlite),
            entry("voicemailAudio", "Voicemail recordings",
                  "Listen to and download the saved voicemail audio files.", 1, "HomeDomain",
                  "Library/Voicemail", Kind::Audio),
            entry("wifi", "Saved Wi-Fi networks", "Networks the device has joined.", 2,
                  "SystemPreferencesDomain", "SystemConfiguration/com.apple.wifi.plist",
                  Kind::Plist),
            entry("globalprefs", "Global preferences", "Language, locale and system-wide settings.",
                  2, "HomeDomain", "Library/Preferences/.GlobalPreferences.plist", Kind::Plist),
        };
    }();
    return catalogue;
}

QVariantList DeviceModel::artifactCatalogueValue()
{
    // Made once: QML reads the list again for every element it takes from it.
    static const QVariantList list = [] {
        QVariantList made;
        for (const Artifact &artifact : artifactCatalogue())
            made.append(QVariant::fromValue(artifact));
        return made;
    }();
    return list;
}

QFuture<std::optional<QString>> DeviceModel::artifactFile(const Artifact &artifact)
{
    // What the open backup is now; the lookup goes on with it whatever happens meanwhile.
    return Continuation::after(backupSourcesReady())
        .then(this,
              [this, artifact](const BackupSources &sources) {
                  return QtConcurrent::run(workPool(), [sources, artifact, copies = copies()] {
                      return artifactCopy(sources, artifact, *copies);
                  });
              })
        .unwrap();
}

void DeviceModel::requestArtifactFile(const DeviceModelArtifact &artifact)
{
    const QString id = artifact.id;
    const quint64 generation = m_backupGeneration;
    Continuation::after(artifactFile(artifact))
        .then(this, [this, id, generation](const std::optional<QString> &copy) {
            // A file of a backup closed or replaced meanwhile is not opened as this one's.
            if (generation != m_backupGeneration)
                return;
            emit artifactFileReady(id, copy ? QUrl::fromLocalFile(*copy) : QUrl());
        });
}

bool DeviceModel::hasDomain(const DeviceModelArtifact &artifact) const
{
    for (const DomainSummary &domain : m_domains) {
        if (domain.domain == artifact.domain)
            return true;
    }
    return false;
}

QMap<QString, DeviceModel::ArtifactState>
DeviceModel::computeArtifactStates(const BackupSources &sources)
{
    return ArtifactStates::compute(sources);
}
