#include "MountedVolume.h"
#include "DrivesModel.h"
#include "SaidRecord.h"
#include "StorageModel.h"
#include "TempHome.h"
#include "Treemap.h"

#include "NativePath.h"
#include "SourceScan.h"

#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {

QString readFixture(const QString &name)
{
    QFile file(QStringLiteral(KORVANE_FIXTURES_DIR "/proc/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList namesOf(const QList<StorageSlice> &slices)
{
    QStringList names;
    for (const StorageSlice &slice : slices)
        names.append(slice.name);
    return names;
}

// What du counts under a path, from what the test wrote: allocated blocks of the item and,
// for a folder, of everything below it (links not followed).
qint64 allocatedUnder(const QByteArray &path)
{
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0)
        return 0;
    qint64 bytes = qint64(st.st_blocks) * 512;
    if (S_ISDIR(st.st_mode)) {
        for (const QByteArray &name : NativePath::namesIn(path))
            bytes += allocatedUnder(path + '/' + name);
    }
    return bytes;
}

// Names that are not UTF-8 beside the look-alikes their text would give (U+FFFD's bytes):
// dups/ holds three files whose names read as one, d\xE9/ a folder beside its look-alike.
const QByteArray kCafNotText("caf\xE9.mov");
const QByteArray kCafOther("caf\xFF.mov");
const QByteArray kCafLookAlike("caf\xEF\xBF\xBD.mov");
const QByteArray kDirNotText("d\xE9");
const QByteArray kDirLookAlike("d\xEF\xBF\xBD");

QString shownName(const QByteArray &name)
{
    return NativePath::shown('/' + name).mid(1);
}

QHash<QString, qint64> sizesOf(const QList<StorageSlice> &slices)
{
    QHash<QString, qint64> sizes;
    for (const StorageSlice &slice : slices)
        sizes.insert(slice.name, slice.bytes);
    return sizes;
}

} // namespace

class TestStorageModel : public QObject
{
    Q_OBJECT

private slots:
    void startsEmpty()
    {
        StorageModel model;
        QCOMPARE(model.status(), QStringLiteral("See where your space goes."));
        QVERIFY(model.drillPath().isEmpty());
        QVERIFY(model.drillEntries().isEmpty());
    }

    void drillsIntoAFolder()
    {
        TempHome home;
        home.write("Documents/Taxes/2025.pdf", QByteArray(300000, 'x'));
        home.write("Documents/Taxes/2024.pdf", QByteArray(100000, 'x'));
        home.write("Documents/notes.txt", QByteArray(5000, 'x'));
        home.write("Documents/Photos/a.jpg", QByteArray(120000, 'x'));
        QVERIFY(QFile::link(home.file("Documents"), home.file("Documents/Photos/loop")));
        StorageModel model;
        const BusyRecord busy(model);
        model.drill(home.file("Documents"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        QVERIFY(busy.wentBusy());

        QCOMPARE(model.drillPath(), home.file("Documents"));
        const QList<StorageSlice> entries = model.entryList();
        QCOMPARE(namesOf(entries), QStringList({"Taxes", "Photos", "notes.txt"}));
        QVERIFY(entries.at(0).isDir && !entries.at(2).isDir);
        QCOMPARE(entries.at(0).colorName, QStringLiteral("blue"));
        QCOMPARE(entries.at(1).colorName, QStringLiteral("purple"));
        QCOMPARE(entries.at(2).colorName, QStringLiteral("gray"));
        QVERIFY(model.drillContainerBytes() >= entries.at(0).bytes + entries.at(1).bytes);
        QVERIFY(model.status().endsWith(QStringLiteral(" in Documents.")));

        const QVariantList trail = model.breadcrumb();
        QCOMPARE(trail.size(), 2);
        QCOMPARE(trail.at(0).value<StorageCrumb>().name, QStringLiteral("Home"));
        QCOMPARE(trail.at(1).value<StorageCrumb>().path, home.file("Documents"));

        // The treemap has one tile per entry inside the area.
        const QVariantList tiles = model.tiles(400, 300);
        QCOMPARE(tiles.size(), entries.size());
        for (const QVariant &tile : tiles) {
            const QVariantMap box = tile.toMap();
            QVERIFY(box["x"].toDouble() >= 0 &&
                    box["x"].toDouble() + box["width"].toDouble() <= 400.001);
        }
    }

    void drillingElsewhereWins()
    {
        TempHome home;
        home.write("A/a.bin", QByteArray(1000, 'a'));
        home.write("B/b.bin", QByteArray(1000, 'b'));
        StorageModel model;
        model.drill(home.file("A"));
        model.drill(home.file("B"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        QCOMPARE(namesOf(model.entryList()), QStringList{"b.bin"});
        QCOMPARE(model.drillPath(), home.file("B"));
        // A symbolic link or a file is not a place to drill into.
        model.drill(home.file("B/b.bin"));
        QCOMPARE(model.drillPath(), home.file("B"));
    }

    // Names are bytes: every item that is not UTF-8 is measured at its own name, beside the
    // look-alike its text would give, and each size is what du counts of what was written.
    // Drilling into a folder whose name is not text, by the path its row carries, lists its
    // own files, never the look-alike's.
    void namesThatAreNotTextAreMeasuredAsThemselves()
    {
        TempHome home;
        home.writeNative("dups/" + kCafNotText, QByteArray(300000, 'a'));
        home.writeNative("dups/" + kCafOther, QByteArray(200000, 'b'));
        home.writeNative("dups/" + kCafLookAlike, QByteArray(100000, 'c'));
        home.writeNative("dups/plain.txt", QByteArray(7000, 'd'));
        home.writeNative(kDirNotText + "/own.bin", QByteArray(500000, 'e'));
        home.writeNative(kDirNotText + "/more/deeper.bin", QByteArray(60000, 'f'));
        home.writeNative(kDirLookAlike + "/look-alike.bin", QByteArray(20000, 'g'));
        const QByteArray root = QFile::encodeName(home.path());
        StorageModel model;
        model.setApplicationsFolder(home.file("no-apps"));

        model.scan();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        QHash<QString, qint64> sizes = sizesOf(model.entryList());
        for (const QByteArray &name : {QByteArray("dups"), kDirNotText, kDirLookAlike}) {
            QVERIFY2(sizes.contains(shownName(name)), qPrintable(shownName(name)));
            QCOMPARE(sizes.value(shownName(name)), allocatedUnder(root + '/' + name));
        }
        QVERIFY(!sizes.contains(QFile::decodeName(kDirNotText)));

        model.drill(home.file("dups"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        sizes = sizesOf(model.entryList());
        QCOMPARE(sizes.size(), 4);
        struct stat folder = {};
        QCOMPARE(::lstat((root + "/dups").constData(), &folder), 0);
        qint64 inAll = qint64(folder.st_blocks) * 512;
        for (const QByteArray &name :
             {kCafNotText, kCafOther, kCafLookAlike, QByteArray("plain.txt")}) {
            QCOMPARE(sizes.value(shownName(name), -1), allocatedUnder(root + "/dups/" + name));
            inAll += sizes.value(shownName(name));
        }
        // The folder's size on the overview is the sum of what it shows inside.
        QCOMPARE(model.drillContainerBytes(), allocatedUnder(root + "/dups"));
        QCOMPARE(model.drillContainerBytes(), inAll);

        // Drilled into by the path its row carries: its own files, and its trail by its bytes.
        model.scan();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        QString rowPath;
        for (const StorageSlice &slice : model.entryList()) {
            if (slice.name == shownName(kDirNotText))
                rowPath = slice.pathText();
        }
        QVERIFY(!rowPath.isEmpty());
        model.drill(rowPath);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        QCOMPARE(namesOf(model.entryList()), QStringList({"own.bin", "more"}));
        QCOMPARE(model.drillContainerBytes(), allocatedUnder(root + '/' + kDirNotText));
        QCOMPARE(NativePath::fromKey(model.drillPath()), root + '/' + kDirNotText);
        const QVariantList trail = model.breadcrumb();
        QCOMPARE(trail.size(), 2);
        QCOMPARE(trail.at(1).value<StorageCrumb>().name, shownName(kDirNotText));
        QVERIFY(model.status().endsWith(QStringLiteral(" in ") + shownName(kDirNotText) + u'.'));

        // One more level down and back up by the trail.
        QString below;
        for (const StorageSlice &slice : model.entryList()) {
            if (slice.name == u"more")
                below = slice.pathText();
        }
        model.drill(below);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        QCOMPARE(namesOf(model.entryList()), QStringList{"deeper.bin"});
        model.drill(model.breadcrumb().at(1).value<StorageCrumb>().path);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        QCOMPARE(namesOf(model.entryList()), QStringList({"own.bin", "more"}));
    }

    // The storage map reads a folder by its names' bytes: Qt's listings give names as text,
    // where every name that is not UTF-8 becomes its look-alike and is measured there.
    void foldersAreListedByBytes()
    {
        static const QRegularExpression listing(
            QStringLiteral("\\.\\s*entryList\\s*\\(|entryInfoList\\s*\\(|QDirIterator"));
        QStringList faults;
        for (const QString &line :
             sourceLinesMatching({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, listing)) {
            if (line.startsWith(u"storage/"))
                faults << line;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void overviewMeasuresTheHomeFolder()
    {
        TempHome home;
        home.write("Downloads/big.iso", QByteArray(200000, 'i'));
        home.write("Music/song.mp3", QByteArray(50000, 'm'));
        StorageModel model;
        model.setApplicationsFolder(home.file("Apps"));
        home.write("Apps/Tool.app/bin", QByteArray(10000, 't'));
        model.scan();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        QVERIFY(model.drillPath().isEmpty());
        QVERIFY(model.breadcrumb().isEmpty());
        const QStringList names = namesOf(model.entryList());
        QCOMPARE(names.value(0), QStringLiteral("Downloads"));
        QVERIFY(names.contains(QStringLiteral("Apps")));
    }

    void smallItemsAreGrouped()
    {
        QList<StorageSlice> slices;
        for (int i = 0; i < StorageModel::kShownSlices + 5; ++i)
            slices.append({QString::number(i), 1000 + i, QString::number(i), QString(), true});
        const QList<StorageSlice> ranked = StorageModel::rankedSlices(slices);
        QCOMPARE(ranked.size(), StorageModel::kShownSlices + 1);
        QCOMPARE(ranked.first().bytes, 1000 + StorageModel::kShownSlices + 4);
        QCOMPARE(ranked.last().name, QStringLiteral("5 smaller items"));
        QVERIFY(!ranked.last().hasPath());
        QCOMPARE(ranked.last().bytes, 1000 + 1001 + 1002 + 1003 + 1004);
    }

    void trail_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("home itself") << "/home/kim" << QStringList{"Home"};
        QTest::newRow("inside home")
            << "/home/kim/Movies/2024/" << QStringList{"Home", "Movies", "2024"};
        QTest::newRow("outside home") << "/Volumes/Backup" << QStringList{"/", "Volumes", "Backup"};
        QTest::newRow("sibling with the same prefix")
            << "/home/kimberly" << QStringList{"/", "home", "kimberly"};
    }

    void trail()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, names);
        QStringList got;
        for (const StorageCrumb &crumb : StorageModel::trailTo(path, QStringLiteral("/home/kim")))
            got.append(crumb.name);
        QCOMPARE(got, names);
    }

    void treemapFillsTheArea()
    {
        const QList<QRectF> tiles =
            Treemap::squarify({600, 300, 60, 30, 10, 0}, QRectF(0, 0, 100, 50));
        double area = 0;
        for (const QRectF &tile : tiles)
            area += tile.width() * tile.height();
        QVERIFY(qAbs(area - 5000) < 0.5);
        QCOMPARE(tiles.last().width() * tiles.last().height(), 0.0);
        QVERIFY(Treemap::squarify({}, QRectF(0, 0, 10, 10)).isEmpty());
    }

    void mountTable()
    {
        const QList<MountedVolume> volumes =
            MountTable::parse(readFixture("mountinfo-desktop.txt"));
        QStringList points;
        for (const MountedVolume &volume : volumes)
            points.append(volume.mountPoint);
        QCOMPARE(points, QStringList({"/", "/boot/efi", "/media/kim/Photo Archive",
                                      "/run/media/kim/Installer", "/mnt/nas"}));
        QCOMPARE(volumes.at(0).name, QStringLiteral("System"));
        QCOMPARE(volumes.at(0).kind, MountedVolume::Kind::Internal);
        QCOMPARE(volumes.at(2).name, QStringLiteral("Photo Archive"));
        QCOMPARE(volumes.at(2).kind, MountedVolume::Kind::External);
        QCOMPARE(volumes.at(2).device, QStringLiteral("/dev/sdb1"));
        QCOMPARE(volumes.at(3).kind, MountedVolume::Kind::DiskImage);
        QCOMPARE(volumes.at(4).kind, MountedVolume::Kind::Network);
        QVERIFY(MountTable::parse(QString()).isEmpty());
    }

    // The system volume stays in the list whatever holds it.
    void systemVolumeOnAnyRoot_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("btrfs subvolume")
            << "22 1 0:31 /@ / rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,subvol=/@";
        QTest::newRow("overlay") << "600 500 0:70 / / rw,relatime - overlay overlay "
                                    "rw,lowerdir=/l,upperdir=/u,workdir=/w";
    }

    void systemVolumeOnAnyRoot()
    {
        QFETCH(QString, line);
        const QList<MountedVolume> volumes = MountTable::parse(
            line + "\n23 22 0:31 /@home /home rw,relatime - btrfs /dev/nvme0n1p2 rw\n"
                   "24 22 0:21 / /proc rw - proc proc rw\n");
        QCOMPARE(volumes.size(), 1);
        QCOMPARE(volumes.first().mountPoint, QStringLiteral("/"));
        QCOMPARE(volumes.first().name, QStringLiteral("System"));
        QCOMPARE(volumes.first().kind, MountedVolume::Kind::Internal);
    }

    // A root listed as one of the kernel's own file systems (a garbled line, a namespace's
    // view) is no system volume, and it never hides the real root listed after it.
    void kernelFileSystemIsNoSystemVolume()
    {
        const QString kernelRoot = QStringLiteral("21 1 0:21 / / rw - proc proc rw\n");
        QVERIFY(MountTable::parse(kernelRoot).isEmpty());
        const QList<MountedVolume> volumes =
            MountTable::parse(kernelRoot + "22 1 259:2 / / rw,relatime - ext4 /dev/nvme0n1p2 rw\n"
                                           "23 22 0:22 / /sys rw - sysfs sysfs rw\n");
        QCOMPARE(volumes.size(), 1);
        QCOMPARE(volumes.first().mountPoint, QStringLiteral("/"));
        QCOMPARE(volumes.first().fsType, QStringLiteral("ext4"));
        QCOMPARE(volumes.first().device, QStringLiteral("/dev/nvme0n1p2"));
    }

    void ejectNeverTouchesTheSystemOrTheAppVolume()
    {
        const QList<MountedVolume> volumes =
            MountTable::parse(readFixture("mountinfo-desktop.txt"));
        const QString app = QStringLiteral("/opt/korvane/bin");
        QVERIFY(!DrivesModel::mayEject(volumes.at(0), app));
        QVERIFY(!DrivesModel::mayEject(volumes.at(1), app)); // internal
        QVERIFY(DrivesModel::mayEject(volumes.at(2), app));
        QVERIFY(!DrivesModel::mayEject(volumes.at(2), "/media/kim/Photo Archive/Korvane"));
        QVERIFY(DrivesModel::mayEject(volumes.at(2), "/media/kim/Photo Archive 2/Korvane"));
    }

    void ejectCommandQuotesTheDevice()
    {
        MountedVolume volume;
        volume.mountPoint = QStringLiteral("/media/kim/it's $(here)");
        volume.device = QStringLiteral("/dev/sdb1");
        const QString command = DrivesModel::ejectCommand(volume);
#ifdef Q_OS_MACOS
        QCOMPARE(command, QStringLiteral("diskutil eject '/media/kim/it'\\''s $(here)'"));
#else
        if (!command.isEmpty())
            QCOMPARE(command, QStringLiteral("udisksctl unmount -b '/dev/sdb1'"));
#endif
    }

    void drivesListFromTheMountTable()
    {
        TempHome home;
        const QString table =
            home.write("mountinfo", readFixture("mountinfo-desktop.txt").toUtf8());
        DrivesModel model;
        model.setMountInfoPath(table);
        model.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        QCOMPARE(model.volumeList().size(), 5);
        QVERIFY(!model.volumeList().at(0).canEject);
        QVERIFY(model.volumeList().at(2).canEject);
        model.eject(QStringLiteral("/"));
        QCOMPARE(model.status(), QStringLiteral("System can't be ejected."));
    }
};

QTEST_GUILESS_MAIN(TestStorageModel)
#include "tst_StorageModel.moc"
