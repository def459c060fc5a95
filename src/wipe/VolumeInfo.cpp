#include "VolumeInfo.h"

#include "Files.h"
#include "LaunchError.h"
#include "Plist.h"
#include "Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kOutputCap = 256 * 1024;

// A double as a whole signed 64-bit count; none when it is not finite or out of range.
std::optional<qint64> wholeCount(double d)
{
    // -2^63 and 2^63 are exact doubles: every double in [-2^63, 2^63) converts.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return std::nullopt;
    return qint64(d);
}

std::optional<QString> textOf(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<bool> boolOf(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> numberOf(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QString::fromLatin1(key));
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::ULongLong: {
        // Beyond the signed range it is no size: not taken (it would wrap to a negative).
        const qulonglong n = value.toULongLong();
        if (n > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(n);
    }
    case QMetaType::Double:
        return wholeCount(value.toDouble());
    default:
        return std::nullopt;
    }
}

// A child's whole output (merged), capped; none when it could not start or failed.
std::optional<QByteArray> runTool(const QString &tool, const QStringList &arguments)
{
    QByteArray output;
    try {
        const int status = runProcess(tool, arguments, [&](const QString &line) {
            if (output.size() < kOutputCap)
                output += line.toUtf8() + '\n';
        });
        if (status != 0)
            return std::nullopt;
    } catch (const LaunchError &) {
        return std::nullopt;
    }
    return output;
}

// lsblk writes booleans as JSON booleans, older versions as "0"/"1".
std::optional<bool> jsonBool(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isBool())
        return value.toBool();
    if (value.isString() && (value.toString() == u'0' || value.toString() == u'1'))
        return value.toString() == u'1';
    if (value.isDouble())
        return value.toDouble() != 0;
    return std::nullopt;
}

// A size from findmnt's JSON: a number, or digits in a text; 0 when it is neither, is negative
// or does not fit a signed 64-bit count (JSON numbers are doubles, and converting one out of
// range is undefined).
qint64 jsonNumber(const QJsonValue &value)
{
    if (value.isDouble())
        return std::max<qint64>(wholeCount(value.toDouble()).value_or(0), 0);
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok && n >= 0 ? n : 0;
    }
    return 0;
}

#ifndef Q_OS_MACOS
// The file a loop device shows, and whether it is the user's own.
void readLoopBacking(VolumeInfo &info)
{
    static const QRegularExpression loopName(QStringLiteral("^loop[0-9]{1,6}$"));
    if (!loopName.match(info.wholeDisk).hasMatch())
        return;
    QFile file;
    if (!openRegularFile(file, QStringLiteral("/sys/block/") + info.wholeDisk +
                                   QStringLiteral("/loop/backing_file")))
        return;
    const QByteArray backing = file.read(8192).trimmed();
    if (backing.isEmpty() || backing.at(0) != '/')
        return;
    info.backingFile = QFile::decodeName(backing);
    struct stat st = {};
    info.backingFileIsUsers =
        ::stat(backing.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}
#endif

} // namespace

QStringList VolumeInfo::tags() const
{
    return {fsType.toUpper(),
            encrypted ? QStringLiteral("encrypted") : QStringLiteral("not encrypted"),
            isDiskImage ? QStringLiteral("disk image")
                        : (solidState ? QStringLiteral("SSD") : QStringLiteral("spinning disk")),
            isInternal ? QStringLiteral("internal") : QStringLiteral("external")};
}

QString VolumeInfo::diskutilCommand(const QString &mountPoint)
{
    return QStringLiteral("diskutil info -plist ") + shellQuoted(mountPoint) +
           QStringLiteral(" 2>/dev/null");
}

std::optional<VolumeInfo> VolumeInfo::fromDiskutilPlist(const QByteArray &output,
                                                        const QString &path)
{
    const auto root = Plist::parse(output);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = root->toMap();
    VolumeInfo info;
    info.mountPoint = textOf(map, "MountPoint").value_or(path);
    info.name = textOf(map, "VolumeName").value_or(path);
    info.fsType = textOf(map, "FilesystemType").value_or(QStringLiteral("?"));
    info.encrypted =
        boolOf(map, "FileVault").value_or(false) || boolOf(map, "Encryption").value_or(false);
    info.solidState = boolOf(map, "SolidState").value_or(true);
    info.isInternal = boolOf(map, "Internal").value_or(true);
    info.device = textOf(map, "DeviceIdentifier").value_or(QString());
    info.wholeDisk = textOf(map, "ParentWholeDisk").value_or(QString());
    const QString bus =
        textOf(map, "BusProtocol").value_or(textOf(map, "Protocol").value_or(QString()));
    info.isDiskImage = bus == QStringLiteral("Disk Image");
    // A size is never negative: a negative number is none.
    const auto sizeOf = [&map](const char *key) -> std::optional<qint64> {
        const auto n = numberOf(map, key);
        return n && *n >= 0 ? n : std::nullopt;
    };
    info.totalBytes = sizeOf("TotalSize").value_or(sizeOf("Size").value_or(0));
    const auto free = numberOf(map, "FreeSpace");
    info.freeBytes = free && *free > 0 ? *free : sizeOf("APFSContainerFree").value_or(0);
    return info;
}

QStringList VolumeInfo::findmntArguments(const QString &path, bool containing)
{
    return {QStringLiteral("-J"),
            QStringLiteral("-b"),
            QStringLiteral("-o"),
            QStringLiteral("TARGET,SOURCE,FSTYPE,SIZE,AVAIL,LABEL"),
            containing ? QStringLiteral("--target") : QStringLiteral("--mountpoint"),
            path};
}

QStringList VolumeInfo::lsblkArguments(const QString &device)
{
    return {QStringLiteral("-J"),
            QStringLiteral("-b"),
            QStringLiteral("-s"),
            QStringLiteral("-o"),
            QStringLiteral("NAME,KNAME,TYPE,ROTA,RM,RO,TRAN"),
            QStringLiteral("--"),
            device};
}

std::optional<VolumeInfo> VolumeInfo::fromLinux(const QByteArray &findmntJson,
                                                const QByteArray &lsblkJson, const QString &path)
{
    const QJsonArray filesystems = QJsonDocument::fromJson(findmntJson)
                                       .object()
                                       .value(QStringLiteral("filesystems"))
                                       .toArray();
    if (filesystems.isEmpty() || !filesystems.first().isObject())
        return std::nullopt;
    const QJsonObject fs = filesystems.first().toObject();
    VolumeInfo info;
    info.mountPoint = fs.value(QStringLiteral("target")).toString(path);
    const QString label = fs.value(QStringLiteral("label")).toString();
    info.name = !label.isEmpty()                         ? label
                : info.mountPoint == QStringLiteral("/") ? QStringLiteral("/")
                                                         : QFileInfo(info.mountPoint).fileName();
    if (info.name.isEmpty())
        info.name = path;
    const QString fsType = fs.value(QStringLiteral("fstype")).toString();
    info.fsType = fsType.isEmpty() ? QStringLiteral("?") : fsType;
    info.totalBytes = jsonNumber(fs.value(QStringLiteral("size")));
    info.freeBytes = jsonNumber(fs.value(QStringLiteral("avail")));

    // The device chain, the volume's own node first, then what it stands on (lsblk -s).
    QList<QJsonObject> chain;
    QJsonArray level =
        QJsonDocument::fromJson(lsblkJson).object().value(QStringLiteral("blockdevices")).toArray();
    while (!level.isEmpty() && level.first().isObject()) {
        const QJsonObject node = level.first().toObject();
        chain.append(node);
        level = node.value(QStringLiteral("children")).toArray();
    }
    if (chain.isEmpty())
        return info; // not a block device (overlay, tmpfs, network): internal, unknown medium
    auto kname = [](const QJsonObject &node) {
        const QString k = node.value(QStringLiteral("kname")).toString();
        return k.isEmpty() ? node.value(QStringLiteral("name")).toString() : k;
    };
    info.device = kname(chain.first());
    info.readOnly = jsonBool(chain.first(), "ro").value_or(false);
    QJsonObject disk = chain.last();
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const QJsonObject &node = chain.at(i);
        const QString type = node.value(QStringLiteral("type")).toString();
        if (type == QStringLiteral("crypt") && !info.encrypted) {
            info.encrypted = true;
            info.mapperName = node.value(QStringLiteral("name")).toString();
            if (i + 1 < chain.size())
                info.backingDevice = kname(chain.at(i + 1));
        }
        if (type == QStringLiteral("loop"))
            info.isDiskImage = true;
        if (type == QStringLiteral("disk") || type == QStringLiteral("loop"))
            disk = node;
    }
    info.wholeDisk = kname(disk);
    info.solidState = !jsonBool(disk, "rota").value_or(false);
    // Only a removable or USB disk is external: a disk that can merely be hot-plugged (an
    // internal bay, many NVMe slots) is not.
    const bool removable = jsonBool(disk, "rm").value_or(false);
    const QString transport = disk.value(QStringLiteral("tran")).toString();
    if (info.isDiskImage)
        info.isInternal = false;
    else
        info.isInternal = !(removable || transport == QStringLiteral("usb"));
    return info;
}

std::optional<VolumeInfo> VolumeInfo::read(const QString &mountPoint)
{
#ifdef Q_OS_MACOS
    return fromDiskutilPlist(runShell(diskutilCommand(mountPoint)).toUtf8(), mountPoint);
#else
    const auto findmnt = runTool(QStringLiteral("findmnt"), findmntArguments(mountPoint, false));
    if (!findmnt)
        return std::nullopt;
    const QJsonArray filesystems =
        QJsonDocument::fromJson(*findmnt).object().value(QStringLiteral("filesystems")).toArray();
    QString source =
        filesystems.isEmpty()
            ? QString()
            : filesystems.first().toObject().value(QStringLiteral("source")).toString();
    // A btrfs subvolume's source names its path inside the file system in brackets.
    source = source.section(u'[', 0, 0);
    QByteArray lsblk;
    if (source.startsWith(QStringLiteral("/dev/")))
        lsblk = runTool(QStringLiteral("lsblk"), lsblkArguments(source)).value_or(QByteArray());
    auto info = fromLinux(*findmnt, lsblk, mountPoint);
    if (info && info->isDiskImage)
        readLoopBacking(*info);
    return info;
#endif
}

std::optional<VolumeInfo> VolumeInfo::readContaining(const QString &path)
{
#ifdef Q_OS_MACOS
    // The mount point that holds the path, else the root volume.
    QString mount = QStringLiteral("/");
    const QString volumes = QStringLiteral("/Volumes/");
    if (path.startsWith(volumes)) {
        const QString name = path.mid(volumes.size()).section(u'/', 0, 0);
        if (!name.isEmpty())
            mount = volumes + name;
    }
    return read(mount);
#else
    // The nearest existing folder above a path that is gone still names its file system.
    QString existing = path;
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && existing != QStringLiteral("/"))
        existing = QFileInfo(existing).path();
    const auto findmnt =
        runTool(QStringLiteral("findmnt"),
                findmntArguments(existing.isEmpty() ? QStringLiteral("/") : existing, true));
    if (!findmnt)
        return read(QStringLiteral("/"));
    const QJsonArray filesystems =
        QJsonDocument::fromJson(*findmnt).object().value(QStringLiteral("filesystems")).toArray();
    const QString target =
        filesystems.isEmpty()
            ? QStringLiteral("/")
            : filesystems.first().toObject().value(QStringLiteral("target")).toString();
    return read(target.isEmpty() ? QStringLiteral("/") : target);
#endif
}
