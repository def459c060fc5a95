#include "AdminCommand.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "ChooserDriver.h"
#include "CarveThumbImage.h"
#include "Files.h"
#include "MacRecoveryModel.h"
#include "Navigation.h"
#include "RecoveredListModel.h"
#include "RestorePoints.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "StallWatchdog.h"
#include "Sub.h"
#include "TempHome.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QtTest>

#include <sys/time.h>

using ScreenQuery::clickItem;
using ScreenQuery::findItem;
using ScreenQuery::itemsNamed;

namespace {

QByteArray picture(QColor colour, const char *format = "jpg")
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A card dump holding pictures and a PDF between zeros.
QByteArray cardImage()
{
    QByteArray image(4096, '\0');
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::darkGreen), QColor(Qt::blue)})
        image += picture(colour) + QByteArray(4096, '\0');
    image += picture(Qt::yellow, "png") + QByteArray(4096, '\0');
    image +=
        QByteArray("%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF") + QByteArray(512, '\0');
    return image;
}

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

QList<QQuickItem *> shownNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> shown;
    for (QQuickItem *item : itemsNamed(root, name)) {
        if (ScreenQuery::isShown(item))
            shown.append(item);
    }
    return shown;
}

bool showsText(QQuickItem *root, const QString &text)
{
    return ScreenQuery::shownTexts(root).contains(text);
}

bool press(ScreenHarness &harness, QQuickItem *item)
{
    if (!item)
        return false;
    // Twice: a layout that was still settling may move the item after the first scroll.
    for (int i = 0; i < 2; ++i) {
        harness.settle(80);
        ScreenQuery::scrollIntoView(item);
    }
    harness.settle(80);
    return clickItem(harness.window(), item);
}

} // namespace

class MacRecoveryViewTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        AppSettings::instance()->setTextScale(0);
        setAdminBackendForTesting({});
    }

    // A full Trash, restore points (one mounted), a card and a USB disk.
    void listsAndTheirButtons()
    {
        TempHome home;
        for (int i = 0; i < 250; ++i) {
            const QString name = QString("note-%1.txt").arg(i, 3, 10, QChar('0'));
            home.write(".local/share/Trash/files/" + name, "n");
            home.write(".local/share/Trash/info/" + name + ".trashinfo",
                       "[Trash Info]\nPath=/home/anna/" + name.toUtf8() + "\nDeletionDate=" +
                           QDateTime::currentDateTime()
                               .addDays(-i - 1)
                               .toString("yyyy-MM-ddTHH:mm:ss")
                               .toUtf8() +
                           '\n');
        }
        home.write(".local/share/Trash/files/Old Projects/readme.md", QByteArray(4000, 'r'));
        home.write(".local/share/Trash/files/first line\nsecond line.txt", "two lines");
        const QByteArray now =
            QDateTime::currentDateTime().toString("yyyy-MM-ddTHH:mm:ss").toUtf8();
        home.write(".local/share/Trash/info/Old Projects.trashinfo",
                   "[Trash Info]\nPath=/home/anna/Old%20Projects\nDeletionDate=" + now + '\n');
        home.write(".local/share/Trash/info/first line\nsecond line.txt.trashinfo",
                   "[Trash Info]\nPath=/home/anna/first%20line%0Asecond%20line.txt\nDeletionDate=" +
                       now + '\n');
        home.installScript("lsblk",
                           "#!/bin/sh\ncat <<'EOF'\n"
                           "{\"blockdevices\": [{\"name\": \"sda1\", \"path\": \"/dev/sda1\", "
                           "\"size\": 31910789120, "
                           "\"rm\": true, \"hotplug\": true, \"mountpoint\": \"/media/anna/CARD\", "
                           "\"label\": \"CARD\"},"
                           "{\"name\": \"sdb2\", \"path\": \"/dev/sdb2\", \"size\": 999993049088, "
                           "\"rm\": false, \"hotplug\": true, \"mountpoint\": "
                           "\"/media/anna/Backup\", \"label\": \"Backup\"}]}\n"
                           "EOF\n");
        auto provider = std::make_shared<FakeRestorePoints>();
        provider->listing.snapshots = {
            snapshotNamed("com.apple.TimeMachine.2024-03-02-093000.local",
                          QDateTime(QDate(2024, 3, 2), QTime(9, 30))),
            snapshotNamed("com.apple.TimeMachine.manual")};
        provider->listing.bootDevice = "/dev/disk3s1s1";
        setAdminBackendForTesting([](const QString &) { return ShellResult{0, QString()}; });

        MacRecoveryModel vm;
        vm.setVolumeRoots({});
        vm.setRestorePointProvider(provider);
        QStringList opened;
        vm.setFileOpener([&opened](const QString &path) { opened << path; });
        ScreenHarness harness;
        {
            // Not yet built a part at a time (StallWatchdog.h lists it with its figures).
            const StallWatchdog::Allowance listBuild("the Trash card building its 200 rows at once",
                                                     StallWatchdog::kListAllowance);
            QVERIFY(harness.load("recovery/MacRecoveryView.qml", {{"vm", QVariant::fromValue(&vm)}},
                                 QSize(980, 1400)));
            QTRY_VERIFY_WITH_TIMEOUT(vm.drives().size() == 2 && !vm.isScanningTrash() &&
                                         !vm.isScanningSnapshots() && !vm.isScanningDrives(),
                                     kTryLimitMs);
            harness.settle(200);
        }
        QQuickItem *root = harness.window()->contentItem();

        // At most 200 Trash rows, newest first; the status counts them all.
        QCOMPARE(findItem(root, "trashStatus")->property("text").toString(),
                 QStringLiteral("252 items in the Trash."));
        QCOMPARE(shownNamed(root, "recoverItem").size(), 200);
        QVERIFY(showsText(root, "Old Projects"));
        // A name holding a line feed: the whole name on one line, the break shown as a mark.
        const QList<QQuickItem *> names = shownNamed(root, "trashName");
        const auto twoLines = std::find_if(names.cbegin(), names.cend(), [](QQuickItem *name) {
            return name->property("text").toString().startsWith("first line");
        });
        QVERIFY(twoLines != names.cend());
        QCOMPARE((*twoLines)->property("text").toString(),
                 QStringLiteral("first line\u240Asecond line.txt"));
        QCOMPARE((*twoLines)->property("lineCount").toInt(), 1);
        QVERIFY(!showsText(root, "note-249.txt"));
        QVERIFY(
            ScreenQuery::shownTexts(root).contains(QStringLiteral("1 byte · deleted 1 day ago")));

        // The dated restore point by its date; the other by its name.
        QVERIFY(showsText(root, "com.apple.TimeMachine.manual"));
        QVERIFY(showsText(root, "restore point"));
        QCOMPARE(shownNamed(root, "mountSnapshot").size(), 2);
        QVERIFY(shownNamed(root, "unmountSnapshot").isEmpty());
        QVERIFY(press(harness, shownNamed(root, "mountSnapshot").first()));
        QTRY_VERIFY(vm.snapshots().first().mountPoint.has_value());
        QTRY_COMPARE(shownNamed(root, "unmountSnapshot").size(), 1);
        QCOMPARE(shownNamed(root, "openSnapshot").size(), 1);
        QCOMPARE(shownNamed(root, "mountSnapshot").size(), 1);
        QCOMPARE(opened.size(), 1);

        // Drives, with the password note; no hint card, since there is something to bring back.
        QVERIFY(showsText(root, "CARD"));
        QVERIFY(showsText(root, "/dev/sdb2 · " + formatBytes(999993049088)));
        QVERIFY(ScreenQuery::isShown(findItem(root, "passwordNote")));
        QVERIFY(!ScreenQuery::isShown(findItem(root, "noDrives")));
        QVERIFY(!ScreenQuery::isShown(findItem(root, "hintCard")));
        QVERIFY(!harness.savePng("mac-recovery-lists").isEmpty());

        QVERIFY(press(harness, shownNamed(root, "unmountSnapshot").first()));
        QTRY_COMPARE(shownNamed(root, "mountSnapshot").size(), 2);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Nothing anywhere: the hint, the no-drive message, and a start button that waits for a
    // source and a kind of file.
    void emptyStateAndTheStartButton()
    {
        TempHome home;
        home.installScript("lsblk", "#!/bin/sh\necho '{\"blockdevices\": []}'\n");
        auto provider = std::make_shared<FakeRestorePoints>();
        provider->available = false;
        MacRecoveryModel vm;
        vm.setVolumeRoots({});
        vm.setRestorePointProvider(provider);
        vm.setEncryptionProbe([] { return std::optional<bool>(false); });
        ScreenHarness harness;
        QVERIFY(harness.load("recovery/MacRecoveryView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(980, 640)));
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isScanningTrash() && !vm.isScanningSnapshots() &&
                                     !vm.isScanningDrives() && !vm.snapshotStatus().isEmpty(),
                                 kTryLimitMs);
        harness.settle(200);
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(ScreenQuery::isShown(findItem(root, "hintCard")));
#ifndef Q_OS_MACOS
        // An unencrypted start-up disk is not called encrypted.
        QTRY_VERIFY(findItem(root, "hintText")
                        ->property("text")
                        .toString()
                        .contains("The disk this system starts from is not encrypted"));
#endif
        QVERIFY(ScreenQuery::isShown(findItem(root, "noDrives")));
        QVERIFY(!ScreenQuery::isShown(findItem(root, "passwordNote")));
        QCOMPARE(findItem(root, "snapshotStatus")->property("text").toString(),
                 QStringLiteral("Restore points are not available on this system."));
        QCOMPARE(findItem(root, "sourceLine")->property("text").toString(),
                 QStringLiteral("No image or drive chosen"));
        QCOMPARE(findItem(root, "outputLine")->property("text").toString(),
                 QStringLiteral("~/Desktop/Korvane Recovered"));
        QVERIFY(!harness.savePng("mac-recovery-empty").isEmpty());

        auto start = findItem(root, "startCarving");
        QVERIFY(!start->isEnabled());
        vm.setCarveSource(home.write("card.img", QByteArray(3000, 'x')));
        QTRY_VERIFY(start->isEnabled());
        QVERIFY(
            findItem(root, "sourceLine")->property("text").toString().startsWith("card.img · "));
        for (const QVariant &category : vm.categories())
            QVERIFY(
                press(harness, findItem(root, "chip_" + category.toMap().value("id").toString())));
        QTRY_VERIFY(!vm.hasEnabledCategory());
        QVERIFY(!start->isEnabled());
        QVERIFY(press(harness, findItem(root, "chip_pdf")));
        QTRY_VERIFY(start->isEnabled());
        QCOMPARE(vm.carveEnabled(), Carver::Categories{Carver::Category::Pdf});
        QVERIFY(!harness.savePng("mac-recovery-chips").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A run from the start button: controls locked while it goes, then the results.
    void carveAndResults()
    {
        TempHome home;
        home.installScript("lsblk", "#!/bin/sh\necho '{\"blockdevices\": []}'\n");
        MacRecoveryModel vm;
        vm.setVolumeRoots({});
        vm.setRestorePointProvider(std::make_shared<FakeRestorePoints>());
        QStringList opened;
        QStringList revealed;
        vm.setFileOpener([&opened](const QString &path) { opened << path; });
        vm.setRevealer([&revealed](const QString &path) { revealed << path; });
        vm.setCarveSource(home.write("card.img", cardImage()));
        vm.setCarveOutput(home.file("Recovered"));
        ScreenHarness harness;
        QVERIFY(harness.load("recovery/MacRecoveryView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(980, 1200)));
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isScanningDrives() && !vm.isScanningSnapshots(), kTryLimitMs);
        QQuickItem *root = harness.window()->contentItem();

        QVERIFY(press(harness, findItem(root, "startCarving")));
        QVERIFY(vm.isCarving());
        harness.settle(20);
        QVERIFY(!findItem(root, "chip_image")->isEnabled());
        QVERIFY(!findItem(root, "changeOutput")->isEnabled());
        QVERIFY(!findItem(root, "chooseSource")->isEnabled());
        QVERIFY(ScreenQuery::isShown(findItem(root, "stopCarving")));
        QVERIFY(findItem(root, "carveStatus")->property("text").toString().endsWith(" found"));
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isCarving(), kTryLimitMs);
        harness.settle(300);

        QCOMPARE(vm.recoveredCount(), 5);
        QCOMPARE(findItem(root, "carveStatus")->property("text").toString(),
                 "Recovered 5 files to " + home.file("Recovered") + ".");
        QCOMPARE(findItem(root, "photosCount")->property("text").toString(),
                 QStringLiteral("Photos · 4"));
        QCOMPARE(findItem(root, "othersCount")->property("text").toString(),
                 QStringLiteral("Other files · 1"));
        QCOMPARE(shownNamed(root, "photoCell").size(), 4);
        QCOMPARE(shownNamed(root, "otherResult").size(), 1);
        QVERIFY(findItem(root, "chip_image")->isEnabled());
        // The pictures are drawn once decoded.
        const auto allDrawn = [root] {
            const QList<QQuickItem *> pictures = itemsNamed(root, "thumbPicture");
            return !pictures.isEmpty() &&
                   std::all_of(pictures.cbegin(), pictures.cend(), [](QQuickItem *p) {
                       return p->property("status").toInt() == int(CarveThumbImage::Status::Ready);
                   });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allDrawn(), kTryLimitMs);
        harness.settle(100);
        QVERIFY(!harness.savePng("mac-recovery-results").isEmpty());

        QVERIFY(press(harness, shownNamed(root, "photoCell").first()));
        QCOMPARE(opened, QStringList{vm.recovered().at(3).path}); // the latest photo comes first
        QVERIFY(press(harness, shownNamed(root, "otherResult").first()));
        QCOMPARE(opened.last(), vm.recovered().last().path);
        QVERIFY(press(harness, findItem(root, "revealOutput")));
        QCOMPARE(revealed.last(), home.file("Recovered"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void largestTextAtTheSmallestWindow()
    {
        TempHome home;
        home.installScript("lsblk", "#!/bin/sh\necho '{\"blockdevices\": []}'\n");
        AppSettings::instance()->setTextScale(4);
        MacRecoveryModel vm;
        vm.setVolumeRoots({});
        vm.setRestorePointProvider(std::make_shared<FakeRestorePoints>());
        vm.setCarveSource("/dev/rdisk4");
        ScreenHarness harness;
        QVERIFY(harness.load("recovery/MacRecoveryView.qml", {{"vm", QVariant::fromValue(&vm)}},
                             QSize(780, 640)));
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isScanningDrives() && !vm.isScanningSnapshots(), kTryLimitMs);
        harness.settle(200);
        QQuickItem *root = harness.window()->contentItem();
        QCOMPARE(findItem(root, "sourceLine")->property("text").toString(),
                 QStringLiteral("rdisk4 · raw device"));
        // The start button stays inside the card.
        auto start = findItem(root, "startCarving");
        ScreenQuery::scrollIntoView(start);
        harness.settle(100);
        const QPointF right = start->mapToScene(QPointF(start->width(), 0));
        QVERIFY(right.x() <= harness.window()->width());
        QVERIFY(!harness.savePng("mac-recovery-largest-text").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Inside the real window, reached from the sidebar: a Trash item put back, a carve over a
    // card image with results, and a long carve stopped part way.
    void inTheWindow()
    {
        TempHome home;
        home.installScript("lsblk", "#!/bin/sh\necho '{\"blockdevices\": []}'\n");
        home.write(".local/share/Trash/files/holiday\nsnap.jpg", picture(Qt::cyan));
        const QString desktop = home.mkdir("Desktop");
        AppModel model;
        MacRecoveryModel *vm = model.macRecovery();
        vm->setVolumeRoots({});
        QStringList opened;
        vm->setFileOpener([&opened](const QString &path) { opened << path; });
        vm->setRevealer([](const QString &) {});
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QVERIFY(press(harness, findItem(root, "row-recover")));
        QQuickItem *card = nullptr;
        QTRY_VERIFY([&] {
            for (QQuickItem *item : ScreenQuery::itemsOfType(root, "SubFeatureCard")) {
                if (item->property("sub").value<Sub>().module == Module::RecoveryMac)
                    card = item;
            }
            return card != nullptr;
        }());
        QVERIFY(press(harness, card));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(root, "recoveryScroll") && !vm->isScanningTrash() &&
                                     vm->trashItems().size() == 1,
                                 kTryLimitMs);
        harness.settle(200);

        // Put the Trash item back through the folder panel.
        QVERIFY(press(harness, shownNamed(root, "recoverItem").first()));
        auto dialog = ScreenQuery::findByProperty(root, "objectName", "restoreFolderDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(),
                 QStringLiteral("Choose where to put “holiday\u240Asnap.jpg”"));
        QVERIFY(ChooserDriver::choose(dialog, desktop));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(desktop + "/holiday\nsnap.jpg"), kTryLimitMs);
        QTRY_COMPARE(findItem(root, "restoreMessage")->property("text").toString(),
                     QStringLiteral("Recovered “holiday\u240Asnap.jpg” to Desktop."));
        QTRY_VERIFY_WITH_TIMEOUT(vm->trashItems().isEmpty() && !vm->isScanningTrash(), kTryLimitMs);

        // A card image carved into a folder of the test.
        vm->setCarveSource(home.write("card.img", cardImage()));
        vm->setCarveOutput(home.file("Recovered"));
        QVERIFY(press(harness, findItem(root, "startCarving")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isCarving(), kTryLimitMs);
        QTRY_COMPARE(shownNamed(root, "photoCell").size(), 4);
        QVERIFY(press(harness, shownNamed(root, "otherResult").first()));
        QCOMPARE(opened.size(), 1);
        QVERIFY(!harness.savePng("mac-recovery-window").isEmpty());

        // A long one, stopped part way: what it found stays, and the line says it was stopped.
        // A terabyte (of holes, which cost no disk): read whole, however fast, long after the
        // stop, however loaded the machine that presses it.
        const QString big = home.writeSparse("big.img", 1LL << 40);
        vm->setCarveSource(big);
        vm->setCarveOutput(home.file("Stopped"));
        QVERIFY(press(harness, findItem(root, "startCarving")));
        QVERIFY(vm->isCarving());
        harness.settle(20);
        QVERIFY(press(harness, findItem(root, "stopCarving")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isCarving(), kTryLimitMs);
        QTRY_VERIFY(
            findItem(root, "carveStatus")->property("text").toString().startsWith("Stopped"));
        QVERIFY(vm->carveScanned() < vm->carveTotal());

        // Into a folder that can't take a file (a file of the user's stands in its place): the
        // line says what was found and why none was written, and the file stays as it was.
        const QString blocker = home.write("Blocked", "a file of the user's");
        vm->setCarveSource(home.file("card.img"));
        vm->setCarveOutput(blocker);
        QVERIFY(press(harness, findItem(root, "startCarving")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isCarving(), kTryLimitMs);
        QTRY_COMPARE(findItem(root, "carveStatus")->property("text").toString(),
                     "Found 5 files, but none could be written to " + blocker +
                         ": something that is not a folder stands where the recovery folder "
                         "should be.");
        QCOMPARE(vm->recoveredCount(), 0);
        QFile kept(blocker);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("a file of the user's"));
        harness.settle(100);
        QVERIFY(!harness.savePng("mac-recovery-not-written").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(MacRecoveryViewTest)
#include "tst_MacRecoveryView.moc"
