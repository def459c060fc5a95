#pragma once

#include "PostureControl.h"
#include "PostureLevel.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One recorded level change: when, from which level to which, and every control's status
// just before it, so an undo can leave alone what the user already had on.
struct PostureSnapshot
{
    Q_GADGET
    QML_VALUE_TYPE(postureSnapshot)

    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QDateTime taken MEMBER taken)
    Q_PROPERTY(int fromLevel READ fromLevelValue)
    Q_PROPERTY(int toLevel READ toLevelValue)

public:
    QString id;
    QDateTime taken;
    PostureLevel fromLevel = PostureLevel::Baseline;
    PostureLevel toLevel = PostureLevel::Baseline;
    QHash<QString, PostureControl::Status> previous;

    [[nodiscard]] int fromLevelValue() const { return static_cast<int>(fromLevel); }
    [[nodiscard]] int toLevelValue() const { return static_cast<int>(toLevel); }

    // Keys "taken" (seconds since 1 January 2001 UTC), "fromLevel", "toLevel", "previous".
    [[nodiscard]] QJsonObject toJson() const;
    // None when a key is missing or holds a value of the wrong shape or range.
    [[nodiscard]] static std::optional<PostureSnapshot> fromJson(const QJsonObject &object);

    friend bool operator==(const PostureSnapshot &, const PostureSnapshot &) = default;
};

// The change history file: a JSON array of snapshots, oldest first, at most the 20 newest.
namespace PostureHistory {

inline constexpr int kLimit = 20;

// <Application Support>/Korvane/posture-snapshots.json.
[[nodiscard]] QString snapshotsPath();

// The entries that can be read; a missing, empty or malformed file reads as none, and an
// entry that cannot be read is skipped without losing the others. The file is read as the
// app's own (see OwnFiles.h): one behind a link is not read.
[[nodiscard]] QList<PostureSnapshot> load(const QString &path);

// Appends one entry, keeps the newest kLimit and replaces the file in one step, its folder
// made where missing. A file that is not a history at all is kept beside it (the first free
// ".unreadable" name) rather than overwritten. Nothing is written where a link or a mount
// stands in the file's or a folder's place. Empty when recorded, else why not (one sentence
// without its end). Blocking: off the GUI thread.
[[nodiscard]] QString append(const QString &path, const PostureSnapshot &snapshot);

} // namespace PostureHistory
