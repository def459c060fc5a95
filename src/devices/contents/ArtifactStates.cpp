#include "ArtifactStates.h"

#include "ArtifactData.h"
#include "BackupFiles.h"
#include "BackupPath.h"

#include <QHash>

namespace ArtifactStates {
namespace {

using State = DeviceModel::ArtifactState;
using Kind = DeviceModel::Artifact::Kind;

State stateOfRows(ArtifactData::Rows rows)
{
    switch (rows) {
    case ArtifactData::Rows::Empty:
        return State::Empty;
    case ArtifactData::Rows::HasData:
        return State::HasData;
    case ArtifactData::Rows::Failed:
        break;
    }
    return State::Failed;
}

bool isRecording(const QString &relativePath, const QString &folder)
{
    return relativePath.startsWith(folder + u'/') &&
           relativePath.endsWith(QLatin1String(".amr"), Qt::CaseInsensitive);
}

// The natively decrypted backup: its domains' rows are listed once per computation.
class NativeStates
{
public:
    explicit NativeStates(const BackupSources &sources) : m_sources(sources) {}

    State of(const DeviceModel::Artifact &artifact)
    {
        const QList<BackupCrypto::ManifestFile> &rows = rowsOf(artifact.domain);
        if (artifact.kind == Kind::Audio) {
            for (const auto &row : rows) {
                if (isRecording(row.relativePath, artifact.path))
                    return State::HasData;
            }
            return State::Absent;
        }
        const BackupCrypto::ManifestFile *picked = rowAt(rows, artifact.path);
        if (!picked)
            return State::Absent;
        if (artifact.kind == Kind::Plist)
            return State::HasData;
        const auto info = BackupCrypto::fileInfo(picked->blob);
        if (!info)
            return fallback(artifact);
        if (info->size && *info->size == 0)
            return State::Empty;
        // Large databases are taken as holding data unread: measured by their own content (a
        // record may give no size), so memory never holds more than kLargestTested of one.
        if (ownLength(*picked) > kLargestTested)
            return State::HasData;
        const auto bytes =
            BackupFiles::decryptStored(*m_sources.nativeFolder, picked->fileID, picked->blob,
                                       *m_sources.keybag, nullptr, kLargestTested);
        if (!bytes)
            return fallback(artifact);
        std::optional<QByteArray> wal;
        if (const auto *log = rowAt(rows, artifact.path + QStringLiteral("-wal"))) {
            // A log that large holds changes: data, unread.
            if (ownLength(*log) > kLargestTested)
                return State::HasData;
            wal = BackupFiles::decryptStored(*m_sources.nativeFolder, log->fileID, log->blob,
                                             *m_sources.keybag, nullptr, kLargestTested);
        }
        return stateOfRows(ArtifactData::rowTestOfCopy(*bytes, wal));
    }

private:
    const QList<BackupCrypto::ManifestFile> &rowsOf(const QString &domain)
    {
        auto it = m_rows.find(domain);
        if (it == m_rows.end())
            it = m_rows.insert(
                domain, BackupCrypto::listFiles(*m_sources.nativeManifestDB, domain, kDomainRows));
        return *it;
    }

    static const BackupCrypto::ManifestFile *rowAt(const QList<BackupCrypto::ManifestFile> &rows,
                                                   const QString &relativePath)
    {
        for (const auto &row : rows) {
            if (row.relativePath == relativePath)
                return &row;
        }
        return nullptr;
    }

    // The file is in the backup but could not be decrypted: the unpacked folder may have it.
    // How many bytes a row's stored file gives (its last block read for the padding); 0 when it
    // gives none.
    qint64 ownLength(const BackupCrypto::ManifestFile &row) const
    {
        const auto stored = BackupFiles::storedRelative(row.fileID);
        const auto info = BackupCrypto::fileInfo(row.blob);
        if (!stored || !info)
            return 0;
        const BackupPath::Fd fd = BackupPath::openRegular(*m_sources.nativeFolder, *stored);
        if (!fd.ok())
            return 0;
        return BackupCrypto::contentLength(fd.get(), *info, *m_sources.keybag).value_or(0);
    }

    State fallback(const DeviceModel::Artifact &artifact) const
    {
        if (m_sources.decryptedPath) {
            const auto relative = ArtifactData::unpackedRelative(artifact.domain, artifact.path);
            if (relative && BackupPath::entry(*m_sources.decryptedPath, *relative) ==
                                BackupPath::Entry::Regular)
                return stateOfRows(ArtifactData::rowTest(*m_sources.decryptedPath, *relative));
        }
        return State::Failed;
    }

    const BackupSources &m_sources;
    QHash<QString, QList<BackupCrypto::ManifestFile>> m_rows;
};

// An unpacked folder or a plain backup, through its file list.
State listedState(const BackupSources &sources, const BackupFileList &list,
                  const DeviceModel::Artifact &artifact)
{
    const bool unpacked = !sources.isNative() && sources.decryptedPath.has_value();
    if (artifact.kind == Kind::Audio) {
        for (const qsizetype i : list.entriesOf(artifact.domain, BackupFiles::kManifestRows)) {
            if (isRecording(list.relativePath(i), artifact.path))
                return State::HasData;
        }
        return State::Absent;
    }
    const auto index = list.find(artifact.domain, artifact.path, BackupFiles::kManifestRows);
    if (!index)
        return State::Absent;
    // Large databases are taken as holding data unread.
    const std::optional<QString> root = unpacked ? sources.decryptedPath : sources.backupPath;
    const std::optional<QString> where =
        unpacked ? ArtifactData::unpackedRelative(artifact.domain, artifact.path)
                 : BackupFiles::storedRelative(list.fileID(*index));
    qint64 size = 0;
    if (artifact.kind == Kind::Sqlite && root && where &&
        BackupPath::entry(*root, *where, &size) == BackupPath::Entry::Regular &&
        size > kLargestTested)
        return State::HasData;
    const ArtifactData::Read file = ArtifactData::read(sources, artifact.domain, artifact.path);
    if (file.outcome == ArtifactData::Read::Outcome::Absent)
        return State::Absent;
    if (file.outcome == ArtifactData::Read::Outcome::Failed)
        return State::Failed;
    if (artifact.kind == Kind::Plist)
        return State::HasData;
    std::optional<QByteArray> wal;
    if (unpacked || list.find(artifact.domain, artifact.path + QStringLiteral("-wal"),
                              BackupFiles::kManifestRows)) {
        const ArtifactData::Read log =
            ArtifactData::read(sources, artifact.domain, artifact.path + QStringLiteral("-wal"));
        if (log.found())
            wal = log.bytes;
    }
    return stateOfRows(ArtifactData::rowTestOfCopy(file.bytes, wal));
}

} // namespace

QMap<QString, DeviceModel::ArtifactState> compute(const BackupSources &sources)
{
    QMap<QString, State> states;
    const QList<DeviceModel::Artifact> &catalogue = DeviceModel::artifactCatalogue();
    if (sources.isNative()) {
        NativeStates native(sources);
        for (const auto &artifact : catalogue)
            states.insert(artifact.id, native.of(artifact));
        return states;
    }
    // The unpacked folder, else the plain backup's own file list.
    const BackupFileList *list =
        sources.decryptedPath ? sources.extracted.get() : sources.manifest.get();
    for (const auto &artifact : catalogue) {
        State state = State::Absent;
        if (list)
            state = listedState(sources, *list, artifact);
        else if (sources.decryptedPath || sources.backupPath)
            // A folder that can't be listed, or an encrypted backup not yet decrypted: its
            // files can't be looked at, so nothing is known of them.
            state = State::Unknown;
        states.insert(artifact.id, state);
    }
    return states;
}

} // namespace ArtifactStates
