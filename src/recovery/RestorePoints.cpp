#include "RestorePoints.h"

#include "Files.h"
#include "Shell.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace RestorePoints {

QList<MacRecoverySnapshot> parseLocalSnapshots(const QString &output)
{
    static const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d{2}-\\d{2}-\\d{6}"));
    QList<MacRecoverySnapshot> snapshots;
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        const QString line = trimmedBlanks(raw);
        if (!line.contains(QLatin1String("com.apple.TimeMachine")))
            continue;
        MacRecoverySnapshot snapshot;
        snapshot.id = line;
        snapshot.name = line;
        const QRegularExpressionMatch match = stamp.match(line);
        if (match.hasMatch()) {
            QDateTime date =
                QDateTime::fromString(match.captured(), QStringLiteral("yyyy-MM-dd-HHmmss"));
            if (date.isValid())
                snapshot.date = date;
        }
        snapshots.append(snapshot);
    }
    std::stable_sort(snapshots.begin(), snapshots.end(),
                     [](const MacRecoverySnapshot &a, const MacRecoverySnapshot &b) {
                         if (!a.date)
                             return false;
                         if (!b.date)
                             return true;
                         return *a.date > *b.date;
                     });
    return snapshots;
}

std::optional<QString> parseBootDevice(const QString &output)
{
    std::optional<QString> device;
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("Device Node:")))
            continue;
        const QStringList pieces = line.split(u':', Qt::SkipEmptyParts);
        device =
            pieces.isEmpty() ? std::nullopt : std::optional<QString>(trimmedBlanks(pieces.last()));
    }
    return device;
}

} // namespace RestorePoints

namespace {

// Time Machine keeps local snapshots of the start-up volume; mount_apfs mounts one.
class TimeMachineSnapshots : public RestorePointProvider
{
public:
    [[nodiscard]] bool isAvailable() const override { return true; }

    [[nodiscard]] Listing list() const override
    {
        Listing listing;
        listing.snapshots = RestorePoints::parseLocalSnapshots(
            runShell(QStringLiteral("/usr/bin/tmutil listlocalsnapshots / 2>/dev/null")));
        listing.bootDevice = RestorePoints::parseBootDevice(
            runShell(QStringLiteral("/usr/sbin/diskutil info / 2>/dev/null")));
        return listing;
    }

    [[nodiscard]] QStringList mountCommand(const MacRecoverySnapshot &snapshot,
                                           const QString &device,
                                           const QString &mountPoint) const override
    {
        return {QStringLiteral("/sbin/mount_apfs"),
                QStringLiteral("-o"),
                QStringLiteral("rdonly,nobrowse"),
                QStringLiteral("-s"),
                snapshot.name,
                device,
                mountPoint};
    }

    [[nodiscard]] QStringList unmountCommand(const QString &mountPoint) const override
    {
        return {QStringLiteral("/sbin/umount"), mountPoint};
    }
};

class NoRestorePoints : public RestorePointProvider
{
public:
    [[nodiscard]] bool isAvailable() const override { return false; }
    [[nodiscard]] Listing list() const override { return {}; }
    [[nodiscard]] QStringList mountCommand(const MacRecoverySnapshot &, const QString &,
                                           const QString &) const override
    {
        return {};
    }
    [[nodiscard]] QStringList unmountCommand(const QString &mountPoint) const override
    {
        return {QStringLiteral("/bin/umount"), mountPoint};
    }
};

} // namespace

std::shared_ptr<RestorePointProvider> systemRestorePoints()
{
#ifdef Q_OS_MACOS
    return std::make_shared<TimeMachineSnapshots>();
#else
    return std::make_shared<NoRestorePoints>();
#endif
}
