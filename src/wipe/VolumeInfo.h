#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One mounted volume: where it is mounted, its name and file system, whether it is encrypted,
// solid-state, internal or a disk image, the device nodes that carry it and its capacity. On
// macOS it comes from the disk utility's property list; elsewhere from findmnt and lsblk.
struct VolumeInfo
{
    Q_GADGET
    QML_VALUE_TYPE(volumeInfo)

    Q_PROPERTY(QString mountPoint MEMBER mountPoint)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString fsType MEMBER fsType)
    Q_PROPERTY(bool encrypted MEMBER encrypted)
    Q_PROPERTY(bool solidState MEMBER solidState)
    Q_PROPERTY(bool isInternal MEMBER isInternal)
    Q_PROPERTY(QString device MEMBER device)
    Q_PROPERTY(QString wholeDisk MEMBER wholeDisk)
    Q_PROPERTY(bool isDiskImage MEMBER isDiskImage)
    Q_PROPERTY(qint64 totalBytes MEMBER totalBytes)
    Q_PROPERTY(qint64 freeBytes MEMBER freeBytes)
    Q_PROPERTY(QStringList tags READ tags)

public:
    QString mountPoint;
    QString name;
    QString fsType = QStringLiteral("?");
    bool encrypted = false;
    bool solidState = true;
    // A record that does not say counts as internal: an erase must never reach an internal
    // disk because a key was missing.
    bool isInternal = true;
    QString device;
    QString wholeDisk;
    bool isDiskImage = false;
    qint64 totalBytes = 0;
    qint64 freeBytes = 0;
    // Off macOS, for an encrypted volume: the device-mapper name and the device the
    // encryption sits on (what an erase throws the key of).
    QString mapperName;
    QString backingDevice;
    // Off macOS: the volume's device can't be written, and for a loop device (a disk image)
    // the file it shows and whether that file belongs to the user (a system image, such as a
    // snap's, belongs to the system).
    bool readOnly = false;
    QString backingFile;
    bool backingFileIsUsers = false;

    // The four badge words: file system, encryption, medium, place.
    [[nodiscard]] QStringList tags() const;

    friend bool operator==(const VolumeInfo &, const VolumeInfo &) = default;

    // The disk utility's command line for a mount point (the path single-quoted).
    [[nodiscard]] static QString diskutilCommand(const QString &mountPoint);
    // The record of the disk utility's property list; none when it is no dictionary.
    [[nodiscard]] static std::optional<VolumeInfo> fromDiskutilPlist(const QByteArray &output,
                                                                     const QString &path);

    // The arguments of findmnt for the file system mounted at a path (mountedAt) or holding
    // it (containing), and of lsblk for a device and the devices it stands on.
    [[nodiscard]] static QStringList findmntArguments(const QString &path, bool containing);
    [[nodiscard]] static QStringList lsblkArguments(const QString &device);
    // The record of findmnt's and lsblk's JSON output; none when findmnt names no file system.
    [[nodiscard]] static std::optional<VolumeInfo>
    fromLinux(const QByteArray &findmntJson, const QByteArray &lsblkJson, const QString &path);

    // The volume mounted at a path, or that holds a path. Block (they run child processes);
    // call them off the GUI thread.
    [[nodiscard]] static std::optional<VolumeInfo> read(const QString &mountPoint);
    [[nodiscard]] static std::optional<VolumeInfo> readContaining(const QString &path);
};

Q_DECLARE_METATYPE(VolumeInfo)
