#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One mounted volume of the drives list, with its capacity and the kind it is listed under.
struct MountedVolume
{
    Q_GADGET
    QML_VALUE_TYPE(mountedVolume)

    Q_PROPERTY(QString mountPoint MEMBER mountPoint)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString fsType MEMBER fsType)
    Q_PROPERTY(QString device MEMBER device)
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString kindTitle READ kindTitle)
    Q_PROPERTY(qint64 totalBytes MEMBER totalBytes)
    Q_PROPERTY(qint64 freeBytes MEMBER freeBytes)
    Q_PROPERTY(bool canEject MEMBER canEject)

public:
    enum class Kind { Internal, External, DiskImage, Network };
    Q_ENUM(Kind)

    QString mountPoint;
    QString name;
    QString fsType;
    QString device;
    Kind kind = Kind::Internal;
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;
    bool canEject = false;

    [[nodiscard]] QString kindTitle() const;

    friend bool operator==(const MountedVolume &, const MountedVolume &) = default;
};

namespace MountTable {

// The real volumes of a /proc/self/mountinfo text, in its order: pseudo and kernel file
// systems are left out, escaped characters in mount points are decoded, and each volume gets
// its kind. Capacities are not filled in.
[[nodiscard]] QList<MountedVolume> parse(const QString &mountinfo);

// Fills in the capacities with statvfs.
void measure(QList<MountedVolume> &volumes);

} // namespace MountTable
