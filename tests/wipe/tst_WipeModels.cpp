#include "AdminCommand.h"
#include "DriveEraseModel.h"
#include "DriveErasePlan.h"
#include "Plist.h"
#include "MountInfo.h"
#include "SaidRecord.h"
#include "SecureWipeModel.h"
#include "TempHome.h"
#include "VolumeInfo.h"
#include "WipeGuard.h"
#include "WipePlan.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

namespace {

QByteArray plist(const QVariantMap &map)
{
    return Plist::toXml(map);
}

const QByteArray kFindmntUsb =
    R"({"filesystems": [{"target": "/media/me/STICK", "source": "/dev/sdb1",
  "fstype": "vfat", "size": 16000000000, "avail": 12000000000, "label": "STICK"}]})";
const QByteArray kLsblkUsb = R"({"blockdevices": [{"name": "sdb1", "kname": "sdb1", "type": "part",
  "rota": false, "rm": true, "hotplug": true, "tran": null, "children": [
  {"name": "sdb", "kname": "sdb", "type": "disk", "rota": false, "rm": true, "hotplug": true, "tran": "usb"}]}]})";
const QByteArray kFindmntLuks =
    R"({"filesystems": [{"target": "/media/me/Vault", "source": "/dev/mapper/luks-1a2b",
  "fstype": "ext4", "size": 500000000000, "avail": 1000, "label": "Vault"}]})";
const QByteArray kLsblkLuks =
    R"({"blockdevices": [{"name": "luks-1a2b", "kname": "dm-3", "type": "crypt",
  "rota": "1", "rm": "0", "hotplug": "1", "tran": null, "children": [
  {"name": "sdc1", "kname": "sdc1", "type": "part", "rota": "1", "rm": "0", "hotplug": "1", "tran": null, "children": [
  {"name": "sdc", "kname": "sdc", "type": "disk", "rota": "1", "rm": "0", "hotplug": "1", "tran": "usb"}]}]}]})";
const QByteArray kFindmntRoot = R"({"filesystems": [{"target": "/", "source": "/dev/nvme0n1p2",
  "fstype": "ext4", "size": 1000, "avail": 500, "label": null}]})";
const QByteArray kLsblkNvme =
    R"({"blockdevices": [{"name": "nvme0n1p2", "kname": "nvme0n1p2", "type": "part",
  "rota": false, "rm": false, "hotplug": false, "tran": null, "children": [
  {"name": "nvme0n1", "kname": "nvme0n1", "type": "disk", "rota": false, "rm": false, "hotplug": false, "tran": "nvme"}]}]})";
const QByteArray kFindmntLoop =
    R"({"filesystems": [{"target": "/media/me/Image", "source": "/dev/loop7",
  "fstype": "iso9660", "size": 700, "avail": 0, "label": "Image"}]})";
const QByteArray kLsblkLoop =
    R"({"blockdevices": [{"name": "loop7", "kname": "loop7", "type": "loop",
  "rota": false, "rm": false, "hotplug": false, "tran": null}]})";
const QByteArray kLsblkNoFlags =
    R"({"blockdevices": [{"name": "sdd1", "kname": "sdd1", "type": "part",
  "children": [{"name": "sdd", "kname": "sdd", "type": "disk"}]}]})";

VolumeInfo volume(const QString &name, bool encrypted, bool solidState)
{
    VolumeInfo v;
    v.name = name;
    v.mountPoint = QStringLiteral("/media/me/") + name;
    v.encrypted = encrypted;
    v.solidState = solidState;
    v.isInternal = false;
    v.device = QStringLiteral("sdb1");
    v.wholeDisk = QStringLiteral("sdb");
    if (encrypted) {
        v.device = QStringLiteral("dm-3");
        v.mapperName = QStringLiteral("luks-1a2b");
        v.backingDevice = QStringLiteral("sdb1");
    }
    return v;
}

class AdminRecorder
{
public:
    AdminRecorder()
    {
        setAdminBackendForTesting([this](const QString &command) {
            commands.append(command);
            return ShellResult{status, output};
        });
    }
    ~AdminRecorder() { setAdminBackendForTesting({}); }
    QStringList commands;
    int status = 0;
    QString output;
};

} // namespace

class TestWipeModels : public QObject
{
    Q_OBJECT

private slots:
    void diskutilRecords_data()
    {
        QTest::addColumn<QVariantMap>("dict");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<qint64>("free");
        QTest::newRow("nothing said: fails closed as internal")
            << QVariantMap{} << QStringList{"?", "not encrypted", "SSD", "internal"} << qint64(0);
        QTest::newRow("FileVault false, Encryption true")
            << QVariantMap{{"FileVault", false},
                           {"Encryption", true},
                           {"Internal", false},
                           {"FilesystemType", "apfs"}}
            << QStringList{"APFS", "encrypted", "SSD", "external"} << qint64(0);
        QTest::newRow("free space zero: container free")
            << QVariantMap{{"FreeSpace", 0}, {"APFSContainerFree", 5000000}, {"Internal", true}}
            << QStringList{"?", "not encrypted", "SSD", "internal"} << qint64(5000000);
        QTest::newRow("free space wins when positive")
            << QVariantMap{{"FreeSpace", 7}, {"APFSContainerFree", 5000000}}
            << QStringList{"?", "not encrypted", "SSD", "internal"} << qint64(7);
        QTest::newRow("disk image")
            << QVariantMap{{"BusProtocol", "Disk Image"},
                           {"SolidState", false},
                           {"Internal", false}}
            << QStringList{"?", "not encrypted", "disk image", "external"} << qint64(0);
        QTest::newRow("lower-case disk image does not count")
            << QVariantMap{{"Protocol", "disk image"}, {"SolidState", false}, {"Internal", false}}
            << QStringList{"?", "not encrypted", "spinning disk", "external"} << qint64(0);
        QTest::newRow("a key of the wrong kind is ignored")
            << QVariantMap{{"Internal", "no"}, {"SolidState", "yes"}, {"FilesystemType", 3}}
            << QStringList{"?", "not encrypted", "SSD", "internal"} << qint64(0);
    }
    void diskutilRecords()
    {
        QFETCH(QVariantMap, dict);
        QFETCH(QStringList, tags);
        QFETCH(qint64, free);
        const auto info = VolumeInfo::fromDiskutilPlist(plist(dict), "/Volumes/X");
        QVERIFY(info);
        QCOMPARE(info->tags(), tags);
        QCOMPARE(info->freeBytes, free);
        if (!dict.contains("VolumeName"))
            QCOMPARE(info->name, QStringLiteral("/Volumes/X"));
    }

    void diskutilEdges()
    {
        QVERIFY(!VolumeInfo::fromDiskutilPlist("", "/x"));
        QVERIFY(!VolumeInfo::fromDiskutilPlist("Could not find disk", "/x"));
        QVERIFY(!VolumeInfo::fromDiskutilPlist(Plist::toXml(QVariantList{1, 2}), "/x"));
        const auto sized = VolumeInfo::fromDiskutilPlist(plist({{"Size", 42}}), "/x");
        QCOMPARE(sized->totalBytes, qint64(42));
        QCOMPARE(VolumeInfo::diskutilCommand("/Volumes/Bob's Disk"),
                 QStringLiteral("diskutil info -plist '/Volumes/Bob'\\''s Disk' 2>/dev/null"));
        VolumeInfo a;
        VolumeInfo b = a;
        b.freeBytes = 1;
        QVERIFY(!(a == b));
    }

    void linuxRecords_data()
    {
        QTest::addColumn<QByteArray>("findmnt");
        QTest::addColumn<QByteArray>("lsblk");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("wholeDisk");
        QTest::newRow("usb stick")
            << kFindmntUsb << kLsblkUsb << QStringList{"VFAT", "not encrypted", "SSD", "external"}
            << "sdb1"
            << "sdb";
        QTest::newRow("encrypted usb disk, flags as strings")
            << kFindmntLuks << kLsblkLuks
            << QStringList{"EXT4", "encrypted", "spinning disk", "external"} << "dm-3"
            << "sdc";
        QTest::newRow("internal nvme")
            << kFindmntRoot << kLsblkNvme << QStringList{"EXT4", "not encrypted", "SSD", "internal"}
            << "nvme0n1p2"
            << "nvme0n1";
        QTest::newRow("loop image")
            << kFindmntLoop << kLsblkLoop
            << QStringList{"ISO9660", "not encrypted", "disk image", "external"} << "loop7"
            << "loop7";
        QTest::newRow("no removable flags: internal")
            << kFindmntUsb << kLsblkNoFlags
            << QStringList{"VFAT", "not encrypted", "SSD", "internal"} << "sdd1"
            << "sdd";
        QTest::newRow("not a block device")
            << kFindmntRoot << QByteArray()
            << QStringList{"EXT4", "not encrypted", "SSD", "internal"} << ""
            << "";
    }
    void linuxRecords()
    {
        QFETCH(QByteArray, findmnt);
        QFETCH(QByteArray, lsblk);
        QFETCH(QStringList, tags);
        QFETCH(QString, device);
        QFETCH(QString, wholeDisk);
        const auto info = VolumeInfo::fromLinux(findmnt, lsblk, "/x");
        QVERIFY(info);
        QCOMPARE(info->tags(), tags);
        QCOMPARE(info->device, device);
        QCOMPARE(info->wholeDisk, wholeDisk);
        QVERIFY(!VolumeInfo::fromLinux("{}", lsblk, "/x"));
    }

    // Sizes from findmnt are doubles in JSON (or texts): one that does not fit a signed 64-bit
    // count is no size, never an undefined conversion.
    void outOfRangeSizes_data()
    {
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("plain") << QByteArray("16000000000") << qint64(16000000000);
        QTest::newRow("as text") << QByteArray("\"42\"") << qint64(42);
        QTest::newRow("huge") << QByteArray("1e300") << qint64(0);
        QTest::newRow("hugely negative") << QByteArray("-1e300") << qint64(0);
        QTest::newRow("two to the 63") << QByteArray("9223372036854775808") << qint64(0);
        QTest::newRow("huge as text") << QByteArray("\"99999999999999999999\"") << qint64(0);
        QTest::newRow("not a number") << QByteArray("\"big\"") << qint64(0);
        QTest::newRow("a fraction") << QByteArray("12.75") << qint64(12);
        QTest::newRow("negative") << QByteArray("-5") << qint64(0);
        QTest::newRow("negative as text") << QByteArray("\"-6000000000\"") << qint64(0);
    }
    void outOfRangeSizes()
    {
        QFETCH(QByteArray, size);
        QFETCH(qint64, bytes);
        const QByteArray findmnt =
            R"({"filesystems": [{"target": "/media/me/X", "source": "/dev/sdb1",
  "fstype": "vfat", "size": )" +
            size + R"(, "avail": )" + size + R"(, "label": "X"}]})";
        const auto info = VolumeInfo::fromLinux(findmnt, kLsblkUsb, "/x");
        QVERIFY(info);
        QCOMPARE(info->totalBytes, bytes);
        QCOMPARE(info->freeBytes, bytes);
        // The disk utility's numbers too: a double out of range is no number.
        const auto mac = VolumeInfo::fromDiskutilPlist(
            plist({{"TotalSize", 1e300}, {"Size", 7}, {"FreeSpace", -1e300}}), "/x");
        QCOMPARE(mac->totalBytes, qint64(7));
        QCOMPARE(mac->freeBytes, qint64(0));
        // A negative size is none either.
        const auto negative = VolumeInfo::fromDiskutilPlist(
            plist({{"TotalSize", qint64(-5)}, {"Size", 9}, {"APFSContainerFree", qint64(-3)}}),
            "/x");
        QCOMPARE(negative->totalBytes, qint64(9));
        QCOMPARE(negative->freeBytes, qint64(0));
    }

    void linuxEncryptedRecordNamesItsMapping()
    {
        const auto info = VolumeInfo::fromLinux(kFindmntLuks, kLsblkLuks, "/x");
        QCOMPARE(info->mapperName, QStringLiteral("luks-1a2b"));
        QCOMPARE(info->backingDevice, QStringLiteral("sdc1"));
        QCOMPARE(info->name, QStringLiteral("Vault"));
        QCOMPARE(info->freeBytes, qint64(1000));
    }

    void refusalsOnCanonicalPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("mountsKnown");
        QTest::addColumn<int>("refusal"); // -1: taken
        using R = WipeGuard::Refusal;
        const auto row = [](const char *name, const char *path, int refusal,
                            const char *home = "/home/me", bool mountsKnown = true) {
            QTest::newRow(name) << QString::fromUtf8(path) << QString::fromUtf8(home) << mountsKnown
                                << refusal;
        };
        row("root", "/", int(R::WholeDisk));
        row("relative", "notes.txt", int(R::NotFullPath));
        row("not canonical", "/home/me/docs/..", int(R::NotFullPath));
        row("the home folder", "/home/me", int(R::HomeOrHoldsHome));
        row("a folder holding the home", "/home", int(R::HomeOrHoldsHome));
        row("home under /var", "/var/home", int(R::HomeOrHoldsHome), "/var/home/me");
        row("top-level folder", "/tmp", int(R::TopLevel));
        row("system file", "/usr/lib/libc.so", int(R::SystemFolder));
        row("etc", "/etc/passwd", int(R::SystemFolder));
        row("a user's drive folder", "/media/me", int(R::MountRoot));
        row("a user's drive folder under /run", "/run/media/me", int(R::MountRoot));
        row("mount point", "/media/me/STICK", int(R::MountPoint));
        row("mount point with a blank", "/home/me/My Disk", int(R::MountPoint));
        row("a folder holding a mount point", "/home/me/mnt", int(R::HoldsMountPoint));
        row("the app", "/srv2/apps/korvane/korvane", int(R::HoldsApp));
        row("a folder holding the app", "/srv2/apps", int(R::HoldsApp));
        row("mount table unreadable", "/home/me/secret.txt", int(R::MountsUnknown), "/home/me",
            false);
        row("a file in the home", "/home/me/secret.txt", -1);
        row("a file on the stick", "/media/me/STICK/a.txt", -1);
        row("a sibling named like the home", "/home/me2/x", -1);
        row("inside a home under /var", "/var/home/me/x", -1, "/var/home/me");
        row("beside a mount point", "/home/me/mnt2", -1);
    }
    void refusalsOnCanonicalPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, home);
        QFETCH(bool, mountsKnown);
        QFETCH(int, refusal);
        WipeGuard::Context context;
        context.homes = {home.toStdString()};
        context.programs = {"/srv2/apps/korvane/korvane"};
        if (mountsKnown)
            context.mountPoints = std::vector<std::string>{"/", "/media/me/STICK",
                                                           "/home/me/mnt/disk", "/home/me/My Disk"};
        const auto why = WipeGuard::refusalFor(path.toStdString(), context);
        QCOMPARE(why ? int(*why) : -1, refusal);
        if (why)
            QVERIFY(!WipePlan::refusalText(*why).isEmpty());
    }

    // A bind mount shows a folder at a second path: the path is judged as the folder it shows,
    // read from the mount table, before where it lies among mounts.
    void boundFoldersJudgedByWhatTheyShow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("refusal"); // -1: taken
        using R = WipeGuard::Refusal;
        const auto row = [](const char *name, const char *path, int refusal) {
            QTest::newRow(name) << QString::fromUtf8(path) << refusal;
        };
        row("inside a system folder bound outside the home", "/mnt/y/doc", int(R::SystemFolder));
        row("deeper inside it", "/mnt/y/doc/bash/README", int(R::SystemFolder));
        row("the bound system folder itself", "/mnt/y", int(R::SystemFolder));
        row("the folder of homes bound elsewhere", "/mnt/homes", int(R::HomeOrHoldsHome));
        row("the home through that folder", "/mnt/homes/me", int(R::HomeOrHoldsHome));
        row("a drive's folder bound into the system", "/data/tools/bin", int(R::SystemFolder));
        row("a user's folder bound outside the home", "/mnt/docs/a.txt", -1);
        row("a file of the home through the folder of homes", "/mnt/homes/me/a.txt", -1);
        row("a drive mounted over part of the bound folder", "/mnt/y/cover/x", -1);
        row("a drive's own folder", "/data/photos/a.jpg", -1);
    }
    void boundFoldersJudgedByWhatTheyShow()
    {
        QFETCH(QString, path);
        QFETCH(int, refusal);
        // Root, home and /usr on one disk (8:1), a data drive (8:2) with its tools folder bound
        // into /usr/local, and a small drive mounted over part of the bound /usr/share.
        const std::string table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                  "30 22 8:1 /usr/share /mnt/y rw - ext4 /dev/sda1 rw\n"
                                  "31 22 8:1 /home/me/Docs /mnt/docs rw - ext4 /dev/sda1 rw\n"
                                  "32 22 8:1 /home /mnt/homes rw - ext4 /dev/sda1 rw\n"
                                  "33 22 8:2 / /data rw - ext4 /dev/sda2 rw\n"
                                  "34 22 8:2 /tools /usr/local/tools rw - ext4 /dev/sda2 rw\n"
                                  "35 30 0:50 / /mnt/y/cover rw - tmpfs none rw\n";
        WipeGuard::Context context;
        context.homes = {"/home/me"};
        WipeGuard::setMounts(context, MountInfo::parse(table));
        const auto why = WipeGuard::refusalFor(path.toStdString(), context);
        QCOMPARE(why ? int(*why) : -1, refusal);
    }

    void commandsQuoteEveryPath()
    {
        QCOMPARE(WipePlan::snapshotDeleteCommands({"/", "/Volumes/Bob's"}),
                 (QStringList{"tmutil deletelocalsnapshots '/'",
                              "tmutil deletelocalsnapshots '/Volumes/Bob'\\''s'"}));
        QCOMPARE(WipePlan::snapshotDeleteCommands({}), QStringList{});
        QCOMPARE(WipePlan::backupDeleteCommand({"/a b", "/$(x)"}),
                 QStringLiteral("tmutil delete -p '/a b'; tmutil delete -p '/$(x)'"));
    }

    void probeReadings()
    {
        QVERIFY(WipePlan::fileVaultIsOn("FileVault is On.\n"));
        QVERIFY(!WipePlan::fileVaultIsOn("FileVault is Off.\n"));
        QVERIFY(!WipePlan::fileVaultIsOn(""));
        QCOMPARE(
            WipePlan::localSnapshots("Snapshots for disk /:\ncom.apple.TimeMachine.2026-01-01\n\n"
                                     "com.apple.os.update-1\n"),
            (QStringList{"com.apple.TimeMachine.2026-01-01", "com.apple.os.update-1"}));
        QCOMPARE(WipePlan::localSnapshots("Snapshots for disk /:\n"), QStringList{});
        QCOMPARE(WipePlan::timeMachineDestinations(
                     "====\nName : One\nKind : Local\n  Name : x\nName : Two\n"),
                 2);
        QCOMPARE(WipePlan::tail(QString(500, u'x') + "END", 3), QStringLiteral("END"));
    }

    void verdicts()
    {
        QVERIFY(WipePlan::verdict({}, true).good);
        QVERIFY(WipePlan::verdict({}, true).text.startsWith("Done. Nothing Korvane can reach"));
        const auto gaps = WipePlan::verdict({"iCloud keeps deleted files for 30 days"}, true);
        QVERIFY(!gaps.good);
        QCOMPARE(
            gaps.text,
            QStringLiteral("Removed, but with some gaps: iCloud keeps deleted files for 30 days."));
        QVERIFY(!WipePlan::verdict({}, false).good);
        QVERIFY(WipePlan::verdict({}, false).text.startsWith("Removed, but at least one item"));
        // Nothing removed is never told as "Removed".
        QCOMPARE(WipePlan::verdict({"1 item was already gone"}, true, false).text,
                 QStringLiteral("Nothing was wiped: 1 item was already gone."));
    }

    // Stop pressed while the administrator helper works: what it never reached is named as
    // not reached because of the stop, not as needing rights the user has just given.
    void aStoppedHelperLeavesWhatItNeverReachedAsStopped()
    {
        using namespace SecureEraser;
        TargetResult first;
        const Note unread{"/t/a.txt", Outcome::NeedsAdmin, Why::Unreadable, EACCES, false};
        const Note unremoved{"/t/b.txt", Outcome::OverwrittenKept, Why::RemoveNeedsAdmin, 0, false};
        first.notes = {unread, unremoved};
        first.keptFiles = {KeptFile{{1, 1}, unread, true}, KeptFile{{1, 2}, unremoved, true}};
        first.tally.needsAdmin = 1;
        first.tally.overwrittenKept = 1;
        first.tally.overwrittenNeedsAdmin = 1;
        TargetResult admin;
        admin.state = TargetState::Stopped;
        const TargetResult merged = mergedWithAdmin(first, admin);
        QCOMPARE(merged.tally.needsAdmin, quint64(0));
        QCOMPARE(merged.tally.notReached, quint64(1));
        QCOMPARE(merged.tally.overwrittenKept, quint64(1));
        const WipePlan::StepText step =
            WipePlan::deleteStep({WipePlan::RunTarget{QStringLiteral("t"), merged}}, QString());
        QVERIFY2(step.detail.contains("a.txt (not reached: the wipe was stopped first)") &&
                     step.detail.contains(
                         "b.txt (overwritten; not removed: the wipe was stopped first)") &&
                     !step.detail.contains("administrator"),
                 qPrintable(step.detail));
    }

    void eraseCommands_data()
    {
        QTest::addColumn<VolumeInfo>("volume");
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("command");
        QTest::newRow("mac, encrypted spinning: volume erase")
            << volume("Bob's Disk", true, false) << int(DriveErasePlan::Platform::MacOS)
            << "diskutil unmount force /dev/dm-3 && diskutil eraseVolume APFS 'Bobs Disk' "
               "/dev/dm-3";
        QTest::newRow("mac, plain spinning: whole disk")
            << volume("Old", false, false) << int(DriveErasePlan::Platform::MacOS)
            << "diskutil unmountDisk force /dev/sdb && diskutil secureErase 1 /dev/sdb && diskutil "
               "eraseDisk APFS 'Old' /dev/sdb";
        QTest::newRow("linux, encrypted: the key goes")
            << volume("Vault", true, true) << int(DriveErasePlan::Platform::Linux)
            << "/usr/bin/umount -- '/media/me/Vault' && /usr/sbin/cryptsetup close luks-1a2b && "
               "/usr/sbin/cryptsetup luksErase -q /dev/sdb1 && /usr/sbin/wipefs -a /dev/sdb1 && "
               "/usr/sbin/mkfs.ext4 -q -F -L 'Vault' /dev/sdb1";
        QTest::newRow("linux, plain SSD, name with %1 and a quote")
            << volume("a%1'b", false, true) << int(DriveErasePlan::Platform::Linux)
            << "/usr/bin/umount -- '/media/me/a%1'\\''b' && /usr/sbin/wipefs -a /dev/sdb1 && "
               "/usr/sbin/mkfs.ext4 -q -F -L 'a%1b' /dev/sdb1";
        QTest::newRow("linux, plain spinning: one overwrite pass")
            << volume("Old", false, false) << int(DriveErasePlan::Platform::Linux)
            << "/usr/bin/umount -- '/media/me/Old' && /usr/bin/shred -n 1 /dev/sdb && "
               "/usr/sbin/wipefs -a /dev/sdb && /usr/sbin/mkfs.ext4 -q -F -L 'Old' /dev/sdb";
    }
    void eraseCommands()
    {
        QFETCH(VolumeInfo, volume);
        QFETCH(int, platform);
        QFETCH(QString, command);
        QCOMPARE(
            DriveErasePlan::command(volume, DriveErasePlan::Platform(platform)).value_or("<none>"),
            command);
    }

    void eraseRefusesUnknownDevices_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("empty") << "";
        QTest::newRow("a path") << "../sda";
        QTest::newRow("shell text") << "sdb1; rm -rf /";
        QTest::newRow("a space") << "sd b";
        QTest::newRow("leading dash") << "-rf";
    }
    void eraseRefusesUnknownDevices()
    {
        QFETCH(QString, device);
        for (auto platform : {DriveErasePlan::Platform::MacOS, DriveErasePlan::Platform::Linux}) {
            VolumeInfo v = volume("X", false, true);
            v.device = device;
            v.wholeDisk = device;
            QVERIFY(!DriveErasePlan::command(v, platform));
            v = volume("X", true, true);
            v.backingDevice = device;
            v.device = device;
            if (platform == DriveErasePlan::Platform::Linux)
                QVERIFY(!DriveErasePlan::command(v, platform));
        }
        VolumeInfo root = volume("X", false, true);
        root.mountPoint = "/";
        QVERIFY(!DriveErasePlan::command(root, DriveErasePlan::Platform::Linux));
    }

    void eraseTexts()
    {
        QVERIFY(DriveErasePlan::methodText(volume("a", true, false)).startsWith("Crypto erase"));
        QVERIFY(
            DriveErasePlan::methodText(volume("a", false, true)).startsWith("Plain erase only"));
        QVERIFY(
            DriveErasePlan::methodText(volume("a", false, false)).startsWith("An overwrite pass"));
#ifndef Q_OS_MACOS
        // The file system this system's erase makes, not the Mac's.
        QVERIFY(DriveErasePlan::methodText(volume("a", false, false)).contains("fresh ext4"));
#endif
        QCOMPARE(DriveErasePlan::newVolumeName("Bob's Disk", DriveErasePlan::Platform::MacOS),
                 QStringLiteral("Bobs Disk"));
        QCOMPARE(DriveErasePlan::newVolumeName(QStringLiteral("Ünïcödé-Volume-Name"),
                                               DriveErasePlan::Platform::Linux)
                         .toUtf8()
                         .size() <= 16,
                 true);
    }

    // Only drives a user plugs in, and disk images the user attached, are offered: never a
    // system image such as a snap's.
    void offeredDrives_data()
    {
        QTest::addColumn<VolumeInfo>("drive");
        QTest::addColumn<bool>("offered");
        const auto at = [](VolumeInfo v, const char *mount) {
            v.mountPoint = QString::fromUtf8(mount);
            return v;
        };
        const auto image = [](const char *mount, const char *fs, bool readOnly, bool users) {
            VolumeInfo v;
            v.name = QStringLiteral("Image");
            v.mountPoint = QString::fromUtf8(mount);
            v.fsType = QString::fromUtf8(fs);
            v.isDiskImage = true;
            v.isInternal = false;
            v.device = v.wholeDisk = QStringLiteral("loop7");
            v.readOnly = readOnly;
            v.backingFile = users ? QStringLiteral("/home/me/disk.img")
                                  : QStringLiteral("/var/lib/snapd/snaps/core_1.snap");
            v.backingFileIsUsers = users;
            return v;
        };
        VolumeInfo internal = volume("Data", false, true);
        internal.isInternal = true;
        QTest::newRow("usb stick") << volume("STICK", false, true) << true;
        QTest::newRow("usb stick under /mnt") << at(volume("S", false, true), "/mnt/usb") << true;
        QTest::newRow("internal disk") << internal << false;
        QTest::newRow("the root") << at(volume("S", false, true), "/") << false;
        QTest::newRow("the app's drive") << at(volume("S", false, true), "/media/me/App") << false;
        QTest::newRow("external but mounted for the system")
            << at(volume("S", false, true), "/boot/efi") << false;
        QTest::newRow("a snap's image") << image("/snap/core/1", "squashfs", true, false) << false;
        QTest::newRow("a system image in the user's folder")
            << image("/media/me/Image", "ext4", false, false) << false;
        QTest::newRow("a read-only image") << image("/media/me/Image", "ext4", true, true) << false;
        QTest::newRow("a squashfs image")
            << image("/media/me/Image", "squashfs", false, true) << false;
        QTest::newRow("the user's image outside the user's folder")
            << image("/mnt/img", "ext4", false, true) << false;
        QTest::newRow("the user's attached image")
            << image("/run/media/me/Image", "ext4", false, true) << true;
    }
    void offeredDrives()
    {
        QFETCH(VolumeInfo, drive);
        QFETCH(bool, offered);
        QCOMPARE(DriveErasePlan::isOfferable(drive, "/media/me/App/korvane", "me",
                                             DriveErasePlan::Platform::Linux),
                 offered);
    }

    // The erase command run with stand-ins for the tools: nothing is erased unless the step
    // before it succeeded, the unmount above all.
    void eraseStopsAtAFailedStep_data()
    {
        QTest::addColumn<VolumeInfo>("drive");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QStringList>("ran");
        QTest::newRow("unmount fails: nothing is erased")
            << volume("Old", false, false) << "umount" << QStringList{"umount"};
        QTest::newRow("unmount fails on an SSD")
            << volume("S", false, true) << "umount" << QStringList{"umount"};
        QTest::newRow("unmount fails on an encrypted drive")
            << volume("Vault", true, true) << "umount" << QStringList{"umount"};
        QTest::newRow("the key can't be closed: it is not erased")
            << volume("Vault", true, true) << "cryptsetup"
            << QStringList{"umount", "cryptsetup close"};
        QTest::newRow("the overwrite fails: no new file system")
            << volume("Old", false, false) << "shred" << QStringList{"umount", "shred"};
        QTest::newRow("all steps run in order")
            << volume("Old", false, false) << QString()
            << QStringList{"umount", "shred", "wipefs", "mkfs.ext4"};
    }
    void eraseStopsAtAFailedStep()
    {
        QFETCH(VolumeInfo, drive);
        QFETCH(QString, failing);
        QFETCH(QStringList, ran);
        QTemporaryDir bin;
        const QString log = bin.filePath("log");
        QString command =
            DriveErasePlan::command(drive, DriveErasePlan::Platform::Linux).value_or(QString());
        QVERIFY(!command.isEmpty());
        for (const char *tool : {"/usr/bin/umount", "/usr/sbin/cryptsetup", "/usr/bin/shred",
                                 "/usr/sbin/wipefs", "/usr/sbin/mkfs.ext4"}) {
            const QString name = QFileInfo(QString::fromLatin1(tool)).fileName();
            const QString stand = bin.filePath(name);
            QFile script(stand);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // Records its name (and the sub-command of cryptsetup), then fails if told to.
            script.write("#!/bin/sh\nsub=''\n[ \"$1\" = close ] && sub=' close'\n"
                         "[ \"$1\" = luksErase ] && sub=' luksErase'\n"
                         "echo \"" +
                         name.toUtf8() + "$sub\" >> '" + log.toUtf8() + "'\n" +
                         (name == failing ? "exit 1\n" : "exit 0\n"));
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            command.replace(QString::fromLatin1(tool), stand);
        }
        QProcess shell;
        shell.start("/bin/sh", {"-c", command});
        QVERIFY(shell.waitForFinished(kTryLimitMs));
        QCOMPARE(shell.exitCode() == 0, failing.isEmpty());
        QFile written(log);
        QStringList lines;
        if (written.open(QIODevice::ReadOnly))
            lines = QString::fromUtf8(written.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, ran);
    }

    void eraseListAndRefusals()
    {
        VolumeInfo internal = volume("Mac", false, true);
        internal.isInternal = true;
        VolumeInfo root = volume("Root", false, true);
        root.mountPoint = "/";
        VolumeInfo app = volume("App", false, true);
        app.mountPoint = "/media/me/App";
        const VolumeInfo stick = volume("STICK", false, true);
        QCOMPARE(
            DriveEraseModel::eraseable({internal, root, app, stick}, "/media/me/App/korvane", "me"),
            QList<VolumeInfo>{stick});
        VolumeInfo sibling = stick;
        sibling.name = "Other";
        sibling.mountPoint = "/media/me/Other";
        QCOMPARE(DriveEraseModel::othersOnDisk(stick, {stick, sibling}), QStringList{"Other"});

        AdminRecorder admin;
        DriveEraseModel model;
        for (const QString &typed : {QStringLiteral("stick"), QStringLiteral("STICK ")}) {
            model.setConfirmName(typed);
            model.erase(stick);
            QCOMPARE(model.status(), QStringLiteral("Type the volume name exactly to confirm."));
            QCOMPARE(model.confirmName(), typed);
            QVERIFY(!model.isBusy());
        }
        // Right name, but the drive is not mounted now: nothing runs, the name stays typed.
        model.setConfirmName("STICK");
        QSignalSpy finished(&model, &DriveEraseModel::finished);
        const BusyRecord busy(model);
        model.erase(stick);
        // The drive is read again on a worker, which may be done before erase() returns.
        if (model.isBusy())
            model.erase(stick); // while busy: refused, nothing more runs
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kTryLimitMs);
        QCOMPARE(busy.values(), (QList<bool>{true, false}));
        QVERIFY(model.status().contains("no longer the drive that was listed"));
        QVERIFY(admin.commands.isEmpty());
        QVERIFY(!model.isBusy());
    }

    void wipeRunOverTempFiles()
    {
        TempHome home;
        AdminRecorder admin;
        const QString file = home.write("secret/plan.txt", "the plan");
        const QString folder = home.mkdir("secret/photos");
        home.write("secret/photos/a.jpg", "jpeg");
        // A cached thumbnail of the file, where the freedesktop cache keeps it.
        const QString cache =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/thumbnails";
        const QString thumb = WipePlan::thumbnailFiles(file, cache).first();
        QDir().mkpath(QFileInfo(thumb).path());
        QFile t(thumb);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("png");
        t.close();

        SecureWipeModel model;
        model.wipe(); // nothing listed: nothing happens
        QVERIFY(!model.isBusy());
        QVERIFY(model.steps().isEmpty());

        // What must never be wiped is refused.
        QSignalSpy refused(&model, &SecureWipeModel::refusalChanged);
        model.add({QUrl::fromLocalFile("/"), QUrl::fromLocalFile(home.path())});
        QVERIFY(!refused.isEmpty() || refused.wait(kTryLimitMs));
        QVERIFY(model.refusal().contains("can't be wiped"));
        QVERIFY(model.refusal().contains("1 more item was refused too"));
        QVERIFY(model.targets().isEmpty());

        QSignalSpy changed(&model, &SecureWipeModel::targetsChanged);
        model.add({QUrl::fromLocalFile(file), QUrl::fromLocalFile(folder)});
        QVERIFY(!changed.isEmpty() || changed.wait(kTryLimitMs));
        QCOMPARE(model.targetCount(), 2);
        QVERIFY(model.targets().at(1).isDirectory);
        QVERIFY(model.totalBytes() > 0);
        model.add({QUrl::fromLocalFile(file)}); // already listed
        QCoreApplication::processEvents();
        QCOMPARE(model.targetCount(), 2);

        QGuiApplication::clipboard()->setText("copied secret");
        QSignalSpy finished(&model, &SecureWipeModel::wipeFinished);
        model.wipe();
        QVERIFY(model.isBusy());
        // While it runs the list is fixed.
        const QString late = home.write("late.txt", "x");
        model.add({QUrl::fromLocalFile(late)});
        model.remove(QUrl::fromLocalFile(file));
        model.clear();
        QCOMPARE(model.targetCount(), 2);
        QVERIFY(finished.wait(60000));

        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(thumb));
        QVERIFY(QFileInfo::exists(late));
        QCOMPARE(model.targetCount(), 0);
        QVERIFY(!model.isBusy());
        QStringList states;
        for (const WipeStep &step : model.steps())
            states.append(step.id + u'=' + step.stateName());
        QCOMPARE(states, (QStringList{"overwrite=done", "delete=done", "snapshots=skipped",
                                      "backups=skipped", "icloud=skipped", "quicklook=done",
                                      "spotlight=skipped", "clipboard=done"}));
        // Counted in files: two overwritten and removed, and the folder that held one.
        QCOMPARE(model.steps().at(0).detail,
                 QStringLiteral("Overwrote 2 files three times before deleting"));
        QCOMPARE(model.steps().at(1).detail, QStringLiteral("Removed 2 files and 1 folder"));
        // Here snapshots and backups can't be checked: never an all-clear.
        QVERIFY(!model.verdictGood());
        QCOMPARE(model.verdict().value_or(QString()),
                 QStringLiteral("Removed, but with some gaps: local snapshots could not be "
                                "checked; backups could not be checked."));
        QVERIFY(QGuiApplication::clipboard()->text().isEmpty());
        QVERIFY(admin.commands.isEmpty());
    }
};

QTEST_MAIN(TestWipeModels)
#include "tst_WipeModels.moc"
