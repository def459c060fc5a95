#include "PostureSnapshot.h"

#include "Numbers.h"
#include "OwnFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>

#include <cmath>

namespace {

// The reference date the history's timestamps count from.
QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

std::optional<PostureLevel> levelFrom(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double raw = value.toDouble();
    const std::optional<qint64> whole = Numbers::wholeFrom(raw);
    if (!whole || raw != std::floor(raw))
        return std::nullopt;
    return postureLevelFromRaw(*whole);
}

// Twenty entries take a few kilobytes; a file far larger is no history the app wrote.
constexpr qint64 kMaxFileBytes = qint64(4) * 1024 * 1024;

// Refused: something other than the app's own file or folder stands there (a link, a mount,
// a pipe), and nothing may be read from or written to it.
enum class FileShape { Missing, History, Foreign, Refused };

FileShape readArray(const QString &path, QJsonArray &array, QString *problem = nullptr)
{
    const OwnFiles::Read read = OwnFiles::read(path, kMaxFileBytes);
    if (!read.problem.isEmpty()) {
        if (problem)
            *problem = read.problem;
        return FileShape::Refused;
    }
    if (!read.bytes || read.bytes->trimmed().isEmpty())
        return FileShape::Missing;
    const QJsonDocument doc = QJsonDocument::fromJson(*read.bytes);
    if (!doc.isArray())
        return FileShape::Foreign;
    array = doc.array();
    return FileShape::History;
}

} // namespace

QJsonObject PostureSnapshot::toJson() const
{
    QJsonObject previousObject;
    for (auto it = previous.cbegin(); it != previous.cend(); ++it)
        previousObject.insert(it.key(), PostureControl::toRaw(it.value()));
    QJsonObject object;
    object.insert(QStringLiteral("taken"), referenceDate().msecsTo(taken) / 1000.0);
    object.insert(QStringLiteral("fromLevel"), static_cast<int>(fromLevel));
    object.insert(QStringLiteral("toLevel"), static_cast<int>(toLevel));
    object.insert(QStringLiteral("previous"), previousObject);
    return object;
}

std::optional<PostureSnapshot> PostureSnapshot::fromJson(const QJsonObject &object)
{
    const QJsonValue taken = object.value(QStringLiteral("taken"));
    const auto from = levelFrom(object.value(QStringLiteral("fromLevel")));
    const auto to = levelFrom(object.value(QStringLiteral("toLevel")));
    const QJsonValue previous = object.value(QStringLiteral("previous"));
    // Beyond about three million years the moment is no date at all.
    if (!taken.isDouble() || !std::isfinite(taken.toDouble()) ||
        std::abs(taken.toDouble()) >= 1e14 || !from || !to || !previous.isObject())
        return std::nullopt;
    PostureSnapshot snapshot;
    snapshot.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    snapshot.taken = referenceDate().addMSecs(qint64(std::llround(taken.toDouble() * 1000.0)));
    snapshot.fromLevel = *from;
    snapshot.toLevel = *to;
    const QJsonObject statuses = previous.toObject();
    for (auto it = statuses.begin(); it != statuses.end(); ++it) {
        const auto status = PostureControl::statusFromRaw(it.value().toString());
        if (!it.value().isString() || !status)
            return std::nullopt;
        snapshot.previous.insert(it.key(), *status);
    }
    return snapshot;
}

QString PostureHistory::snapshotsPath()
{
    // Application Support on macOS; the XDG data folder elsewhere. The folder is made when the
    // first entry is written, with no link followed.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Korvane/posture-snapshots.json");
}

QList<PostureSnapshot> PostureHistory::load(const QString &path)
{
    QJsonArray array;
    if (readArray(path, array) != FileShape::History)
        return {};
    QList<PostureSnapshot> snapshots;
    for (const QJsonValue &value : std::as_const(array)) {
        if (!value.isObject())
            continue;
        if (auto snapshot = PostureSnapshot::fromJson(value.toObject()))
            snapshots.append(*snapshot);
    }
    return snapshots;
}

QString PostureHistory::append(const QString &path, const PostureSnapshot &snapshot)
{
    QJsonArray array;
    QString problem;
    switch (readArray(path, array, &problem)) {
    case FileShape::Refused:
        return problem;
    case FileShape::Foreign:
        // Kept under a name of its own beside it, never over another file.
        if (const QString moved = OwnFiles::moveAside(path, QStringLiteral(".unreadable"));
            !moved.isEmpty())
            return moved;
        array = {};
        break;
    case FileShape::Missing:
    case FileShape::History:
        break;
    }
    array.append(snapshot.toJson());
    while (array.size() > kLimit)
        array.removeFirst();
    return OwnFiles::save(path, QJsonDocument(array).toJson(QJsonDocument::Compact));
}
