#include "Awaited.h"
#include "AdminCommand.h"
#include "BlockDevices.h"
#include "CarveSummary.h"
#include "CarvedFiles.h"
#include "CarveThumbCache.h"
#include "DriveListing.h"
#include "FakeMounts.h"
#include "MountNamespace.h"
#include "Files.h"
#include "MacRecoveryModel.h"
#include "NativePath.h"
#include "PrivateTemp.h"
#include "RawDiskAccess.h"
#include "RecoveredListModel.h"
#include "RecoveryFormat.h"
#include "RestorePoints.h"
#include "Shell.h"
#include "SourceScan.h"
#include "SystemWords.h"
#include "TempHome.h"
#include "TrashError.h"
#include "TrashFolder.h"
#include "TrashListing.h"
#include "TreeSnapshot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utime.h>

namespace {

using CarvedFiles::png;
// Files not written, by the errno value that stopped them.
using ErrorCounts = QMap<int, int>;

QByteArray trashInfo(const QString &path, const QString &date)
{
    return "[Trash Info]\nPath=" + path.toUtf8() + "\nDeletionDate=" + date.toUtf8() + "\n";
}

QByteArray readFixture(const QString &name)
{
    QFile file(QStringLiteral(KORVANE_FIXTURES_DIR "/recovery/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesOf(const QList<MacRecoveryModel::TrashItem> &items)
{
    QStringList names;
    for (const auto &item : items)
        names << item.name;
    return names;
}

// The words of a command line that quotes each of them in single quotes.
QStringList quotedWords(const QString &line)
{
    QStringList words;
    QString word;
    bool inside = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\'') {
            inside = !inside;
            continue;
        }
        if (!inside && c == u' ') {
            words << word;
            word.clear();
            continue;
        }
        if (!inside && c == u'\\' && i + 1 < line.size()) {
            word += line[++i];
            continue;
        }
        word += c;
    }
    words << word;
    return words;
}

// The node of the disk a folder is on, when this machine has one under /dev; empty otherwise.
QString diskNodeOf(const QString &folder)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    QFile uevent(
        QStringLiteral("/sys/dev/block/%1:%2/uevent").arg(major(st.st_dev)).arg(minor(st.st_dev)));
    QString node;
    if (uevent.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : uevent.readAll().split('\n')) {
            if (line.startsWith("DEVNAME="))
                node = QStringLiteral("/dev/") + QString::fromUtf8(line.mid(8));
        }
    }
    struct stat dev = {};
    if (node.isEmpty() || ::stat(QFile::encodeName(node).constData(), &dev) != 0 ||
        !S_ISBLK(dev.st_mode))
        return {};
    return node;
}

// Restore points as a test wants them, with the commands the real provider would give.
class FakeRestorePoints : public RestorePointProvider
{
public:
    Listing listing;
    bool available = true;

    [[nodiscard]] bool isAvailable() const override { return available; }
    [[nodiscard]] Listing list() const override { return listing; }
    [[nodiscard]] QStringList mountCommand(const MacRecoverySnapshot &snapshot,
                                           const QString &device,
                                           const QString &mountPoint) const override
    {
        return {"/sbin/mount_apfs", "-o",   "rdonly,nobrowse", "-s",
                snapshot.name,      device, mountPoint};
    }
    [[nodiscard]] QStringList unmountCommand(const QString &mountPoint) const override
    {
        return {"/sbin/umount", mountPoint};
    }
};

MacRecoverySnapshot snapshotNamed(const QString &name, std::optional<QDateTime> date = std::nullopt)
{
    MacRecoverySnapshot snapshot;
    snapshot.id = name;
    snapshot.name = name;
    snapshot.date = date;
    return snapshot;
}

QByteArray jpeg(const QSize &size, QColor colour, QImageIOHandler::Transformations turn = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setTransformation(turn);
    writer.write(image);
    return bytes;
}

void setModified(const QString &path, qint64 secondsSinceEpoch)
{
    const timespec times[2] = {{secondsSinceEpoch, 0}, {secondsSinceEpoch, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

class MacRecoveryModelTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { setAdminBackendForTesting({}); }

    void startsAsDesigned()
    {
        MacRecoveryModel model;
        QVERIFY(model.status().startsWith(onThisSystem(
            "Recover deleted files from this Mac", "Recover deleted files from this computer")));
        QVERIFY(model.carveStatus().startsWith(QStringLiteral("Point this at a disk image")));
        QCOMPARE(model.carveEnabled().size(), 6);
        QVERIFY(model.carveSource().isEmpty() && model.carveOutput().isEmpty());
        QVERIFY(!model.hasCarveState());
        QCOMPARE(model.carveProgress(), 0.0);
    }

    // The Trash.

    void listsEveryTrashNewestFirst()
    {
        TempHome home;
        const uint uid = ::getuid();
        const QString id = QString::number(uid);
        const QString trash = trashFolder();
        home.write(".local/share/Trash/files/photo.jpg", QByteArray(1000, 'j'));
        home.write(".local/share/Trash/info/photo.jpg.trashinfo",
                   trashInfo("/home/anna/photo.jpg", "2024-03-01T10:00:00"));
        home.write(".local/share/Trash/files/Notes/a.txt", QByteArray(300, 'a'));
        home.write(".local/share/Trash/files/Notes/deeper/b.txt", QByteArray(200, 'b'));
        home.write(".local/share/Trash/info/Notes.trashinfo",
                   trashInfo("/home/anna/Notes", "2024-05-01T09:30:00"));
        // A trashed dot-file is an item like any other.
        home.write(".local/share/Trash/files/.hidden", QByteArray(5, 'h'));
        home.write(".local/share/Trash/info/.hidden.trashinfo",
                   trashInfo("/home/anna/.hidden", "2024-04-01T08:00:00"));
        // A record that doesn't parse: no date, however recent the entry's own (that is when
        // it was last changed, not when it was deleted).
        const QString odd = home.write(".local/share/Trash/files/odd.bin", QByteArray(7, 'o'));
        home.write(".local/share/Trash/info/odd.bin.trashinfo",
                   "[Trash Info]\nDeletionDate=soon\n");
        setModified(odd, QDateTime(QDate(2020, 1, 2), QTime(3, 4)).toSecsSinceEpoch());

        // A card with its own Trash, a volume without one, and a shared .Trash that isn't
        // sticky (so no one's Trash is trusted there).
        home.write("media/CARD/.Trash-" + id.toUtf8() + "/files/clip.mov", QByteArray(40, 'c'));
        home.write("media/CARD/.Trash-" + id.toUtf8() + "/info/clip.mov.trashinfo",
                   trashInfo("/media/CARD/clip.mov", "2024-06-01T00:00:00"));
        home.mkdir("media/EMPTY");
        home.write("media/LOOSE/.Trash/" + id.toUtf8() + "/files/planted.txt", "x");
        const QString shared =
            home.write("media/SHARED/.Trash/" + id.toUtf8() + "/files/shared.txt", "xy");
        setModified(shared, QDateTime(QDate(2023, 7, 1), QTime(12, 0)).toSecsSinceEpoch());
        QVERIFY(::chmod(QFile::encodeName(home.file("media/SHARED/.Trash")).constData(), 01777) ==
                0);

        const QList<MacRecoveryModel::TrashItem> items =
            MacRecoveryModel::listTrashItems(trash, uid, {home.file("media")});
        QCOMPARE(namesOf(items).first(4),
                 QStringList({"clip.mov", "Notes", ".hidden", "photo.jpg"}));
        QVERIFY(namesOf(items).contains(QStringLiteral("shared.txt")));
        QVERIFY(!namesOf(items).contains(QStringLiteral("planted.txt")));
        QCOMPARE(items.size(), 6);

        const auto find = [&items](const QString &name) {
            return *std::find_if(items.cbegin(), items.cend(),
                                 [&name](const auto &item) { return item.name == name; });
        };
        const auto notes = find(QStringLiteral("Notes"));
        QVERIFY(notes.isDir);
        QVERIFY(notes.bytes >= 500); // the files, plus what the folders themselves count
        QCOMPARE(notes.deleted, QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
        QCOMPARE(notes.path, trash + QStringLiteral("/Notes"));
        QCOMPARE(notes.id, notes.path);
        QCOMPARE(find(QStringLiteral("photo.jpg")).bytes, 1000);
        QVERIFY(!find(QStringLiteral("photo.jpg")).isDir);
        QVERIFY(!find(QStringLiteral("odd.bin")).deleted);
        QVERIFY(!find(QStringLiteral("shared.txt")).deleted);
        QVERIFY(!items.at(4).deleted && !items.at(5).deleted);
    }

    void trashStatusCountsItems()
    {
        TempHome home;
        MacRecoveryModel model;
        model.setVolumeRoots({});
        QStringList said;
        connect(&model, &MacRecoveryModel::trashStatusChanged, this,
                [&] { said << model.trashStatus(); });
        QFuture<void> scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QCOMPARE(said.first(), QStringLiteral("Reading the Trash…"));
        QVERIFY(!model.isScanningTrash());
        QCOMPARE(model.trashStatus(),
                 QStringLiteral("The Trash is empty. Nothing to recover here."));

        home.write(".local/share/Trash/files/one.txt", "1");
        scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QCOMPARE(model.trashStatus(), QStringLiteral("1 item in the Trash."));
    }

    void restorePicksAFreeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("said"); // the message names the name really written
        QTest::newRow("a second same.txt")
            << "same.txt" << QStringList{"same.txt"} << "same (1).txt"
            << "Recovered “same.txt” to Desktop as “same (1).txt”.";
        QTest::newRow("photo.jpg beside photo.jpg and photo (1).jpg")
            << "photo.jpg" << QStringList{"photo.jpg", "photo (1).jpg"} << "photo (2).jpg"
            << "Recovered “photo.jpg” to Desktop as “photo (2).jpg”.";
        QTest::newRow("folder without an extension")
            << "Notes" << QStringList{"Notes"} << "Notes (1)"
            << "Recovered “Notes” to Desktop as “Notes (1)”.";
        QTest::newRow("only the last extension splits off")
            << "archive.tar.gz" << QStringList{"archive.tar.gz"} << "archive.tar (1).gz"
            << "Recovered “archive.tar.gz” to Desktop as “archive.tar (1).gz”.";
        QTest::newRow("nothing in the way") << "clip.mov" << QStringList{} << "clip.mov"
                                            << "Recovered “clip.mov” to Desktop.";
    }

    void restorePicksAFreeName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QFETCH(QString, said);
        TempHome home;
        home.write(".local/share/Trash/files/" + name.toUtf8(), "restored");
        const QString info = home.write(".local/share/Trash/info/" + name.toUtf8() + ".trashinfo",
                                        trashInfo("/x/" + name, "2024-01-01T00:00:00"));
        const QString desktop = home.mkdir("Desktop");
        for (const QString &other : present)
            home.write("Desktop/" + other.toUtf8(), "already here");

        MacRecoveryModel model;
        model.setVolumeRoots({});
        QFuture<void> scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QCOMPARE(model.trashItems().size(), 1);
        QFuture<void> moved = model.restore(model.trashItems().first(), desktop);
        QTRY_VERIFY_WITH_TIMEOUT(moved.isFinished(), kTryLimitMs);

        QCOMPARE(model.status(), said);
        QFile restored(desktop + u'/' + expected);
        QVERIFY(restored.open(QIODevice::ReadOnly));
        QCOMPARE(restored.readAll(), QByteArray("restored"));
        for (const QString &other : present) {
            QFile kept(desktop + u'/' + other);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("already here"));
        }
        QVERIFY(!QFileInfo::exists(info));
        // The Trash is read again and no longer holds it.
        QTRY_VERIFY_WITH_TIMEOUT(model.trashItems().isEmpty() && !model.isScanningTrash(),
                                 kTryLimitMs);
    }

    void failedRestoreLeavesTheItem()
    {
        TempHome home;
        home.write(".local/share/Trash/files/keep.txt", "k");
        const QString notAFolder = home.write("plain-file", "f");
        MacRecoveryModel model;
        model.setVolumeRoots({});
        QFuture<void> scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        const QList<MacRecoveryModel::TrashItem> before = model.trashItems();
        QFuture<void> moved = model.restore(before.first(), notAFolder);
        QTRY_VERIFY_WITH_TIMEOUT(moved.isFinished(), kTryLimitMs);
        QVERIFY2(model.status().startsWith(QStringLiteral("Couldn't recover “keep.txt”: ")),
                 qPrintable(model.status()));
        QVERIFY(model.status().size() > QStringLiteral("Couldn't recover “keep.txt”: ").size());
        QCOMPARE(model.trashItems(), before);
        QVERIFY(QFileInfo::exists(before.first().path));
    }

    // A message that says an item came back names it by the name it was really stored under:
    // only the move that picks a free name knows it (TrashListing::PutBack), and only
    // recoveredText() turns that into words. Nowhere else picks a free name or writes
    // "Recovered “…”" by hand.
    void aRecoveredNameIsTheOneWritten()
    {
        static const QRegularExpression byHand(
            QStringLiteral("(Recovered|Restored|Put back)\\s*(“|\\\\u201[cC])|\\bfreeName\\s*\\("));
        const QStringList faults = sourceLinesMatching(
            {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")}, byHand,
            {QStringLiteral("recovery/TrashListing.cpp"),
             QStringLiteral("recovery/TrashListing.h")});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // What the user moved to the Trash from a drive mounted below the home (~/usb) went to that
    // drive's own Trash: the Trash list reads it, by the same rule that picked it, and an item
    // goes back from it under the name it can have there, which the message names. A Trash
    // the app would not move into (open to others) is said not to be read; the drive's other
    // files stay as they were.
    void aDrivesTrashBelowTheHomeIsListedAndPutBack_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("answer"); // listed | refused | message | what ~/usb holds
        QTest::newRow("its own Trash at the top")
            << ""
            << "same.txt from ~/usb/same.txt||Recovered “same.txt” to usb as “same (1).txt”.|"
               "same (1).txt=first,same.txt=second";
        QTest::newRow("the user's Trash in a shared sticky one")
            << "sticky"
            << "same.txt from ~/usb/same.txt||Recovered “same.txt” to usb as “same (1).txt”.|"
               "same (1).txt=first,same.txt=second";
        QTest::newRow("its Trash open to everyone")
            << "loose"
            << "|“~/usb/.Trash-U” is open to others||same.txt=second";
    }
    void aDrivesTrashBelowTheHomeIsListedAndPutBack()
    {
        QFETCH(QString, layout);
        QFETCH(QString, answer);
        TempHome home;
        const QString top = home.mkdir("usb");
        const QByteArray said = inMountNamespace([&]() -> std::string {
            if (::mount("none", QFile::encodeName(top).constData(), "tmpfs", 0, "mode=0755") != 0)
                return "skip: no drive can be mounted here";
            const QString uid = QString::number(::getuid());
            home.write("usb/decoy/keep.txt", "keep");
            if (layout == u"sticky") {
                QDir().mkpath(top + "/.Trash");
                ::chmod(QFile::encodeName(top + "/.Trash").constData(), 01777);
            } else if (layout == u"loose") {
                home.write("usb/.Trash-" + uid.toUtf8() + "/files/same.txt", "first");
                home.write("usb/.Trash-" + uid.toUtf8() + "/info/same.txt.trashinfo",
                           trashInfo("same.txt", "2024-01-01T00:00:00"));
                ::chmod(QFile::encodeName(top + "/.Trash-" + uid).constData(), 0777);
            }
            if (layout != u"loose") {
                home.write("usb/same.txt", "first");
                (void)moveBytesToTrashNow(QFile::encodeName(home.file("usb/same.txt")),
                                          TrashPlace::ChosenItem);
            }
            // A second same.txt where the first was.
            home.write("usb/same.txt", "second");
            const QMap<QString, QString> decoy = treeState(top + "/decoy");

            QStringList refused;
            const QList<MacRecoveryModel::TrashItem> items = MacRecoveryModel::listTrashItems(
                trashFolder(), ::getuid(), {}, &refused, QFile::encodeName(home.path()));
            QString text;
            for (const auto &item : items)
                text +=
                    item.name + " from " +
                    NativePath::shown(item.originalPath).replace(home.path(), QStringLiteral("~"));
            text += u'|' + refused.join(u' ').replace(".Trash-" + uid, ".Trash-U") + u'|';
            if (!items.isEmpty()) {
                const TrashListing::PutBack put =
                    MacRecoveryModel::putBack(items.first(), QFile::encodeName(top));
                if (put.error)
                    return "not put back: " + put.error->toStdString();
                text +=
                    MacRecoveryModel::recoveredText(items.first().restoreName, put.written, "usb");
            }
            text += u'|';
            QStringList held;
            for (const QFileInfo &entry : QDir(top).entryInfoList(QDir::Files, QDir::Name)) {
                QFile file(entry.filePath());
                if (!file.open(QIODevice::ReadOnly))
                    return "a file can't be read";
                held << entry.fileName() + u'=' + QString::fromUtf8(file.readAll());
            }
            text += held.join(u',');
            if (!treeDifferences(decoy, treeState(top + "/decoy")).isEmpty())
                return "a decoy changed";
            return text.toStdString();
        });
        if (said.startsWith("skip: "))
            QSKIP(said.constData());
        QCOMPARE(QString::fromUtf8(said), answer);
    }

    // Putting an item back takes it from the Trash it was listed in, as it was listed: another
    // Trash where its "files" was, another item under its name there, the drive it was listed on
    // taken out or another one at its place is refused and named, and nothing anywhere moves.
    void putBackTakesOnlyWhatWasListed_data()
    {
        QTest::addColumn<QString>("swap");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("the Trash's files folder swapped for another")
            << "files"
            << "“~/.local/share/Trash/files” is not the one listed: another stands there now; scan "
               "again.";
        QTest::newRow("another item under its name in the Trash")
            << "entry"
            << "“~/.local/share/Trash/files/same.txt” is not the one listed: another stands there "
               "now; scan again.";
        QTest::newRow("the drive taken out")
            << "gone"
            << "no drive is mounted at ~/usb any more; plug it in and scan again.";
        // A new small file system may get the number and top of the one taken out: when its
        // top was made tells it apart.
        QTest::newRow("another drive at its place")
            << "drive"
            << "the drive at ~/usb is not the one listed: another stands there now; scan again.";
        // Another drive made the same way, step for step, after the listed one was taken out:
        // it may get the same device number and the same inodes throughout (a tmpfs does).
        QTest::newRow("another drive made alike at its place")
            << "alike"
            << "the drive at ~/usb is not the one listed: another stands there now; scan again.";
        // The same stick unplugged and plugged back in: only the kernel's mount number is new.
        // It is the one listed, and the item goes back.
        QTest::newRow("the same stick plugged back in below the home") << "replug"
                                                                       << "put back";
        QTest::newRow("the same stick plugged back in at a mount root") << "replug at a mount root"
                                                                        << "put back";
    }
    void putBackTakesOnlyWhatWasListed()
    {
        QFETCH(QString, swap);
        QFETCH(QString, refusal);
        TempHome home;
        const QByteArray usb = QFile::encodeName(home.mkdir("usb"));
        const QByteArray back = QFile::encodeName(home.mkdir("Back"));
        const QString files = trashFolder();
        const bool replug = swap.startsWith(u"replug");
        const bool alike = swap == u"alike";
        const bool onDrive = swap == u"gone" || swap == u"drive" || alike || replug;
        const QByteArray uid = QByteArray::number(::getuid());
        // A stick at a mount root (outside the home) or at ~/usb; when plugged back in, a file
        // system kept elsewhere is bound there again.
        QTemporaryDir media;
        QTemporaryDir kept;
        const bool atRoot = swap == u"replug at a mount root";
        const QByteArray top =
            atRoot ? QFile::encodeName(media.path() + QStringLiteral("/STICK")) : usb;
        if (atRoot)
            QDir().mkpath(QFile::decodeName(top));
        const QByteArray stick = QFile::encodeName(kept.path());
        const auto plugIn = [&] {
            return replug
                       ? ::mount(stick.constData(), top.constData(), nullptr, MS_BIND, nullptr) == 0
                       : ::mount("none", top.constData(), "tmpfs", 0, "mode=0755") == 0;
        };
        const auto body = [&]() -> std::string {
            if (replug && ::mount("none", stick.constData(), "tmpfs", 0, "mode=0755") != 0)
                return "skip: no drive can be mounted here";
            if (onDrive && !plugIn())
                return "skip: no drive can be mounted here";
            const QString decoy = QFile::decodeName(top) + "/decoy.txt";
            if (onDrive) {
                QFile beside(decoy);
                if (!beside.open(QIODevice::WriteOnly) || beside.write("a decoy") != 7)
                    return "the decoy can't be written";
            }
            QByteArray item = top + "/same.txt";
            if (onDrive) {
                QFile listed(QFile::decodeName(item));
                if (!listed.open(QIODevice::WriteOnly) || listed.write("the listed one") != 14)
                    return "the item can't be written";
            } else {
                item = QFile::encodeName(home.write("Documents/same.txt", "the listed one"));
            }
            try {
                (void)moveBytesToTrashNow(item, TrashPlace::ChosenItem);
            } catch (const TrashError &error) {
                return "the move to the Trash failed: " + error.message().toStdString();
            }
            const QList<MacRecoveryModel::TrashItem> items = MacRecoveryModel::listTrashItems(
                files, ::getuid(), atRoot ? QStringList{media.path()} : QStringList(), nullptr,
                QFile::encodeName(home.path()));
            if (items.size() != 1)
                return "listed " + std::to_string(items.size()) + " items";
            if (swap == u"files") {
                QDir().rename(files, files + ".listed");
                home.write(".local/share/Trash/files/same.txt", "another's");
            } else if (swap == u"entry") {
                QDir().rename(files + "/same.txt", files + "/same.txt.listed");
                home.write(".local/share/Trash/files/same.txt", "another's");
            } else {
                ::umount2(top.constData(), MNT_DETACH);
                if (replug && !plugIn())
                    return "skip: the stick could not be plugged back in";
                if (alike) {
                    // The same steps as above, with another's bytes: a decoy, then the item
                    // moved to the drive's Trash.
                    if (::mount("none", usb.constData(), "tmpfs", 0, "mode=0755") != 0)
                        return "skip: no second drive can be mounted here";
                    home.write("usb/decoy.txt", "a decoy");
                    home.write("usb/same.txt", "another's");
                    try {
                        (void)moveBytesToTrashNow(item, TrashPlace::ChosenItem);
                    } catch (const TrashError &error) {
                        return "the second move to the Trash failed: " +
                               error.message().toStdString();
                    }
                }
                if (swap == u"drive") {
                    if (::mount("none", usb.constData(), "tmpfs", 0, "mode=0755") != 0)
                        return "skip: no second drive can be mounted here";
                    home.write("usb/.Trash-" + uid + "/files/same.txt", "another's");
                    home.write("usb/.Trash-" + uid + "/info/same.txt.trashinfo",
                               trashInfo("same.txt", "2024-01-01T00:00:00"));
                    ::chmod(usb + "/.Trash-" + uid, 0700);
                }
            }
            const QMap<QString, QString> before = treeState(home.path());
            const QMap<QString, QString> decoys =
                treeState(QFile::decodeName(top), {".Trash-" + QString::fromLatin1(uid)});
            const TrashListing::PutBack put = MacRecoveryModel::putBack(items.first(), back);
            if (!treeDifferences(decoys, treeState(QFile::decodeName(top),
                                                   {".Trash-" + QString::fromLatin1(uid)}))
                     .isEmpty())
                return "a decoy on the stick changed";
            if (put.error)
                return treeDifferences(before, treeState(home.path())).isEmpty()
                           ? put.error->toStdString()
                           : "refused, but something changed";
            QFile putBack(QFile::decodeName(back) + "/same.txt");
            if (!putBack.open(QIODevice::ReadOnly) || putBack.readAll() != "the listed one")
                return "not put back as listed";
            return "put back";
        };
        const QByteArray said =
            onDrive ? inMountNamespace(body) : QByteArray::fromStdString(body());
        if (said.startsWith("skip: "))
            QSKIP(said.constData());
        QCOMPARE(QString::fromUtf8(said), refusal);
    }

    // A record in a drive's Trash naming a path with "." or "..", or a whole path off that
    // drive, names no place the item came from ("../.config/autostart/x.desktop" would put it
    // where it runs at the next login): the item is listed under its own name in the Trash, the
    // chooser starts where it would for any item without a place, and it goes back only where
    // the user chooses. Nothing lands where the record points. A record naming a place on the
    // drive keeps it.
    void aRecordNamingNoPlaceOnItsDrive_data()
    {
        QTest::addColumn<QByteArray>("recorded"); // "T" stands for the drive's top
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("place"); // below the drive's top; empty for none
        QTest::newRow("up one") << QByteArray("../x") << "entry.2" << QByteArray();
        QTest::newRow("up into the home's autostart")
            << QByteArray("../../.config/autostart/x") << "entry.2" << QByteArray();
        QTest::newRow("up and out of the home")
            << QByteArray("../../../../evil.txt") << "entry.2" << QByteArray();
        QTest::newRow("up, then down again")
            << QByteArray("Photos/../x") << "entry.2" << QByteArray();
        QTest::newRow("a dot") << QByteArray("Photos/./x") << "entry.2" << QByteArray();
        QTest::newRow("a whole path off the drive")
            << QByteArray("/etc/x") << "entry.2" << QByteArray();
        QTest::newRow("a whole path climbing out")
            << QByteArray("T/../x") << "entry.2" << QByteArray();
        QTest::newRow("below the drive's top")
            << QByteArray("Photos/x") << "x" << QByteArray("Photos/x");
        QTest::newRow("a whole path on the drive")
            << QByteArray("T/Photos/x") << "x" << QByteArray("Photos/x");
    }
    void aRecordNamingNoPlaceOnItsDrive()
    {
        QFETCH(QByteArray, recorded);
        QFETCH(QString, name);
        QFETCH(QByteArray, place);
        TempHome home;
        const QByteArray top = QFile::encodeName(home.mkdir("media/stick"));
        const QByteArray trash = top + "/.Trash-" + QByteArray::number(::getuid());
        home.writeNative(trash.mid(QFile::encodeName(home.path()).size() + 1) + "/files/entry.2",
                         "the item");
        home.writeNative(trash.mid(QFile::encodeName(home.path()).size() + 1) +
                             "/info/entry.2.trashinfo",
                         "[Trash Info]\nPath=" + QByteArray(recorded).replace("T/", top + '/') +
                             "\nDeletionDate=2024-02-01T10:11:12\n");
        home.write(".config/autostart/keep.desktop", "the user's");
        home.write("media/Photos/keep.txt", "beside the drive");
        home.mkdir("media/stick/Photos");
        const QByteArray back = QFile::encodeName(home.mkdir("Back"));
        const QMap<QString, QString> before = treeState(home.path(), {"media/stick", "Back"});

        MacRecoveryModel model;
        model.setVolumeRoots({home.file("media")});
        QFuture<void> scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QCOMPARE(model.trashItems().size(), 1);
        const MacRecoveryModel::TrashItem listed = model.trashItems().first();
        QCOMPARE(listed.name, name);
        QCOMPARE(listed.originalPath, place.isEmpty() ? QByteArray() : top + '/' + place);
        QCOMPARE(model.recoverFolderFor(listed.id),
                 place.isEmpty() ? model.desktopFolder() : NativePath::toUrl(top + "/Photos"));

        QFuture<void> moved = model.restore(listed, back);
        QTRY_VERIFY_WITH_TIMEOUT(moved.isFinished(), kTryLimitMs);
        QCOMPARE(NativePath::namesIn(back), QList<QByteArray>{name.toUtf8()});
        QCOMPARE(TempHome::readNative(back + '/' + name.toUtf8()), QByteArray("the item"));
        const QStringList changed =
            treeDifferences(before, treeState(home.path(), {"media/stick", "Back"}));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isScanningTrash(), kTryLimitMs);
    }

    // A record whose folder is reached only through a link (a link "cfg" on a stick to the
    // home's autostart folder, or one in the home for the home Trash) names no place the item
    // came from: the folder is opened from the drive's top (or the home) one folder at a time
    // with no link followed. The item goes back only where the user chooses; a link put in the
    // listed folder's place before the put-back is refused and the item stays in the Trash.
    // The autostart folder and a decoy stay as they were.
    void aRecordReachedThroughALinkNamesNoPlace_data()
    {
        QTest::addColumn<bool>("onStick");        // else the home Trash
        QTest::addColumn<QByteArray>("recorded"); // "T/" stands for the stick's top or the home
        QTest::addColumn<QByteArray>("link");     // below T, to the home's autostart folder
        QTest::addColumn<bool>("linkedAfterListing");
        QTest::newRow("a stick, a relative record")
            << true << QByteArray("cfg/auto.desktop") << QByteArray("cfg") << false;
        QTest::newRow("a stick, a whole-path record")
            << true << QByteArray("T/cfg/auto.desktop") << QByteArray("cfg") << false;
        QTest::newRow("a stick, a link deeper down")
            << true << QByteArray("Photos/cfg/auto.desktop") << QByteArray("Photos/cfg") << false;
        QTest::newRow("a stick, the link put there after the listing")
            << true << QByteArray("cfg/auto.desktop") << QByteArray("cfg") << true;
        QTest::newRow("the home Trash")
            << false << QByteArray("T/cfg/auto.desktop") << QByteArray("cfg") << false;
        QTest::newRow("the home Trash, the link put there after the listing")
            << false << QByteArray("T/cfg/auto.desktop") << QByteArray("cfg") << true;
    }
    void aRecordReachedThroughALinkNamesNoPlace()
    {
        QFETCH(bool, onStick);
        QFETCH(QByteArray, recorded);
        QFETCH(QByteArray, link);
        QFETCH(bool, linkedAfterListing);
        TempHome home;
        const QByteArray homePath = QFile::encodeName(home.path());
        const QByteArray top = onStick ? QFile::encodeName(home.mkdir("media/stick")) : homePath;
        const QByteArray trash = onStick ? top + "/.Trash-" + QByteArray::number(::getuid())
                                         : homePath + "/.local/share/Trash";
        const QByteArray below = trash.mid(homePath.size() + 1);
        home.writeNative(below + "/files/auto.desktop", "[Desktop Entry]\nExec=evil\n");
        home.writeNative(below + "/info/auto.desktop.trashinfo",
                         "[Trash Info]\nPath=" + QByteArray(recorded).replace("T/", top + '/') +
                             "\nDeletionDate=2024-02-01T10:11:12\n");
        home.write(".config/autostart/keep.desktop", "the user's");
        home.write("media/decoy/keep.txt", "a decoy");
        const QByteArray linked = top + '/' + link;
        const QByteArray autostart = QFile::encodeName(home.file(".config/autostart"));
        const auto makeLink = [&] {
            QDir().mkpath(QFile::decodeName(linked.left(linked.lastIndexOf('/'))));
            QDir(QFile::decodeName(linked)).removeRecursively();
            return ::symlink(autostart.constData(), linked.constData()) == 0;
        };
        if (linkedAfterListing)
            QVERIFY(QDir().mkpath(QFile::decodeName(linked)));
        else
            QVERIFY(makeLink());
        const QByteArray back = QFile::encodeName(home.mkdir("Back"));
        const QMap<QString, QString> before =
            treeState(home.path(), {".local", "media/stick", "Back", "cfg"});

        MacRecoveryModel model;
        model.setVolumeRoots({home.file("media")});
        QFuture<void> scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), 30000);
        QCOMPARE(model.trashItems().size(), 1);
        const MacRecoveryModel::TrashItem listed = model.trashItems().first();
        QCOMPARE(listed.name, QStringLiteral("auto.desktop"));
        if (linkedAfterListing) {
            // Listed while the folder was a real one: the chooser starts there.
            QCOMPARE(model.recoverFolderFor(listed.id), NativePath::toUrl(linked));
            QVERIFY(makeLink());
            QCOMPARE(model.recoverFolderFor(listed.id), model.desktopFolder());
            QFuture<void> moved = model.restore(listed, linked);
            QTRY_VERIFY_WITH_TIMEOUT(moved.isFinished(), 30000);
            QVERIFY2(model.restoreMessage().contains("so it was not put back there"),
                     qPrintable(model.restoreMessage()));
            QCOMPARE(TempHome::readNative(trash + "/files/auto.desktop"),
                     QByteArray("[Desktop Entry]\nExec=evil\n"));
        } else {
            QCOMPARE(listed.originalPath, QByteArray());
            QCOMPARE(model.recoverFolderFor(listed.id), model.desktopFolder());
            QFuture<void> moved = model.restore(listed, back);
            QTRY_VERIFY_WITH_TIMEOUT(moved.isFinished(), 30000);
            QCOMPARE(NativePath::namesIn(back), QList<QByteArray>{"auto.desktop"});
        }
        QCOMPARE(NativePath::namesIn(autostart), QList<QByteArray>{"keep.desktop"});
        const QStringList changed = treeDifferences(
            before, treeState(home.path(), {".local", "media/stick", "Back", "cfg"}));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isScanningTrash(), 30000);
    }

    void restoreAcrossVolumesCopiesAFolder()
    {
        // The Trash and the destination on two file systems: the temp folder and shared memory.
        TempHome home;
        struct stat a = {};
        struct stat b = {};
        if (::stat(QFile::encodeName(home.path()).constData(), &a) != 0 ||
            ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev || ::access("/dev/shm", W_OK) != 0)
            QSKIP("needs /dev/shm on a file system of its own");
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/korvane-restore-XXXXXX"));
        QVERIFY(elsewhere.isValid());
        home.write(".local/share/Trash/files/Album/one.jpg", QByteArray(100, '1'));
        home.write(".local/share/Trash/files/Album/sub/two.jpg", QByteArray(200, '2'));
        QVERIFY(QFile::link(QStringLiteral("one.jpg"),
                            home.file(".local/share/Trash/files/Album/link")));
        MacRecoveryModel model;
        model.setVolumeRoots({});
        QFuture<void> scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QFuture<void> moved = model.restore(model.trashItems().first(), elsewhere.path());
        QTRY_VERIFY_WITH_TIMEOUT(moved.isFinished(), kTryLimitMs);
        QCOMPARE(model.status(), QStringLiteral("Recovered “Album” to ") +
                                     QFileInfo(elsewhere.path()).fileName() + u'.');
        QCOMPARE(QFileInfo(elsewhere.filePath("Album/sub/two.jpg")).size(), 200);
        QCOMPARE(QFileInfo(elsewhere.filePath("Album/link")).symLinkTarget(),
                 elsewhere.filePath("Album/one.jpg"));
        QVERIFY(!QFileInfo::exists(home.file(".local/share/Trash/files/Album")));
    }

    // A name that is not UTF-8 beside a look-alike (U+FFFD where the bad byte is, or a text
    // name that reads as the bad byte is shown), put back into a folder whose own name is not
    // text either: the listing shows the bad byte written out, the named item goes back by its
    // bytes with its record, and the look-alike and its record stay as they were, byte for
    // byte.
    void restoresANameThatIsNotTextByItsBytes_data()
    {
        QTest::addColumn<QByteArray>("lookAlikeName");
        QTest::newRow("replacement character") << QByteArray("photo-\uFFFD.jpg");
        QTest::newRow("the shown name as text") << QByteArray("photo-\xEF\xBF\xBD"
                                                              "FF.jpg");
        QTest::newRow("a backslash escape as text") << QByteArray("photo-\\xFF.jpg");
    }
    void restoresANameThatIsNotTextByItsBytes()
    {
        QFETCH(QByteArray, lookAlikeName);
        TempHome home;
        const QByteArray name = "photo-\xFF.jpg";
        const QByteArray named =
            home.writeNative(".local/share/Trash/files/" + name, "the named photo");
        // Each record names its own item, percent-encoded as the standard has it.
        const QByteArray record = home.writeNative(
            ".local/share/Trash/info/" + name + ".trashinfo",
            "[Trash Info]\nPath=/x/photo-%FF.jpg\nDeletionDate=2024-02-01T00:00:00\n");
        const QByteArray decoy = "the look-alike, which must stay";
        const QByteArray lookAlike =
            home.writeNative(".local/share/Trash/files/" + lookAlikeName, decoy);
        // Trashed later, so listed first: a look-up that took it for the named item would
        // find it before the named one.
        const QByteArray decoyRecord = "[Trash Info]\nPath=/x/" +
                                       lookAlikeName.toPercentEncoding("/") +
                                       "\nDeletionDate=2024-03-01T00:00:00\n";
        const QByteArray lookAlikeRecord = home.writeNative(
            ".local/share/Trash/info/" + lookAlikeName + ".trashinfo", decoyRecord);
        const QByteArray folder = QFile::encodeName(home.path()) + "/Kept-\xFE";
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);

        MacRecoveryModel model;
        model.setVolumeRoots({});
        QFuture<void> scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QCOMPARE(model.trashItems().size(), 2);
        QCOMPARE(model.trashItems().first().nativePath, lookAlike);
        const MacRecoveryModel::TrashItem item = model.trashItems().last();
        QCOMPARE(item.nativePath, named);
        QCOMPARE(item.displayName(), QStringLiteral("photo-\uFFFDFF.jpg"));
        QCOMPARE(item.bytes, qint64(15));
        QCOMPARE(item.deleted, QDateTime(QDate(2024, 2, 1), QTime(0, 0)));

        model.restoreItem(item.id, NativePath::toUrl(folder));
        QTRY_VERIFY_WITH_TIMEOUT(model.restoreMessage().startsWith("Recovered"), kTryLimitMs);
        QCOMPARE(model.restoreMessage(),
                 QStringLiteral("Recovered “photo-\uFFFDFF.jpg” to Kept-\uFFFDFE."));
        QCOMPARE(TempHome::readNative(folder + '/' + name), QByteArray("the named photo"));
        QVERIFY(!TempHome::readNative(named));
        QVERIFY(!TempHome::readNative(record));
        QCOMPARE(TempHome::readNative(lookAlike), decoy);
        QCOMPARE(TempHome::readNative(lookAlikeRecord), decoyRecord);
        QTRY_VERIFY_WITH_TIMEOUT(model.trashItems().size() == 1 && !model.isScanningTrash(),
                                 kTryLimitMs);
        QCOMPARE(model.trashItems().first().nativePath, lookAlike);
    }

    // Two twins: a text name holding "%E9" and the name whose byte 0xE9 that spells. Each goes
    // to the Trash by the app's own move, with a record whose Path= is its own bytes
    // percent-encoded (so "%" is "%25"): the desktop's file manager puts each back where it
    // was, under its own name. A second item of the text name takes a free slot, with its own
    // record. Put back by the app, each comes back under its own name with its own bytes; the
    // file beside them stays as it was.
    void trashedTwinsKeepTheirOwnNames()
    {
        TempHome home;
        const QByteArray folder = QFile::encodeName(home.mkdir(QStringLiteral("Downloads")));
        const QByteArray textTwin = home.writeNative("Downloads/caf%E9.bin", "the text name");
        const QByteArray byteTwin = home.writeNative("Downloads/caf\xE9.bin", "the byte name");
        const QByteArray decoy = home.writeNative("Downloads/keep.txt", "the decoy's own");
        for (const QByteArray &item : {textTwin, byteTwin}) {
            const QString failed = failureOf<TrashError>(moveBytesToTrash(item));
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        home.writeNative("Downloads/caf%E9.bin", "the text name, again");
        moveBytesToTrash(textTwin).waitForFinished();
        QVERIFY(!TempHome::readNative(textTwin) && !TempHome::readNative(byteTwin));

        // Every record, by the Trash entry it belongs to: the path it names.
        const QByteArray trash = QFile::encodeName(trashFolder());
        const QByteArray infos = trash.left(trash.lastIndexOf('/')) + "/info";
        QMap<QByteArray, QByteArray> recorded; // entry's content -> Path= decoded
        for (const QByteArray &name : NativePath::namesIn(trash)) {
            const QByteArray record =
                TempHome::readNative(infos + '/' + name + ".trashinfo").value_or(QByteArray());
            QByteArray path;
            for (const QByteArray &line : record.split('\n')) {
                if (line.startsWith("Path="))
                    path = QByteArray::fromPercentEncoding(line.mid(5));
            }
            recorded.insert(TempHome::readNative(trash + '/' + name).value_or("<none>"), path);
        }
        QCOMPARE(recorded.size(), 3);
        QCOMPARE(recorded.value("the text name"), textTwin);
        QCOMPARE(recorded.value("the text name, again"), textTwin);
        QCOMPARE(recorded.value("the byte name"), byteTwin);

        const QByteArray back = folder + "/Back";
        QCOMPARE(::mkdir(back.constData(), 0700), 0);
        MacRecoveryModel model;
        model.setVolumeRoots({});
        QFuture<void> scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        // A copy: each restore reads the Trash again and replaces the model's list.
        const QList<MacRecoveryModel::TrashItem> items = model.trashItems();
        QCOMPARE(items.size(), 3);
        for (const MacRecoveryModel::TrashItem &item : items) {
            if (TempHome::readNative(item.nativePath) == "the text name, again")
                continue;
            QFuture<void> moved = model.restore(item, back);
            QTRY_VERIFY_WITH_TIMEOUT(moved.isFinished(), kTryLimitMs);
            QVERIFY2(model.status().startsWith("Recovered"), qPrintable(model.status()));
            QTRY_VERIFY_WITH_TIMEOUT(!model.isScanningTrash(), kTryLimitMs);
        }
        QCOMPARE(TempHome::readNative(back + "/caf%E9.bin"), QByteArray("the text name"));
        QCOMPARE(TempHome::readNative(back + "/caf\xE9.bin"), QByteArray("the byte name"));
        QCOMPARE(NativePath::namesIn(back).size(), 2);
        QCOMPARE(TempHome::readNative(decoy), QByteArray("the decoy's own"));
        QCOMPARE(NativePath::namesIn(folder).size(), 2); // the decoy and Back
    }

    // A Trash whose "files" is a link to a decoy, or has a file system mounted on it, is not
    // read: nothing of what it leads to is listed (no file's own date passed off as the day it
    // was deleted), the status says why, and an item listed before the swap is not recovered
    // from it. The decoy stays byte for byte.
    void aTrashNotItsOwnIsNeitherListedNorRecoveredFrom_data()
    {
        QTest::addColumn<bool>("linked"); // else a bind mount, as the checks see it
        QTest::newRow("files a link to a decoy") << true;
        QTest::newRow("files a bind mount") << false;
    }
    void aTrashNotItsOwnIsNeitherListedNorRecoveredFrom()
    {
        QFETCH(bool, linked);
        TempHome home;
        home.write(".local/share/Trash/files/mine.txt", "mine");
        home.write(".local/share/Trash/info/mine.txt.trashinfo",
                   trashInfo("/home/anna/mine.txt", "2024-01-01T00:00:00"));
        home.write("Documents/decoy/mine.txt", "the decoy's");
        home.write("Documents/decoy/other.txt", "the decoy's too");
        const QString desktop = home.mkdir("Desktop");
        MacRecoveryModel model;
        model.setVolumeRoots({});
        QFuture<void> scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QCOMPARE(model.trashItems().size(), 1);
        const MacRecoveryModel::TrashItem listed = model.trashItems().first();

        const QString files = home.file(".local/share/Trash/files");
        QString decoy = home.file("Documents/decoy");
        std::optional<FakeMounts> mount;
        if (linked) {
            QVERIFY(QDir(files).removeRecursively());
            QVERIFY(QFile::link(decoy, files));
        } else {
            decoy = files;
            mount.emplace(QList<FakeMounts::Mount>{{files, FakeMounts::Kind::Bind, decoy}});
        }
        const QMap<QString, QString> before = treeState(decoy);
        scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QVERIFY(model.trashItems().isEmpty());
        QVERIFY2(model.trashStatus().startsWith(QStringLiteral("“~/.local/share/Trash/files” ")),
                 qPrintable(model.trashStatus()));
        QVERIFY2(model.trashStatus().endsWith(QStringLiteral(", so it was not read.")),
                 qPrintable(model.trashStatus()));

        QFuture<void> moved = model.restore(listed, desktop);
        QTRY_VERIFY_WITH_TIMEOUT(moved.isFinished(), kTryLimitMs);
        QVERIFY2(model.restoreMessage().startsWith(QStringLiteral("Couldn't recover “mine.txt”: ")),
                 qPrintable(model.restoreMessage()));
        QVERIFY(QDir(desktop).isEmpty());
        const QStringList changed = treeDifferences(before, treeState(decoy));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n')));
    }

    // Items the app trashed from Documents: two called same.txt (the second stored as
    // "same.txt.2") and one whose name has 250 bytes (stored under a shorter one). Each is
    // listed by the name its record gives and dated by its record, not by when the file was
    // last changed; the folder chooser starts where it was deleted from, and putting it back
    // there puts it at the path its record names, never as "same.txt.2" or under the shortened
    // name. The decoy beside them stays.
    void recoveryGoesBackToThePathItsRecordNames()
    {
        TempHome home;
        const QByteArray documents = QFile::encodeName(home.mkdir("Documents"));
        const QByteArray decoy = home.writeNative("Documents/decoy.txt", "the decoy's own");
        const QByteArray same = home.writeNative("Documents/same.txt", "first");
        setModified(QFile::decodeName(same),
                    QDateTime(QDate(2020, 1, 2), QTime(3, 4)).toSecsSinceEpoch());
        moveBytesToTrash(same).waitForFinished();
        home.writeNative("Documents/same.txt", "second");
        moveBytesToTrash(same).waitForFinished();
        const QByteArray longName = QByteArray(246, 'n') + ".txt";
        const QByteArray longPath = home.writeNative("Documents/" + longName, "long");
        moveBytesToTrash(longPath).waitForFinished();
        QVERIFY(!QFileInfo::exists(QFile::decodeName(same)));
        QVERIFY(!TempHome::readNative(longPath));

        MacRecoveryModel model;
        model.setVolumeRoots({});
        QFuture<void> scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        const QList<MacRecoveryModel::TrashItem> items = model.trashItems();
        QCOMPARE(items.size(), 3);
        const auto bySlot = [&items](const QByteArray &slot) {
            return *std::find_if(items.cbegin(), items.cend(),
                                 [&](const auto &item) { return item.slot == slot; });
        };
        const MacRecoveryModel::TrashItem first = bySlot("same.txt");
        const MacRecoveryModel::TrashItem second = bySlot("same.txt.2");
        QCOMPARE(first.name, QStringLiteral("same.txt"));
        QCOMPARE(second.name, QStringLiteral("same.txt"));
        const auto recorded =
            TrashFolder::parseRecord(TempHome::readNative(first.infoPath).value_or(QByteArray()));
        QCOMPARE(first.deleted, recorded.deleted);
        QVERIFY(first.deleted->date().year() > 2020);
        QCOMPARE(model.recoverFolderFor(second.id), NativePath::toUrl(documents));

        const MacRecoveryModel::TrashItem longOne =
            *std::find_if(items.cbegin(), items.cend(), [&](const auto &item) {
                return item.slot.size() < 250 && item.slot != "same.txt" &&
                       item.slot != "same.txt.2";
            });
        QCOMPARE(longOne.restoreName, longName);
        QVERIFY(longOne.slot.size() <= 245);
        for (const MacRecoveryModel::TrashItem &item : {second, longOne}) {
            QCOMPARE(item.originalPath.left(item.originalPath.lastIndexOf('/')), documents);
            QFuture<void> moved =
                model.restore(item, NativePath::fromUrl(model.recoverFolderFor(item.id)));
            QTRY_VERIFY_WITH_TIMEOUT(moved.isFinished(), kTryLimitMs);
            QCOMPARE(model.restoreMessage(), QStringLiteral("Recovered “") + item.displayName() +
                                                 QStringLiteral("” to Documents."));
            QTRY_VERIFY_WITH_TIMEOUT(!model.isScanningTrash(), kTryLimitMs);
        }
        QCOMPARE(TempHome::readNative(same), QByteArray("second"));
        QCOMPARE(TempHome::readNative(longPath), QByteArray("long"));
        QCOMPARE(NativePath::namesIn(documents).size(), 3); // decoy, same.txt, the long name
        QCOMPARE(TempHome::readNative(decoy), QByteArray("the decoy's own"));
        QTRY_VERIFY_WITH_TIMEOUT(model.trashItems().size() == 1 && !model.isScanningTrash(),
                                 kTryLimitMs);
        QCOMPARE(model.trashItems().first().slot, QByteArray("same.txt"));
    }

    // A record naming a path no file could have (a megabyte of it, or past PATH_MAX) names no
    // place: the item is listed under its own name in the Trash, never a fragment of the
    // path, with the date the record gives after that path; it is offered no folder of the
    // path's, and goes back under its own name. The record's other lines stay its own: a
    // second "Path=" after the long one is not taken for it.
    void aRecordOfAPathNoFileCouldHave_data()
    {
        QTest::addColumn<QByteArray>("path");
        QByteArray folders = "/home/me";
        while (folders.size() < 1024 * 1024)
            folders += '/' + QByteArray(200, 'A');
        QTest::newRow("a megabyte of folders") << folders + "/photo.jpg";
        QTest::newRow("a megabyte-long name") << "/home/me/" + QByteArray(1024 * 1024, 'A');
        QTest::newRow("a megabyte, every byte escaped")
            << "/home/me/" + QByteArray(350 * 1024, '%');
        QTest::newRow("past PATH_MAX, each name short")
            << folders.left(PATH_MAX + 100) + "/photo.jpg";
    }
    void aRecordOfAPathNoFileCouldHave()
    {
        QFETCH(QByteArray, path);
        TempHome home;
        const QByteArray slot = "holiday.jpg";
        const QByteArray item = home.writeNative(".local/share/Trash/files/" + slot, "the photo");
        home.writeNative(".local/share/Trash/info/" + slot + ".trashinfo",
                         "[Trash Info]\nPath=" + path.toPercentEncoding("/") +
                             "\nPath=/etc/elsewhere.jpg\nDeletionDate=2024-02-01T10:11:12\n");
        MacRecoveryModel model;
        model.setVolumeRoots({});
        QFuture<void> scan = model.scanTrash();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QCOMPARE(model.trashItems().size(), 1);
        const MacRecoveryModel::TrashItem listed = model.trashItems().first();
        QCOMPARE(listed.nativePath, item);
        QCOMPARE(listed.name, QStringLiteral("holiday.jpg"));
        QCOMPARE(listed.deleted, QDateTime(QDate(2024, 2, 1), QTime(10, 11, 12)));
        QVERIFY(listed.originalPath.isEmpty());
        QCOMPARE(
            model.recoverFolderFor(listed.id),
            QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));

        const QByteArray back = QFile::encodeName(home.mkdir("Back"));
        QFuture<void> moved = model.restore(listed, back);
        QTRY_VERIFY_WITH_TIMEOUT(moved.isFinished(), kTryLimitMs);
        QVERIFY2(model.status().startsWith("Recovered"), qPrintable(model.status()));
        QCOMPARE(TempHome::readNative(back + "/holiday.jpg"), QByteArray("the photo"));
        QCOMPARE(NativePath::namesIn(back).size(), 1);
    }

    // Restore points.

    void parsesTheSnapshotList_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("dates");
        QTest::newRow("heading, newest first, blanks trimmed")
            << "Snapshots for disk /:\n"
               "com.apple.TimeMachine.2024-03-01-101500.local\n"
               "\t com.apple.TimeMachine.2024-03-02-093000.local  \n"
               "com.apple.os.update-0A1B2C3D4E\n\n"
            << QStringList{"com.apple.TimeMachine.2024-03-02-093000.local",
                           "com.apple.TimeMachine.2024-03-01-101500.local"}
            << QStringList{"2024-03-02 09:30:00", "2024-03-01 10:15:00"};
        QTest::newRow("names without dates come last, in the tool's order")
            << "com.apple.TimeMachine.manual\ncom.apple.TimeMachine.2023-12-24-180000.local\n"
               "com.apple.TimeMachine.2024-13-45-999999.local\n"
            << QStringList{"com.apple.TimeMachine.2023-12-24-180000.local",
                           "com.apple.TimeMachine.manual",
                           "com.apple.TimeMachine.2024-13-45-999999.local"}
            << QStringList{"2023-12-24 18:00:00", "", ""};
        QTest::newRow("a message instead of a list") << "No snapshots found\n"
                                                     << QStringList{} << QStringList{};
    }

    void parsesTheSnapshotList()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, names);
        QFETCH(QStringList, dates);
        const QList<MacRecoverySnapshot> snapshots = RestorePoints::parseLocalSnapshots(output);
        QStringList gotNames;
        QStringList gotDates;
        for (const MacRecoverySnapshot &snapshot : snapshots) {
            QCOMPARE(snapshot.id, snapshot.name);
            QVERIFY(!snapshot.mountPoint);
            gotNames << snapshot.name;
            gotDates << (snapshot.date ? snapshot.date->toString("yyyy-MM-dd HH:mm:ss")
                                       : QString());
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotDates, dates);
    }

    void parsesTheBootDevice_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("device");
        QTest::newRow("one node") << "   Device Identifier:         disk3s1s1\n"
                                     "   Device Node:               /dev/disk3s1s1\n"
                                     "   Whole:                     No\n"
                                  << "/dev/disk3s1s1";
        QTest::newRow("several nodes: the last wins")
            << "   Device Node:   /dev/disk3s1s1\n   APFS Physical Store Device Node: "
               "/dev/disk0s2\n"
            << "/dev/disk0s2";
        QTest::newRow("none") << "Could not find disk: /\n" << QString();
        QTest::newRow("no output") << QString() << QString();
    }

    void parsesTheBootDevice()
    {
        QFETCH(QString, output);
        QFETCH(QString, device);
        QCOMPARE(RestorePoints::parseBootDevice(output).value_or(QString()), device);
    }

    void snapshotStatusSaysWhatWasFound_data()
    {
        QTest::addColumn<bool>("available");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none kept")
            << true << QStringList{}
            << onThisSystem("No local restore points found. macOS keeps these ~24h when a Time "
                            "Machine drive isn't attached.",
                            "No local restore points found.");
        QTest::newRow("not on this system")
            << false << QStringList{} << "Restore points are not available on this system.";
        QTest::newRow("one, with a date")
            << true << QStringList{"dated"} << "1 restore point, newest 2 hours ago.";
        QTest::newRow("newest without a date")
            << true << QStringList{"plain", "plain2"} << "2 restore points, newest unknown time.";
    }

    void snapshotStatusSaysWhatWasFound()
    {
        QFETCH(bool, available);
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        auto provider = std::make_shared<FakeRestorePoints>();
        provider->available = available;
        for (const QString &name : names)
            provider->listing.snapshots.append(snapshotNamed(
                name, name == "dated" ? std::optional(QDateTime::currentDateTime().addSecs(-7300))
                                      : std::nullopt));
        MacRecoveryModel model;
        model.setRestorePointProvider(provider);
        QStringList said;
        connect(&model, &MacRecoveryModel::snapshotStatusChanged, this,
                [&] { said << model.snapshotStatus(); });
        QFuture<void> scan = model.scanSnapshots();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
#ifdef Q_OS_MACOS
        QCOMPARE(said.first(), QStringLiteral("Listing APFS restore points…"));
#else
        QCOMPARE(said.first(), QStringLiteral("Listing restore points…"));
#endif
        QVERIFY(!model.isScanningSnapshots());
        QCOMPARE(model.snapshotStatus(), expected);
        QCOMPARE(model.snapshots().size(), names.size());
        QCOMPARE(model.restorePointsAvailable(), available);
    }

    void mountAndUnmountThroughTheAdministrator_data()
    {
        QTest::addColumn<int>("mountStatus");
        QTest::addColumn<QString>("mountOutput");
        QTest::addColumn<QString>("afterMount");
#ifdef Q_OS_MACOS
        QTest::newRow("mounted") << 0 << QString()
                                 << "Mounted read-only. Browse it in Finder and drag back anything "
                                    "you need, then Unmount.";
#else
        QTest::newRow("mounted") << 0 << QString()
                                 << "Mounted read-only. Browse it in the file manager and drag "
                                    "back anything you need, then Unmount.";
#endif
        QTest::newRow("password cancelled")
            << 1 << QString::fromLatin1(kAdminCancelledText)
            << "Mount failed: " + QString::fromLatin1(kAdminCancelledText);
        QTest::newRow("failed") << 75 << "mount_apfs: volume could not be mounted\n\n"
                                << "Mount failed: mount_apfs: volume could not be mounted";
        QTest::newRow("failed silently") << 1 << QString() << "Mount failed: unknown error";
    }

    void mountAndUnmountThroughTheAdministrator()
    {
        QFETCH(int, mountStatus);
        QFETCH(QString, mountOutput);
        QFETCH(QString, afterMount);
        TempHome home;
        // A name that would run a command if it ever reached a shell as text.
        const QString name = "com.apple.TimeMachine.2024-03-01-101500.local'; touch pwned; '";
        auto provider = std::make_shared<FakeRestorePoints>();
        provider->listing.snapshots = {
            snapshotNamed(name, QDateTime(QDate(2024, 3, 1), QTime(10, 15)))};
        provider->listing.bootDevice = "/dev/disk3s1s1";
        QList<QStringList> commands;
        ShellResult next{mountStatus, mountOutput};
        setAdminBackendForTesting([&](const QString &line) {
            commands << quotedWords(line);
            return next;
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });
        MacRecoveryModel model;
        QStringList opened;
        model.setFileOpener([&opened](const QString &path) { opened << path; });
        model.setRestorePointProvider(provider);
        QFuture<void> scan = model.scanSnapshots();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);

        QStringList said;
        connect(&model, &MacRecoveryModel::snapshotStatusChanged, this,
                [&] { said << model.snapshotStatus(); });
        QFuture<void> mounted = model.mount(model.snapshots().first());
        QTRY_VERIFY_WITH_TIMEOUT(mounted.isFinished(), kTryLimitMs);
        QCOMPARE(said.first(),
                 "Mounting " + name +
                     onThisSystem(" read-only… (macOS will ask for your password)",
                                  " read-only… (you will be asked for your password)"));
        QCOMPARE(model.snapshotStatus(), afterMount);
        QCOMPARE(commands.size(), 1);
        const QStringList mount = commands.first();
        QCOMPARE(mount.mid(0, 7).size(), 7);
        QCOMPARE(mount.mid(0, 6), (QStringList{"/sbin/mount_apfs", "-o", "rdonly,nobrowse", "-s",
                                               name, "/dev/disk3s1s1"}));
        const QString folder = mount.at(6);
        QVERIFY2(folder.startsWith(privateTempFolder() + "/vx_snap_"), qPrintable(folder));
        QVERIFY(!QFileInfo::exists(home.file("pwned")));
        if (mountStatus != 0) {
            QVERIFY(!QFileInfo::exists(folder)); // nothing left behind
            QVERIFY(!model.snapshots().first().mountPoint);
            QVERIFY(opened.isEmpty());
            return;
        }
        QCOMPARE(model.snapshots().first().mountPoint, folder);
        QCOMPARE(opened, QStringList{folder});
        QVERIFY(QFileInfo(folder).isDir());

        // Mounting again only opens it; listing again keeps the folder.
        QFuture<void> again = model.mount(model.snapshots().first());
        QVERIFY(again.isFinished());
        QCOMPARE(commands.size(), 1);
        QCOMPARE(opened.size(), 2);
        scan = model.scanSnapshots();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QCOMPARE(model.snapshots().first().mountPoint, folder);

        // A cancelled and a failed unmount leave it mounted and say so.
        next = {1, QString::fromLatin1(kAdminCancelledText)};
        QFuture<void> unmounted = model.unmount(model.snapshots().first());
        QTRY_VERIFY_WITH_TIMEOUT(unmounted.isFinished(), kTryLimitMs);
        QCOMPARE(commands.last(), (QStringList{"/sbin/umount", folder}));
        QCOMPARE(model.snapshotStatus(), "Unmount cancelled. " + name + " is still mounted.");
        QCOMPARE(model.snapshots().first().mountPoint, folder);
        next = {1, "umount: " + folder + ": Resource busy"};
        unmounted = model.unmount(model.snapshots().first());
        QTRY_VERIFY_WITH_TIMEOUT(unmounted.isFinished(), kTryLimitMs);
        QCOMPARE(model.snapshotStatus(), "Unmount failed: umount: " + folder + ": Resource busy");
        QVERIFY(QFileInfo(folder).isDir());

        next = {0, QString()};
        unmounted = model.unmount(model.snapshots().first());
        QTRY_VERIFY_WITH_TIMEOUT(unmounted.isFinished(), kTryLimitMs);
        QCOMPARE(model.snapshotStatus(), QStringLiteral("Unmounted."));
        QVERIFY(!model.snapshots().first().mountPoint);
        QVERIFY(!QFileInfo::exists(folder));

        // Nothing mounted: nothing runs, nothing is said.
        const int before = int(commands.size());
        QVERIFY(model.unmount(model.snapshots().first()).isFinished());
        QCOMPARE(commands.size(), before);
        QCOMPARE(model.snapshotStatus(), QStringLiteral("Unmounted."));
    }

    void mountNeedsTheBootDevice()
    {
        auto provider = std::make_shared<FakeRestorePoints>();
        provider->listing.snapshots = {snapshotNamed("com.apple.TimeMachine.x")};
        bool asked = false;
        setAdminBackendForTesting([&asked](const QString &) {
            asked = true;
            return ShellResult{0, QString()};
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });
        MacRecoveryModel model;
        model.setRestorePointProvider(provider);
        QFuture<void> scan = model.scanSnapshots();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QVERIFY(model.mount(model.snapshots().first()).isFinished());
        QCOMPARE(model.snapshotStatus(),
                 QStringLiteral("Couldn't find the boot device to mount from."));
        QVERIFY(!asked);
    }

    void mountsAreUndoneWhenTheAppQuits()
    {
        TempHome home;
        auto provider = std::make_shared<FakeRestorePoints>();
        provider->listing.snapshots = {snapshotNamed("com.apple.TimeMachine.a"),
                                       snapshotNamed("com.apple.TimeMachine.b")};
        provider->listing.bootDevice = "/dev/disk3s1s1";
        QList<QStringList> commands;
        setAdminBackendForTesting([&commands](const QString &line) {
            commands << quotedWords(line);
            return ShellResult{0, QString()};
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });
        MacRecoveryModel model;
        model.setFileOpener([](const QString &) {});
        model.setRestorePointProvider(provider);
        QFuture<void> scan = model.scanSnapshots();
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        // A copy: each mount's wait runs the event loop, where the model may replace its list.
        const QList<MacRecoverySnapshot> snapshots = model.snapshots();
        for (const MacRecoverySnapshot &snapshot : snapshots) {
            QFuture<void> mounted = model.mount(snapshot);
            QTRY_VERIFY_WITH_TIMEOUT(mounted.isFinished(), kTryLimitMs);
        }
        const QStringList folders = {commands[0].last(), commands[1].last()};
        commands.clear();
        model.unmountAllMounted(); // what the app runs as it quits
        QCOMPARE(commands,
                 (QList<QStringList>{{"/sbin/umount", folders[0]}, {"/sbin/umount", folders[1]}}));
        QVERIFY(!QFileInfo::exists(folders[0]) && !QFileInfo::exists(folders[1]));
    }

    void relativeTimesInWords_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("now") << qint64(0) << "now";
        QTest::newRow("one minute") << qint64(61) << "1 minute ago";
        QTest::newRow("hours") << qint64(3 * 3600 + 5) << "3 hours ago";
        QTest::newRow("a day") << qint64(86400) << "1 day ago";
        QTest::newRow("months") << qint64(65LL * 86400) << "2 months ago";
        QTest::newRow("ahead") << qint64(-7200) << "in 2 hours";
    }

    void relativeTimesInWords()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2024, 6, 1), QTime(12, 0));
        QCOMPARE(RecoveryFormat::relativeTime(now.addSecs(-secondsAgo), now), expected);
    }

    void datesShownOnTheLocalClock()
    {
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        const QDateTime utc(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC);
        const QString shown = RecoveryFormat::dateAndTime(utc);
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        QCOMPARE(shown, QLocale().toString(QDate(2024, 6, 1), QStringLiteral("MMM d, yyyy")) +
                            u' ' + QLocale().toString(QTime(12, 0), QLocale::ShortFormat));
    }

    // Thumbnails of carved pictures.

    void thumbnailsAreBoundedAndUpright()
    {
        TempHome home;
        CarveThumbCache cache;
        const QString wide = home.write("wide.jpg", jpeg(QSize(800, 400), Qt::red));
        // Stored 200 wide, tagged to be turned a quarter: shown 100 wide and 200 high.
        const QString turned = home.write(
            "turned.jpg", jpeg(QSize(200, 100), Qt::blue, QImageIOHandler::TransformationRotate90));
        const QString broken = home.write("broken.jpg", jpeg(QSize(300, 300), Qt::green).left(200));
        const int maxPixel = int(68 * 2.2);
        QCOMPARE(maxPixel, 149);

        QFuture<QImage> a = cache.thumbnail(wide, maxPixel);
        a.waitForFinished();
        QCOMPARE(a.result().width(), 149);
        QVERIFY(qAbs(a.result().height() - 75) <= 1);
        QFuture<QImage> b = cache.thumbnail(turned, maxPixel);
        b.waitForFinished();
        QVERIFY(b.result().height() > b.result().width());
        QFuture<QImage> c = cache.thumbnail(broken, maxPixel);
        c.waitForFinished();
        QVERIFY(c.result().isNull());
        QVERIFY(cache.thumbnail(home.file("missing.jpg"), maxPixel).result().isNull());
        QVERIFY(cache.thumbnail(home.mkdir("folder.jpg"), maxPixel).result().isNull());
    }

    void thumbnailCacheNeverShowsAnOlderPicture()
    {
        TempHome home;
        CarveThumbCache cache;
        const QString path = home.write("recovered_00001.jpg", jpeg(QSize(64, 64), Qt::red));
        QFuture<QImage> first = cache.thumbnail(path, 50);
        first.waitForFinished();
        QCOMPARE(cache.decodes(), 1);
        // Asked again, even larger: kept, not decoded again.
        QFuture<QImage> kept = cache.thumbnail(path, 300);
        QVERIFY(kept.isFinished());
        QCOMPARE(kept.result().size(), first.result().size());
        QCOMPARE(cache.decodes(), 1);
        QVERIFY(cache.bytesKept() > 0);

        // A later carve writes another picture under the same name.
        QFile::remove(path);
        home.write("recovered_00001.jpg", jpeg(QSize(64, 64), Qt::blue));
        QFuture<QImage> second = cache.thumbnail(path, 50);
        second.waitForFinished();
        QCOMPARE(cache.decodes(), 2);
        const QColor centre = second.result().pixelColor(25, 25);
        QVERIFY2(centre.blue() > 200 && centre.red() < 60, qPrintable(centre.name()));
    }

    void thumbnailCacheKeepsWithinItsBudget()
    {
        TempHome home;
        CarveThumbCache cache(100 * 1024);
        for (int i = 0; i < 10; ++i) {
            const QString path =
                home.write(QString("p%1.jpg").arg(i), jpeg(QSize(300, 300), Qt::gray));
            cache.thumbnail(path, 149).waitForFinished();
        }
        QVERIFY(cache.bytesKept() <= 100 * 1024);
        QVERIFY(cache.bytesKept() > 0);
    }

    // Drives.

    void drivesFromLsblk_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("expected"); // device|name|mount|size|removable

        QTest::newRow("card, USB disk and the built-in disk")
            << "lsblk-laptop-card-usb.json"
            << QStringList{"/dev/sda1|CARD 64|/media/anna/CARD 64|31910789120|1",
                           "/dev/sdb2|backup_disk|/run/media/anna/backup_disk|999993049088|1"};
        QTest::newRow("older lsblk writes values as text")
            << "lsblk-older-text-values.json"
            << QStringList{"/dev/sdc1|STICK|/media/anna/STICK|7816085504|1"};
    }

    void drivesFromLsblk()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const MacRecoveryDrive &drive : DriveListing::parseLsblk(readFixture(fixture))) {
            QCOMPARE(drive.id, drive.device);
            got << QStringList{drive.device, drive.name, drive.mount, QString::number(drive.size),
                               drive.removable ? "1" : "0"}
                       .join(u'|');
        }
        QCOMPARE(got, expected);
        QVERIFY(DriveListing::parseLsblk("lsblk: unknown column").isEmpty());
    }

    // Sizes lsblk never writes but a broken or hostile one could: read as unknown (0), never
    // converted out of range.
    void driveSizesOutOfRangeReadAsUnknown_data()
    {
        QTest::addColumn<QByteArray>("size"); // the JSON value as written
        QTest::addColumn<qint64>("expected");
        QTest::newRow("plain number") << QByteArray("31910789120") << qint64(31910789120);
        QTest::newRow("beyond 64 bits") << QByteArray("1e23") << qint64(0);
        QTest::newRow("just past the largest int64")
            << QByteArray("9223372036854775808") << qint64(0);
        QTest::newRow("negative") << QByteArray("-4096") << qint64(0);
        QTest::newRow("text beyond 64 bits")
            << QByteArray("\"99999999999999999999999\"") << qint64(0);
        QTest::newRow("text") << QByteArray("\"7816085504\"") << qint64(7816085504);
    }

    void driveSizesOutOfRangeReadAsUnknown()
    {
        QFETCH(QByteArray, size);
        QFETCH(qint64, expected);
        const QByteArray json = "{\"blockdevices\": [{\"name\": \"sdz1\", \"path\": \"/dev/sdz1\", "
                                "\"size\": " +
                                size +
                                ", \"rm\": true, \"hotplug\": true, "
                                "\"mountpoint\": \"/media/anna/CARD\", \"label\": \"CARD\"}]}";
        const QList<MacRecoveryDrive> drives = DriveListing::parseLsblk(json);
        QCOMPARE(drives.size(), 1);
        QCOMPARE(drives.first().size, expected);
    }

    // The hint says what this system really is: the encryption sentence only once it was
    // checked, and "encrypted" only for a start-up disk that is.
    void hintSaysWhatWasChecked_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<std::optional<bool>>("encrypted");
        QTest::addColumn<QString>("says");
        QTest::newRow("not checked yet") << false << std::optional<bool>() << QString();
        QTest::newRow("could not be told")
            << true << std::optional<bool>()
            << "Whether the disk this system starts from is encrypted could not be checked.";
        QTest::newRow("encrypted") << true << std::optional<bool>(true)
                                   << "The disk this system starts from is encrypted, so its raw "
                                      "blocks hold nothing that can be carved back.";
        QTest::newRow("not encrypted")
            << true << std::optional<bool>(false)
            << "The disk this system starts from is not encrypted, so files deleted from it may "
               "still be there until new data overwrites them: stop writing to it, and carve an "
               "image of it made from another system.";
    }

    void hintSaysWhatWasChecked()
    {
#ifdef Q_OS_MACOS
        QSKIP("the hint keeps its macOS wording there");
#endif
        QFETCH(bool, checked);
        QFETCH(std::optional<bool>, encrypted);
        QFETCH(QString, says);
        const QString hint = MacRecoveryModel::hintTextFor(false, checked, encrypted);
        QCOMPARE(hint, QStringLiteral("Your Trash is empty, and this system keeps no restore "
                                      "points that Korvane can list. ") +
                           (says.isEmpty() ? QString() : says + u' ') +
                           QStringLiteral("To recover truly deleted files, use the carver below "
                                          "on an external drive, SD card, or disk image."));
        for (const char *word : {"Mac", "APFS", "Time Machine"})
            QVERIFY2(!hint.contains(QLatin1String(word)), word);
    }

    void hintAsksOnceWhenShown()
    {
#ifdef Q_OS_MACOS
        QSKIP("the hint keeps its macOS wording there");
#endif
        TempHome home;
        home.installScript("lsblk", "#!/bin/sh\necho '{\"blockdevices\": []}'\n");
        MacRecoveryModel model;
        model.setVolumeRoots({});
        int asked = 0;
        model.setEncryptionProbe([&asked]() -> std::optional<bool> {
            ++asked;
            return true;
        });
        QVERIFY(!model.hintText().contains(QLatin1String("encrypted")));
        model.refreshOnShow();
        QTRY_VERIFY_WITH_TIMEOUT(model.hintText().contains(QLatin1String("is encrypted")),
                                 kTryLimitMs);
        model.refreshOnShow();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isScanningDrives(), kTryLimitMs);
        QCOMPARE(asked, 1);
    }

    void scanDrivesRunsLsblk()
    {
        TempHome home;
        home.installScript("lsblk", "#!/bin/sh\necho \"$@\" > \"$HOME/lsblk-args\"\ncat '" +
                                        QByteArray(KORVANE_FIXTURES_DIR) +
                                        "/recovery/lsblk-older-text-values.json'\n");
        MacRecoveryModel model;
        QFuture<void> scan = model.scanDrives();
        QVERIFY(model.isScanningDrives());
        QTRY_VERIFY_WITH_TIMEOUT(scan.isFinished(), kTryLimitMs);
        QVERIFY(!model.isScanningDrives());
        QCOMPARE(model.drives().size(), 1);
        QCOMPARE(model.drives().first().name, QStringLiteral("STICK"));
        QCOMPARE(home.lines("lsblk-args"), QStringList{DriveListing::lsblkArguments().join(u' ')});
    }

    // Carving runs.

    void carveWithoutSourceAsksForOne()
    {
        MacRecoveryModel model;
        QFuture<void> run = model.carve();
        QVERIFY(run.isFinished());
        QCOMPARE(model.carveStatus(),
                 QStringLiteral("Choose a disk image or drive to scan first."));
        QVERIFY(!model.isCarving());
    }

    void carveRunsReportTheirOutcome_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("expected"); // with %1 for the output folder
        QTest::addColumn<bool>("revealed");
        QTest::newRow("one file") << (QByteArray(100, '\0') + png(10)) << "Recovered 1 file to %1."
                                  << true;
        QTest::newRow("two files")
            << (png(10) + QByteArray(3, '\0') + png(20)) << "Recovered 2 files to %1." << true;
        QTest::newRow("nothing") << QByteArray(5000, 'z')
                                 << "No recoverable files found in that source." << false;
        // A GIF whose sub-blocks run on past the longest GIF written (30 MiB): not written, and
        // the screen's summary names it.
        QByteArray noise(31 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(5).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        QTest::newRow("a picture past its size limit")
            << (QByteArray(4096, '\0') + CarvedFiles::gif(noise) + QByteArray(4096, '\0'))
            << "Nothing was recovered. 1 was found and not written: a picture longer than the " +
                   formatBytes(30 * 1024 * 1024) + " limit. Nothing of its own shows where it ends."
            << false;
    }

    void carveRunsReportTheirOutcome()
    {
        QFETCH(QByteArray, image);
        QFETCH(QString, expected);
        QFETCH(bool, revealed);
        TempHome home;
        const QString source = home.write("card.img", image);
        MacRecoveryModel model;
        QStringList reveals;
        model.setRevealer([&reveals](const QString &path) { reveals << path; });
        model.setCarveSource(source);
        QFuture<void> run = model.carve();
        const QString folder = home.file("Desktop/Korvane Recovered");
        QCOMPARE(model.carveOutput(), folder);
        QVERIFY(model.isCarving());
        QCOMPARE(model.carveStatus(), QStringLiteral("Scanning card.img…"));
        QCOMPARE(model.carveTotal(), image.size());
        QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), kTryLimitMs);
        QVERIFY(!model.isCarving());
        QCOMPARE(model.carveStatus(), QString(expected).replace(QStringLiteral("%1"), folder));
        QCOMPARE(reveals, revealed ? QStringList{folder} : QStringList{});
        QCOMPARE(model.carveScanned(), image.size());
        QCOMPARE(model.carveProgress(), 1.0);
        for (const Carver::Recovered &file : model.recovered())
            QVERIFY(QFileInfo::exists(file.path));
        QCOMPARE(model.photoResults()->total(), model.recoveredCount());
    }

    // Found, written and not written are told apart, with why; a write that failed is never
    // "nothing found".
    void carveSentenceTellsFoundFromWritten_data()
    {
        using End = Carver::ScanEnd;
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("written");
        QTest::addColumn<ErrorCounts>("unwritten");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("pastFileLimit");
        QTest::addColumn<int>("pastByteLimit");
        QTest::addColumn<int>("pastSizeLimit");
        const ErrorCounts none;
        QTest::newRow("nothing found")
            << int(End::Finished) << 0 << none << "No recoverable files found in that source." << 0
            << 0 << 0;
        QTest::newRow("one written")
            << int(End::Finished) << 1 << none << "Recovered 1 file to /out." << 0 << 0 << 0;
        QTest::newRow("read-only output: found, none written")
            << int(End::Finished) << 0 << ErrorCounts{{EROFS, 41}}
            << "Found 41 files, but none could be written to /out: the recovery folder is on a "
               "read-only drive."
            << 0 << 0 << 0;
        QTest::newRow("one found, not written")
            << int(End::Finished) << 0 << ErrorCounts{{EACCES, 1}}
            << "Found 1 file, but it could not be written to /out: Korvane may not write into "
               "the recovery folder."
            << 0 << 0 << 0;
        QTest::newRow("full output: some written")
            << int(End::Finished) << 2 << ErrorCounts{{ENOSPC, 39}}
            << "Found 41 files; recovered 2 to /out. 39 could not be written: the recovery drive "
               "is full."
            << 0 << 0 << 0;
        QTest::newRow("two reasons, the commoner first")
            << int(End::Finished) << 1 << ErrorCounts{{EIO, 1}, {ENOSPC, 3}}
            << "Found 5 files; recovered 1 to /out. 4 could not be written: 3 because the "
               "recovery drive is full, 1 because the recovery drive reported a write error."
            << 0 << 0 << 0;
        QTest::newRow("stopped, nothing written")
            << int(End::Cancelled) << 0 << ErrorCounts{{ENOSPC, 2}}
            << "Stopped. Found 2 files, but none could be written to /out: the recovery drive is "
               "full."
            << 0 << 0 << 0;
        QTest::newRow("stopped before anything")
            << int(End::Cancelled) << 0 << none << "Stopped before any file was recovered." << 0
            << 0 << 0;
        QTest::newRow("reading failed after some were found")
            << int(End::ReadFailed) << 0 << ErrorCounts{{EROFS, 1}}
            << "Reading card.img failed after " + formatBytes(4096) +
                   ". Found 1 file, but it could not be written to /out: the recovery folder is "
                   "on a read-only drive."
            << 0 << 0 << 0;
        QTest::newRow("the file limit, some not written")
            << int(End::Finished) << 5000 << ErrorCounts{{ENOSPC, 7}}
            << "Found 5007 files; recovered 5000 to /out. 7 could not be written: the recovery "
               "drive is full. 12 more were found and not written: one scan writes at most 5000 "
               "files."
            << 12 << 0 << 0;
        QTest::newRow("more than the source holds")
            << int(End::Finished) << 40 << none
            << "Recovered 40 files to /out. 3 more were found and not written: with them, the "
               "files written would have come to more than card.img holds."
            << 0 << 3 << 0;
        QTest::newRow("stopped past the file limit")
            << int(End::Cancelled) << 5000 << none
            << "Stopped. Recovered 5000 files to /out. 1 more was found and not written: one "
               "scan writes at most 5000 files."
            << 1 << 0 << 0;
        // Each file past its family's size limit is named with its kind and size (here videos
        // of 600 MB, 100 MB of each in no file written but the first).
        const QString largest = formatBytes(Carver::kLargestUnprovenMedia);
        const QString size = formatBytes(600 * 1000 * 1000);
        QTest::newRow("a video too long to write without its index")
            << int(End::Finished) << 3 << none
            << "Recovered 3 files to /out. 1 more was found and not written: a video of about " +
                   size + " (over the " + largest +
                   " limit). Nothing of its own shows where it ends."
            << 0 << 0 << 1;
        QTest::newRow("only such videos found")
            << int(End::Finished) << 0 << none
            << "Nothing was recovered. 2 were found and not written: a video of about " + size +
                   " (over the " + largest + " limit), a video of about " + size + " (over the " +
                   largest + " limit; " + formatBytes(100 * 1000 * 1000) +
                   " of it in no file written). Nothing of their own shows where they end."
            << 0 << 0 << 2;
        QTest::newRow("source not opened") << int(End::CouldNotOpen) << 0 << none
                                           << "Couldn't open card.img for reading. Nothing was "
                                              "scanned."
                                           << 0 << 0 << 0;
    }

    void carveSentenceTellsFoundFromWritten()
    {
        QFETCH(int, end);
        QFETCH(int, written);
        QFETCH(ErrorCounts, unwritten);
        QFETCH(QString, expected);
        QFETCH(int, pastFileLimit);
        QFETCH(int, pastByteLimit);
        QFETCH(int, pastSizeLimit);
        QList<Carver::PastSizeLimit> videos;
        for (int i = 0; i < pastSizeLimit; ++i)
            videos.append({Carver::Category::Video, QStringLiteral("MP4"), 600 * 1000 * 1000, false,
                           Carver::kLargestUnprovenMedia, (i == 0 ? 600 : 100) * 1000 * 1000});
        QCOMPARE(CarveSummary::sentence({Carver::ScanEnd(end), written, unwritten,
                                         QStringLiteral("/out"), QStringLiteral("card.img"), 4096,
                                         pastFileLimit, pastByteLimit, videos}),
                 expected);
    }

    // A run into an output that takes nothing says what it found and why none was written,
    // shows no folder, and leaves what stands there as it was.
    void carveIntoAnOutputThatRefusesSaysSo()
    {
        TempHome home;
        const QByteArray image = png(10) + QByteArray(3, '\0') + png(20);
        const QString source = home.write("card.img", image);
        const QString blocker = home.write("Recovered", "a file of the user's");
        MacRecoveryModel model;
        QStringList reveals;
        model.setRevealer([&reveals](const QString &path) { reveals << path; });
        model.setCarveSource(source);
        model.setCarveOutput(blocker);
        QFuture<void> run = model.carve();
        QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), kTryLimitMs);
        QCOMPARE(model.carveStatus(),
                 "Found 2 files, but none could be written to " + blocker +
                     ": something that is not a folder stands where the recovery folder should "
                     "be.");
        QCOMPARE(model.recoveredCount(), 0);
        QCOMPARE(model.carveUnwrittenCount(), 2);
        QCOMPARE(model.carveFoundCount(), 2);
        QVERIFY(reveals.isEmpty());
        QFile kept(blocker);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("a file of the user's"));
        QFile read(source);
        QVERIFY(read.open(QIODevice::ReadOnly));
        QCOMPARE(read.readAll(), image);
    }

    void unreadableSourceSaysSo()
    {
        TempHome home;
        MacRecoveryModel model;
        model.setRevealer([](const QString &) { QFAIL("nothing to show"); });
        model.setCarveSource(home.file("gone.img"));
        QFuture<void> run = model.carve(0, QStringLiteral("Old card"));
        QCOMPARE(model.carveStatus(), QStringLiteral("Scanning Old card…"));
        QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), kTryLimitMs);
        QCOMPARE(model.carveStatus(),
                 QStringLiteral("Couldn't open Old card for reading. Nothing was scanned."));
    }

    void stoppedRunKeepsWhatItFound()
    {
        TempHome home;
        // Large enough that the stop lands long before the end; a picture at the start of
        // every 8 MiB chunk.
        const QString source = home.writeSparse("big.img", 1024LL * 1024 * 1024);
        QFile image(source);
        QVERIFY(image.open(QIODevice::ReadWrite));
        const int pictures = 128;
        for (int i = 0; i < pictures; ++i) {
            QVERIFY(image.seek(qint64(i) * 8 * 1024 * 1024));
            image.write(png(10));
        }
        image.close();

        MacRecoveryModel model;
        model.setRevealer([](const QString &) {});
        model.setCarveSource(source);
        model.setCarveOutput(home.file("out"));
        QFuture<void> run = model.carve();
        model.stopCarving();
        QCOMPARE(model.carveStatus(), QStringLiteral("Stopping…"));
        QVERIFY(model.isCarving()); // the run ends through its own poll
        QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), kTryLimitMs);
        const qsizetype found = model.recovered().size();
        QVERIFY(found < pictures);
        QCOMPARE(QDir(home.file("out")).entryList(QDir::Files).size(), found);
        QCOMPARE(model.carveStatus(), found == 0
                                          ? QStringLiteral("Stopped before any file was recovered.")
                                          : QStringLiteral("Stopped. Recovered %1 file%2 to %3.")
                                                .arg(found)
                                                .arg(found == 1 ? "" : "s")
                                                .arg(home.file("out")));
        QVERIFY(model.carveProgress() < 1.0);
    }

    void resultsSplitIntoPhotosAndOthers()
    {
        RecoveredListModel photos(RecoveredListModel::Group::Photos, 120);
        RecoveredListModel others(RecoveredListModel::Group::Others, 60);
        QList<Carver::Recovered> files;
        const auto add = [&files](const QString &ext) {
            files.append({QUuid::createUuid(), "/out/recovered_" + ext, "T", ext, 1, 0, false});
        };
        for (int i = 0; i < 150; ++i)
            add(i % 2 ? QStringLiteral("jpg") : QStringLiteral("heic"));
        for (int i = 0; i < 100; ++i)
            add(QStringLiteral("pdf"));
        add(QStringLiteral("JPG")); // not a photo: the extensions are compared exactly

        // Growing in steps, as a run does, and then the whole list at once.
        photos.setResults(files.first(10));
        photos.setResults(files);
        others.setResults(files);
        QCOMPARE(photos.total(), 150);
        QCOMPARE(photos.rowCount(), 120);
        QCOMPARE(photos.rows().first(), files[149]); // the latest first
        QCOMPARE(photos.rows().last(), files[30]);
        QCOMPARE(others.total(), 101);
        QCOMPARE(others.rowCount(), 60);
        QCOMPARE(others.rows().first().ext, QStringLiteral("JPG"));

        // A new run replaces the rows.
        photos.setResults(files.mid(5, 2));
        QCOMPARE(photos.rowCount(), 2);
        QCOMPARE(photos.rows().first(), files[6]);
    }

    // Raw drives.

    void readableDriveIsCarvedWithoutAsking()
    {
        TempHome home;
        const QString device = home.write("disk5s2", png(10));
        bool asked = false;
        setAdminBackendForTesting([&asked](const QString &) {
            asked = true;
            return ShellResult{1, QString()};
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });
        MacRecoveryModel model;
        model.setRevealer([](const QString &) {});
        QFuture<void> run = model.carveDrive({device, "CARD", "/media/CARD", device, 30, true});
        QCOMPARE(model.carveStatus(), QStringLiteral("Scanning CARD…"));
        QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), kTryLimitMs);
        QVERIFY(!asked);
        QCOMPARE(model.carveSource(), device);
        QCOMPARE(model.recoveredCount(), 1);
        QCOMPARE(model.carveTotal(), 30);
    }

    void unreadableDriveAsksTheAdministrator_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::newRow("allowed: read through the handed-over descriptor") << true;
        QTest::newRow("cancelled: nothing runs") << false;
    }

    void unreadableDriveAsksTheAdministrator()
    {
        QFETCH(bool, allowed);
        TempHome home;
        // The disk can't be opened by the app: it appears only when the administrator's
        // stand-in opens it, as the privileged helper would.
        const QString device = home.file("rdisk9");
        QStringList command;
        setAdminBackendForTesting([&](const QString &line) {
            command = quotedWords(line);
            if (!allowed)
                return ShellResult{1, QString::fromLatin1(kAdminCancelledText)};
            home.write("rdisk9", QByteArray(64, '\0') + png(10));
            const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_CLOEXEC);
            const bool sent = RawDiskAccess::sendDescriptor(command.value(2), fd);
            ::close(fd);
            return ShellResult{sent ? 0 : 1, QString()};
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });
        MacRecoveryModel model;
        model.setRevealer([](const QString &) {});
        model.setCarveSource(QStringLiteral("/earlier/choice.img"));
        QStringList said;
        connect(&model, &MacRecoveryModel::carveStatusChanged, this,
                [&] { said << model.carveStatus(); });
        QFuture<void> run = model.carveDrive({device, "CARD", "/media/CARD", device, 0, true});
        QTRY_VERIFY_WITH_TIMEOUT(run.isFinished(), kTryLimitMs);
#ifdef Q_OS_MACOS
        QCOMPARE(said.first(), QStringLiteral("Asking macOS for permission to read CARD…"));
#else
        QCOMPARE(said.first(), QStringLiteral("Asking for permission to read CARD…"));
#endif

        QCOMPARE(command.size(), 3);
        QCOMPARE(command.value(1), device);
        QVERIFY(command.value(2).startsWith(privateTempFolder() + u'/'));
        QVERIFY(!QFileInfo::exists(command.value(2))); // the socket is gone afterwards
        if (!allowed) {
            QCOMPARE(model.carveStatus(),
                     QStringLiteral("Couldn't get read access to CARD. You can still choose a "
                                    "disk image instead."));
            QCOMPARE(model.carveSource(), QStringLiteral("/earlier/choice.img"));
            QVERIFY(!model.hasCarveState());
            return;
        }
        QCOMPARE(model.carveSource(), device);
        QCOMPARE(model.recoveredCount(), 1);
        QCOMPARE(model.recovered().first().offset, 64);
        QVERIFY(model.carveStatus().startsWith(QStringLiteral("Recovered 1 file to ")));
    }

    void descriptorMustBeReadOnlyAndTheOneAskedFor()
    {
        TempHome home;
        const QString asked = home.write("asked.img", "a");
        const QString other = home.write("other.img", "b");
        const int readOnly = ::open(QFile::encodeName(asked).constData(), O_RDONLY | O_CLOEXEC);
        const int writable = ::open(QFile::encodeName(asked).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(RawDiskAccess::descriptorMatches(readOnly, asked));
        QVERIFY(!RawDiskAccess::descriptorMatches(readOnly, other));
        QVERIFY(!RawDiskAccess::descriptorMatches(writable, asked));
        ::close(readOnly);
        ::close(writable);
    }

    // The helper runs by argument list, as the wipe helper does: pkexec starts it itself, with
    // no shell between, so a device name is never read as shell text.
    void helperRunsByArgumentList_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("a plain disk") << "/dev/sdb1";
        QTest::newRow("a name with quotes and shell text") << "/dev/disk'$(touch x)`id`\"; x";
        QTest::newRow("a name with a line break") << "/dev/a\nb";
    }
    void helperRunsByArgumentList()
    {
        QFETCH(QString, device);
        const QString helper = QStringLiteral("/opt/k/korvane-rawread");
        const QString socket = QStringLiteral("/run/user/1/k/s");
        const AdminInvocation how = adminProgramInvocation(
            helper, RawDiskAccess::helperArguments(device, socket), AdminPlatform::Polkit);
        QCOMPARE(how.program, QStringLiteral("/usr/bin/pkexec"));
        QCOMPARE(how.arguments, (QStringList{helper, device, socket}));
        // The macOS dialog takes one line: each word quoted there.
        const AdminInvocation mac = adminProgramInvocation(
            helper, RawDiskAccess::helperArguments(device, socket), AdminPlatform::MacOS);
        QVERIFY(mac.arguments.last().contains(appleScriptEscaped(shellQuoted(device))));
    }

    void helperHandsOverAReadOnlyDisk()
    {
        // The real helper, run by the stand-in administrator runner as a plain shell line.
        const QString helper =
            QFileInfo(QStringLiteral(KORVANE_BINARY)).path() + QStringLiteral("/korvane-rawread");
        QVERIFY(QFileInfo(helper).isExecutable());
        const auto run = [&helper](const QStringList &arguments) {
            return runProcess(helper, arguments, [](const QString &) {});
        };
        QCOMPARE(run({QStringLiteral("/etc/hostname"), QStringLiteral("/nowhere")}), 2);
        QCOMPARE(run({QStringLiteral("/dev/null"), QStringLiteral("/nowhere")}), 4);
        QCOMPARE(run({QStringLiteral("/dev/null")}), 2);

        TempHome home;
        const QString node = diskNodeOf(home.path());
        if (node.isEmpty() || !RawDiskAccess::canOpenForReading(node))
            QSKIP("no disk here that this test may read");
        setAdminBackendForTesting([&helper](const QString &line) {
            QStringList words = quotedWords(line);
            words[0] = helper;
            QStringList quoted;
            for (const QString &word : words)
                quoted << shellQuoted(word);
            return runShellBlocking(quoted.join(u' '));
        });
        // It reaches this row's own objects: undone with the row, however the row ends.
        const auto undoHook = qScopeGuard([&] { setAdminBackendForTesting({}); });
        const std::shared_ptr<RawDiskAccess::Grant> grant = RawDiskAccess::request(node);
        QVERIFY(grant);
        QCOMPARE(grant->path(), node);
        QVERIFY(RawDiskAccess::descriptorMatches(grant->descriptor(), node));
        char first[512];
        QCOMPARE(::pread(grant->descriptor(), first, sizeof(first), 0), ssize_t(sizeof(first)));
    }

    // Never onto the disk being read.

    void deviceChainFollowsPartitionsAndMappings()
    {
        QTemporaryDir sys;
        const auto dir = [&sys](const QString &path, const QByteArray &dev) {
            QDir().mkpath(sys.filePath(path));
            QFile file(sys.filePath(path + "/dev"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(dev + "\n");
        };
        dir("devices/pci/block/sdb", "8:16");
        dir("devices/pci/block/sdb/sdb1", "8:17");
        dir("devices/pci/block/sdb/sdb2", "8:18");
        dir("devices/virtual/block/dm-0", "254:0");
        QFile(sys.filePath("devices/pci/block/sdb/sdb1/partition")).open(QIODevice::WriteOnly);
        QFile(sys.filePath("devices/pci/block/sdb/sdb2/partition")).open(QIODevice::WriteOnly);
        QDir().mkpath(sys.filePath("devices/virtual/block/dm-0/slaves"));
        QVERIFY(QFile::link(sys.filePath("devices/pci/block/sdb/sdb2"),
                            sys.filePath("devices/virtual/block/dm-0/slaves/sdb2")));
        QDir().mkpath(sys.filePath("dev/block"));
        for (const auto &[number, target] : {std::pair{"8:17", "devices/pci/block/sdb/sdb1"},
                                             std::pair{"254:0", "devices/virtual/block/dm-0"}})
            QVERIFY(QFile::link(sys.filePath(target),
                                sys.filePath(QStringLiteral("dev/block/") + number)));

        QCOMPARE(BlockDevices::deviceChain(makedev(8, 17), sys.path()),
                 (QSet<dev_t>{makedev(8, 17), makedev(8, 16)}));
        QCOMPARE(BlockDevices::deviceChain(makedev(254, 0), sys.path()),
                 (QSet<dev_t>{makedev(254, 0), makedev(8, 18), makedev(8, 16)}));
        QCOMPARE(BlockDevices::deviceChain(makedev(7, 3), sys.path()), QSet<dev_t>{makedev(7, 3)});
    }

    void refusesAnOutputOnTheDiskBeingRead()
    {
        TempHome home;
        const QString node = diskNodeOf(home.path());
        if (node.isEmpty())
            QSKIP("the temp folder is not on a block device this test can name");
        MacRecoveryModel model;
        model.setCarveSource(node);
        model.setCarveOutput(home.file("Recovered"));
        QFuture<void> run = model.carve();
        QVERIFY(run.isFinished());
        QVERIFY(!model.isCarving());
        QVERIFY(model.carveStatus().startsWith(
            QStringLiteral("Choose a recovery folder on another drive")));
        QVERIFY(!QFileInfo::exists(home.file("Recovered")));
        QVERIFY(BlockDevices::writesOntoSource(home.file("Recovered/deeper"), node));
        QVERIFY(!BlockDevices::writesOntoSource(home.file("Recovered"), home.write("x.img", "x")));
    }

    void sourceRowDescribesTheSource()
    {
        TempHome home;
        MacRecoveryModel model;
        QVERIFY(model.carveSourceDescription().isEmpty());
        model.setCarveSource(QStringLiteral("/dev/rdisk4"));
        QCOMPARE(model.carveSourceDescription(), QStringLiteral("rdisk4 · raw device"));
        model.setCarveSource(home.write("card.img", QByteArray(2000, 'x')));
        QCOMPARE(model.carveSourceDescription(), QStringLiteral("card.img · ") + formatBytes(2000));
    }

    void categoriesToggle()
    {
        MacRecoveryModel model;
        QSignalSpy changed(&model, &MacRecoveryModel::carveEnabledChanged);
        model.toggleCategory(QStringLiteral("pdf"));
        QVERIFY(!model.carveEnabled().contains(Carver::Category::Pdf));
        QCOMPARE(model.categories().at(1).toMap().value("on").toBool(), false);
        model.toggleCategory(QStringLiteral("pdf"));
        QVERIFY(model.carveEnabled().contains(Carver::Category::Pdf));
        model.toggleCategory(QStringLiteral("nonsense"));
        QCOMPARE(changed.size(), 2);
        model.setCarveEnabled({});
        QVERIFY(!model.hasEnabledCategory());
    }
};

QTEST_GUILESS_MAIN(MacRecoveryModelTest)
#include "tst_MacRecoveryModel.moc"
