#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// Which folder inside the backup folder belongs to which folder of which computer. The record
// lies in the backup folder itself, so it survives a reinstall and goes with the drive. It is
// outside data all the same, and it is trusted only as far as that allows: an entry naming a
// source of this computer hands that source the named folder of the backup folder as it is,
// whatever it already holds (so whoever can write to the drive can point a source at any folder
// there, and a mirror run then deletes in it what the source lacks); a name that could lead out
// of the backup folder is ignored, every copy's folder is still checked on the drive before it
// is written, and a folder kept for another computer is never written by this one.
namespace MirrorOwners {

// The record's file name inside the backup folder, and the new record's name until it is
// renamed over the old one.
inline constexpr char kRecordName[] = ".korvane-mirror.json";
inline constexpr char kRecordDraftName[] = ".korvane-mirror.json.new";
// A larger record is not read: a real one holds a line per folder ever backed up.
inline constexpr qint64 kRecordLimit = qint64(1) << 20;

struct Owner
{
    QString name;      // the folder inside the backup folder
    QByteArray source; // the canonical path of the folder copied into it, as the system's bytes
    QString computer;  // the computer that copies into it
    // Folders inside the source (paths relative to it, as bytes) where a file system was
    // mounted when its copy was made: while one is empty or gone, its copy is kept.
    QList<QByteArray> mounts;
    // The source itself was a mount point (a card at ~/Card) when its copy was made: while
    // nothing is mounted there, its copy is kept whatever the bare folder holds.
    bool sourceMount = false;

    friend bool operator==(const Owner &, const Owner &) = default;
};

struct Record
{
    // The record as read, kept whole so that entries and fields this version does not know
    // are written back unchanged.
    QJsonObject document;
    QList<Owner> owners;
};

// The record's bytes read; none with why in error when they are not a record this version can
// rely on (not JSON, another format, an entry that is not an object). Entries whose name could
// not be a folder of the backup folder are ignored; an entry with a usable name but no source
// or computer still keeps that name from everybody.
[[nodiscard]] std::optional<Record> parse(const QByteArray &bytes, QString *error);

// The record with added owners appended, as bytes to write.
[[nodiscard]] QByteArray serialize(const Record &record, const QList<Owner> &added);

// Whether a path can be one of an owner's mounts: relative, each component a usable folder
// name (so it stays inside the source).
[[nodiscard]] bool isUsableMountPath(const QByteArray &path);

// The mounts recorded for the folder name that belongs to source on computer; none when the
// record has no such entry.
[[nodiscard]] std::optional<QList<QByteArray>> mountsOf(const Record &record, const QString &name,
                                                        const QByteArray &source,
                                                        const QString &computer);

// Whether the record says the source of that entry was itself a mount point.
[[nodiscard]] bool sourceWasMount(const Record &record, const QString &name,
                                  const QByteArray &source, const QString &computer);

// The record with the mounts of that entry (which must be there) replaced, and whether its
// source is a mount point, as bytes to write.
[[nodiscard]] QByteArray withMounts(const Record &record, const QString &name,
                                    const QByteArray &source, const QString &computer,
                                    const QList<QByteArray> &mounts, bool sourceMount);

// The folder a source's copy goes into: the one recorded for this source and this computer
// when there is one, otherwise the first candidate name that nobody owns, that no other
// source of this run took (taken) and that isFree says may be claimed on the drive. none when
// no candidate is left. claimed tells whether the name is new to the record.
[[nodiscard]] std::optional<QString>
targetFor(const QString &sourcePath, const QByteArray &canonicalSource, const QString &computer,
          const QList<Owner> &owners, const QSet<QString> &taken,
          const std::function<bool(const QString &)> &isFree, bool *claimed);

// This computer's name in the record: its machine id, else its host name.
[[nodiscard]] QString thisComputer();

} // namespace MirrorOwners
