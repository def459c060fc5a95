#include "AdminCommand.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "BackupPhotoAccess.h"
#include "BackupProgress.h"
#include "ChooserDriver.h"
#include "ChooserPanel.h"
#include "DeviceCardFormat.h"
#include "DeviceModel.h"
#include "DevicesScreen.h"
#include "FakeDevices.h"
#include "GatheredMedia.h"
#include "Files.h"
#include "HomebrewPrefix.h"
#include "Module.h"
#include "PhoneBackupFixture.h"
#include "SyntheticBackup.h"
#include "PlainBackup.h"
#include "PrivateTemp.h"
#include "ScreenHarness.h"
#include "RunningWork.h"
#include "ScreenQuery.h"
#include "SystemWords.h"
#include "TextFit.h"
#include "Shell.h"
#include "StallWatchdog.h"
#include "Sub.h"
#include "TempHome.h"
#include "TreeSnapshot.h"
#include "VisibleText.h"
#include "Volumes.h"

#include "SettingsStore.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPromise>
#include <QQuickItem>
#include <QScopeGuard>
#include <QtTest>

#include <signal.h>

using ScreenQuery::findItem;
using ScreenQuery::isShown;
using ScreenQuery::itemsNamed;
using ScreenQuery::shownItem;
using ScreenQuery::shownNamed;
using Device = DeviceModel::Device;

namespace {

// Quick ticks and pauses, so stalls and retries take a moment rather than a minute.
DeviceModel::BackupTimings quickTimings()
{
    DeviceModel::BackupTimings t;
    t.tickMs = 50;
    t.stallSeconds = 0.6;
    t.retryPauseMs = 50;
    t.reconnectPauseMs = 50;
    return t;
}

// The stand-in phone tools and the archive drive in a throwaway home.
struct Phones
{
    explicit Phones(const QString &scenario) : fakes(home)
    {
        fakes.setScenario(scenario);
        drive = home.mkdir(QStringLiteral("Storage"));
        SettingsStore::setValue(QStringLiteral("vxArchiveDrive"), drive);
    }
    ~Phones() { setMountTestForTesting({}); }

    void mountDrive() const
    {
        const QString mounted = drive;
        setMountTestForTesting([mounted](const QString &p) { return p == mounted; });
    }
    // The script launch n of the stand-in backup tool plays.
    void script(int launch, const QStringList &lines) const
    {
        home.write(QStringLiteral("fakedevice/backup/%1").arg(launch),
                   lines.join(u'\n').toUtf8() + '\n');
    }
    [[nodiscard]] QList<QStringList> callsOf(const QString &tool) const
    {
        QList<QStringList> out;
        for (const QStringList &call : fakes.calls()) {
            if (call.constFirst() == tool)
                out.append(call.mid(1));
        }
        return out;
    }

    TempHome home;
    FakeDevices fakes;
    QString drive;
};

bool shows(QQuickItem *root, const QString &text)
{
    return ScreenQuery::shownTexts(root).contains(text);
}

QString textOf(QQuickItem *root, const QString &name)
{
    auto item = findItem(root, name);
    return item ? item->property("text").toString() : QString();
}

bool press(ScreenHarness &harness, QObject *item)
{
    if (!item)
        return false;
    // Twice: a layout that was still settling may move the item after the first scroll.
    for (int i = 0; i < 2; ++i) {
        harness.settle(60);
        ScreenQuery::scrollIntoView(item);
    }
    harness.settle(60);
    return ScreenQuery::clickItem(harness.window(), item);
}

// The item of that name once it is shown (what a step shows may come a turn of the event loop
// after the state the test waited for), pressed as above.
bool press(ScreenHarness &harness, QQuickItem *root, const char *name)
{
    QObject *shown =
        ScreenQuery::awaitShownByProperty(root, "objectName", QString::fromLatin1(name));
    return press(harness, qobject_cast<QQuickItem *>(shown));
}

// Whether the item's own tip is open now (the attached ToolTip answers for its item only).
bool attachedToolTipShown(QQuickItem *item)
{
    for (const QObject *child : item->children())
        if (child->inherits("QQuickToolTipAttached"))
            return child->property("visible").toBool();
    return false;
}

// The pointer put back on an item where it is now (rows above it may still be settling),
// until the item's attached tip shows. A move to where the pointer is already is no move, so
// each try nudges it by a pixel.
bool tipShowsUnderPointer(QQuickWindow *window, QQuickItem *item)
{
    int nudge = 0;
    return QTest::qWaitFor(
        [&] {
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseMove(window, centre.toPoint() + QPoint(++nudge % 2, 0));
            return attachedToolTipShown(item);
        },
        kTryLimitMs);
}

// A button of the dialog that is open (dialogs live in the window's overlay).
Found<QQuickItem> dialogButton(ScreenHarness &harness, const char *dialog, const char *button)
{
    auto popup = ScreenQuery::findByProperty(harness.window()->contentItem(), "objectName",
                                             QString::fromLatin1(dialog));
    if (!popup || !popup->property("opened").toBool())
        return nullptr;
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    QQuickItem *background = content ? content->parentItem() : nullptr;
    return background ? findItem(background, QString::fromLatin1(button)) : nullptr;
}

// The real window at its smallest size, over the app's own model.
bool loadWindow(ScreenHarness &harness, AppModel &model)
{
    return harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&model)}},
                        QSize(980, 640));
}

// Opens the phone screen from the sidebar inside the real window: Data Recovery, then the
// iPhone & iPad card.
Found<QQuickItem> openFromSidebar(ScreenHarness &harness)
{
    QQuickItem *root = harness.rootItem();
    if (!press(harness, findItem(root, "row-recover")))
        return nullptr;
    QQuickItem *card = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QQuickItem *item : ScreenQuery::itemsOfType(root, "SubFeatureCard")) {
                if (item->property("sub").value<Sub>().module == Module::Devices)
                    card = item;
            }
            return card != nullptr;
        },
        kTryLimitMs);
    if (!press(harness, card))
        return nullptr;
    (void)QTest::qWaitFor([&] { return findItem(root, "devicesScroll") != nullptr; }, kTryLimitMs);
    return findItem(root, "devicesScroll");
}

QVariantMap modelOf(DeviceModel &vm)
{
    return {{"vm", QVariant::fromValue(&vm)}};
}

Device phone(const QString &udid, const QString &name, bool paired = true)
{
    Device d;
    d.udid = udid;
    d.name = name;
    d.product = QStringLiteral("iPhone15,2");
    d.version = QStringLiteral("17.4.1");
    d.deviceClass = QStringLiteral("iPhone");
    d.capacityTotal = 128'000'000'000;
    d.capacityUsed = 100'000'000'000;
    d.freeSpaceRead = true;
    d.batteryPercent = 54;
    d.paired = paired;
    return d;
}

const QString kBackupRoot = QStringLiteral("Library/Application Support/MobileSync/Backup/");
const QString kPassword = QStringLiteral("harbour lights");

// The listed backup's row button.
Found<QQuickItem> backupRow(QQuickItem *root, const QString &folder)
{
    for (QQuickItem *item : itemsNamed(root, QStringLiteral("backupRow"))) {
        if (item->property("folder").toString() == folder)
            return item;
    }
    return nullptr;
}

// The phone screen's start has ended: its backups are listed, the look for the phone tools has
// answered and, where they are there, the look for devices that follows has too. Until then
// that look holds every backup row (a click on one is dropped), and its answer takes the status
// line.
bool startEnded(const DeviceModel *vm, const Phones &phones)
{
    return !vm->isWorking() && vm->toolsChecked() && !vm->isCheckingTools() &&
           (!vm->toolsInstalled() || !phones.callsOf(QStringLiteral("idevice_id")).isEmpty());
}

// The same for a screen whose tool folder holds no phone tools: the look for them has
// answered, so nothing holds the backup rows any more.
bool startEnded(const DeviceModel &vm)
{
    return !vm.isWorking() && vm.toolsChecked() && !vm.isCheckingTools() && !vm.toolsInstalled();
}

// The phone screen inside the real window, opened from the sidebar, once every backup of
// folders is listed and the screen's start has ended.
bool showPhoneScreen(ScreenHarness &harness, AppModel &model, const Phones &phones,
                     const QStringList &folders)
{
    DeviceModel *vm = model.deviceModel();
    vm->setToolFolders({phones.fakes.folder()});
    if (!loadWindow(harness, model) || !openFromSidebar(harness))
        return false;
    QQuickItem *root = harness.rootItem();
    return QTest::qWaitFor(
        [&] {
            return startEnded(vm, phones) &&
                   std::all_of(folders.cbegin(), folders.cend(), [&](const QString &folder) {
                       return backupRow(root, folder) != nullptr;
                   });
        },
        kTryLimitMs);
}

QStringList tableRow(QObject *view, int index)
{
    const auto result = view->property("result").value<QueryResult>();
    return result.row(index);
}

QByteArray folderHash(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            hash.addData(path.toUtf8());
            hash.addData(file.readAll());
        }
    }
    return hash.result();
}

// Takes the file manager's place: the folders the app asks to show.
class FolderCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

QStringList privateTempEntries()
{
    return QDir(privateTempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray smallJpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

const QString kInstagram = QStringLiteral("AppDomain-com.burbn.instagram");
const QString kSnapchat = QStringLiteral("AppDomain-com.toyopagroup.picaboo");
const QByteArray kVoicemail1 = QByteArray("#!AMR\n") + QByteArray(600, 'a');
const QByteArray kVoicemail2 = QByteArray("#!AMR\n") + QByteArray(900, 'b');

// Voicemail recordings, an app with a picture and a voice note, and Snapchat, beside the
// fixture's files.
QList<PlainBackup::File> mediaExtras()
{
    const QString home = QStringLiteral("HomeDomain");
    return {{home, "Library/Voicemail/1.amr", kVoicemail1},
            {home, "Library/Voicemail/2.amr", kVoicemail2},
            {home, "Library/Voicemail/voicemail.db",
             PlainBackup::databaseBytes("CREATE TABLE voicemail(ROWID INTEGER PRIMARY KEY);")},
            {kInstagram, "Media/story.jpg", smallJpeg()},
            {kInstagram, "Documents/voice note.m4a", QByteArray(1500, 'v')},
            {kSnapchat, "Documents/scdb-27.sqlite3", QByteArray(300, 's')}};
}

// The row of the apps card showing this app.
Found<QQuickItem> appRow(QQuickItem *root, const QString &name)
{
    for (QQuickItem *row : itemsNamed(root, QStringLiteral("appDataRow"))) {
        if (textOf(row, "appDataName") == name)
            return row;
    }
    return nullptr;
}

QString appName(const DeviceModel &vm, const QString &domain)
{
    for (const DeviceModel::AppEntry &entry : vm.appEntries()) {
        if (entry.domain == domain)
            return entry.name;
    }
    return {};
}

// The gathered media row of the file with this name.
Found<QQuickItem> mediaRow(QQuickItem *root, const QString &name)
{
    for (QQuickItem *row : itemsNamed(root, QStringLiteral("mediaRow"))) {
        if (isShown(row) && textOf(row, "mediaName") == name)
            return row;
    }
    return nullptr;
}

// The file manager's "show items" call, recorded in the home's file "revealed".
QString recordReveals(const TempHome &home)
{
    const QString reveal = home.file(QStringLiteral("revealed"));
    home.installScript(QStringLiteral("dbus-send"),
                       "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done >> '" + reveal.toUtf8() +
                           "'\n");
    return reveal;
}

bool revealed(const QString &record, const QString &path)
{
    return QString::fromUtf8(fileBytes(record))
        .contains(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
}

// Urls handed to the system's opener while it lives.
struct OpenedUrls
{
    OpenedUrls()
    {
        GatheredMedia::setUrlOpenerForTesting([this](const QUrl &url) {
            urls.append(url);
            return opens;
        });
    }
    ~OpenedUrls() { GatheredMedia::setUrlOpenerForTesting({}); }
    QList<QUrl> urls;
    bool opens = true; // whether an app was found for them
};

// Whether the page's own start ended within its limit: it reads the backups, then, with the
// tools and no device listed, the devices. A row that sets the lists itself does so after it,
// or a late reading replaces them (waiting for the model to be idle alone can pass before the
// start began, or between its two readings).
bool pageStartEnded(const DeviceModel &vm, bool tools)
{
    using L = DeviceModel::ListState;
    return QTest::qWaitFor(
        [&] {
            return vm.backupListing() == L::Read && (!tools || vm.deviceListing() == L::Read) &&
                   !vm.isWorking() && vm.toolsChecked() && !vm.isCheckingTools();
        },
        kTryLimitMs);
}

} // namespace

class TestDevicesView : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        AppSettings::instance()->setTextScale(0);
        setAdminBackendForTesting({});
    }

    // --- What the card and the progress panel show

    void batteryBands_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("symbol");

        QTest::newRow("unknown") << -1 << "";
        QTest::newRow("0") << 0 << "battery.0";
        QTest::newRow("12") << 12 << "battery.0";
        QTest::newRow("13") << 13 << "battery.25";
        QTest::newRow("37") << 37 << "battery.25";
        QTest::newRow("38") << 38 << "battery.50";
        QTest::newRow("62") << 62 << "battery.50";
        QTest::newRow("63") << 63 << "battery.75";
        QTest::newRow("87") << 87 << "battery.75";
        QTest::newRow("88") << 88 << "battery.100";
        QTest::newRow("100") << 100 << "battery.100";
    }

    void batteryBands()
    {
        QFETCH(int, percent);
        QFETCH(QString, symbol);
        QCOMPARE(DeviceCardFormat::batterySymbol(percent), symbol);
    }

    // The tool's line, read by the run's parser, shows as the tool's own whole percent.
    void shownPercent_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");

        QTest::newRow("no line yet") << ""
                                     << "…";
        QTest::newRow("29") << "[===       ] 29% (1.1 GB/3.8 GB)"
                            << "29%";
        QTest::newRow("57") << "[=====     ] 57% Finished"
                            << "57%";
        QTest::newRow("58") << "58%"
                            << "58%";
        QTest::newRow("a fraction just below one half") << "49.99%"
                                                        << "49%";
        QTest::newRow("one half") << "50%"
                                  << "50%";
        QTest::newRow("99") << "99%"
                            << "99%";
        QTest::newRow("done") << "100%"
                              << "100%";
        QTest::newRow("zero") << "0% Started"
                              << "0%";
    }

    void shownPercent()
    {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        DeviceModel model;
        if (const std::optional<double> percent = BackupProgress::parsePercent(line))
            model.setBackupPercent(*percent / 100.0);
        QCOMPARE(DeviceCardFormat::percentText(model.backupPercentShown()), shown);
    }

    void transferLine_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("transfer"); // empty: the detail is shown as it is

        QTest::newRow("bar with sizes") << "[====      ] 41% (1.1 GB/2.7 GB)"
                                        << "1.1 GB of 2.7 GB";
        QTest::newRow("ends in sizes") << "Receiving (312.4 MB/1.2 GB)"
                                       << "312.4 MB of 1.2 GB";
        QTest::newRow("no slash between") << "Receiving files (done)"
                                          << "";
        QTest::newRow("close before open") << "a) b (c/d"
                                           << "";
        QTest::newRow("every slash") << "(a/b/c)"
                                     << "a of b of c";
        QTest::newRow("slash outside") << "a/b (c)"
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void transferLine()
    {
        QFETCH(QString, detail);
        QFETCH(QString, transfer);
        QCOMPARE(DeviceCardFormat::transferText(detail), transfer);
    }

    void cardTexts()
    {
        QCOMPARE(DeviceCardFormat::deviceSymbol(QStringLiteral("iPad")), QStringLiteral("ipad"));
        QCOMPARE(DeviceCardFormat::deviceSymbol(QStringLiteral("AppleTV")),
                 QStringLiteral("appletv"));
        QCOMPARE(DeviceCardFormat::deviceSymbol(QStringLiteral("Watch")), QStringLiteral("iphone"));
        QCOMPARE(DeviceCardFormat::subtitle(QStringLiteral("iPhone 14 Pro"), QStringLiteral("17.4"),
                                            QStringLiteral("21E236")),
                 QStringLiteral("iPhone 14 Pro · iOS 17.4 (21E236)"));
        QCOMPARE(DeviceCardFormat::subtitle(QStringLiteral("iPhone99,9"), QStringLiteral("18.0"),
                                            QString()),
                 QStringLiteral("iPhone99,9 · iOS 18.0"));
        // Values the device didn't give (a locked phone) leave no bare separator behind.
        QCOMPARE(DeviceCardFormat::subtitle(QString(), QString(), QString()), QString());
        QCOMPARE(DeviceCardFormat::subtitle(QStringLiteral("iPhone 14 Pro"), QString(), QString()),
                 QStringLiteral("iPhone 14 Pro"));
        QCOMPARE(DeviceCardFormat::subtitle(QString(), QStringLiteral("17.4"), QString()),
                 QStringLiteral("iOS 17.4"));
        QCOMPARE(DeviceCardFormat::chips(QString(), QString(), QStringLiteral("ab12c")),
                 QStringList{QStringLiteral("UDID ab12c…")});
        QCOMPARE(DeviceCardFormat::chips(QStringLiteral("F2L"), QStringLiteral("a4:83"),
                                         FakeDevices::kAnna),
                 (QStringList{"Serial F2L", "Wi-Fi a4:83", "UDID 00008110…"}));
        QCOMPARE(DeviceCardFormat::storageLine(1'000'000'000, 4'000'000'000),
                 formatBytes(1'000'000'000) + " used of " + formatBytes(4'000'000'000) + "  ·  " +
                     formatBytes(3'000'000'000) + " free");
        // Free space not read: no figure of used or free space is made up.
        QCOMPARE(DeviceCardFormat::storageLine(0, 4'000'000'000, false),
                 formatBytes(4'000'000'000) + " in all  ·  free space not read");
        // The name the device gives itself stays on the card's one line, in its own order.
        QCOMPARE(DeviceCardFormat::shownName(QStringLiteral("Anna's\niPhone\u202Eelif")),
                 QStringLiteral("Anna's\u240AiPhone[U+202E]elif"));
        QCOMPARE(DeviceCardFormat::shownName(QString(500, u'a')), QString(400, u'a') + u'\u2026');
        QCOMPARE(DeviceCardFormat::usedFraction(1, 0), 0.0);
        QCOMPARE(DeviceCardFormat::usedFraction(5, 4), 1.0);
    }

    void dataViewsAndRecords()
    {
        QCOMPARE(DevicesScreen::dataViewTitle(QStringLiteral("none")), QString());
        QCOMPARE(DevicesScreen::dataViewTitle(QStringLiteral("calls")),
                 QStringLiteral("Call & FaceTime log"));
        QCOMPARE(DevicesScreen::dataViewTitle(QStringLiteral("voicememos")),
                 QStringLiteral("Voice Memos"));
        QCOMPARE(DevicesScreen::dataViewTitle(QStringLiteral("Calls")), QString());
        for (int v = int(DevicesScreen::DataView::None); v <= int(DevicesScreen::DataView::Mail);
             ++v) {
            const auto view = DevicesScreen::DataView(v);
            QCOMPARE(DevicesScreen::dataViewFromRaw(DevicesScreen::toRaw(view)), view);
        }
        // Every record opens a sheet of its own, even for the same file.
        const DBItem a = DevicesScreen::makeDBItem(QStringLiteral("/tmp/x.db"));
        const DBItem b = DevicesScreen::makeDBItem(QStringLiteral("/tmp/x.db"));
        QVERIFY(a.id != b.id);
        QCOMPARE(a.path(), QStringLiteral("/tmp/x.db"));
    }

    // --- The page's sections and when each is there

    void sections_data()
    {
        QTest::addColumn<bool>("tools");
        QTest::addColumn<int>("devices");
        QTest::addColumn<bool>("working");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<bool>("log");
        QTest::addColumn<QString>("backup"); // "", "listed", "outside", "encrypted outside"
        QTest::addColumn<bool>("domains");
        QTest::addColumn<bool>("photos");
        QTest::addColumn<QStringList>("shown");

        const QStringList always = {"section:header", "section:backups"};
        QTest::newRow("tools missing") << false << 0 << false << "" << false << "" << false << false
                                       << (always + QStringList{"section:tools"});
        QTest::newRow("tools missing, a device listed")
            << false << 1 << false << "" << false << "" << false << false
            << (always + QStringList{"section:tools"});
        QTest::newRow("no device") << true << 0 << false << "" << false << "" << false << false
                                   << (always + QStringList{"section:placeholder"});
        QTest::newRow("two devices") << true << 2 << false << "" << false << "" << false << false
                                     << (always + QStringList{"deviceCard", "deviceCard"});
        QTest::newRow("progress while working")
            << true << 1 << true << "Looking for devices…" << false << "" << false << false
            << (always + QStringList{"deviceCard", "section:progress"});
        QTest::newRow("progress left after work")
            << true << 1 << false << "Looking for devices…" << true << "" << false << false
            << (always + QStringList{"deviceCard", "section:log"});
        QTest::newRow("listed backup open")
            << true << 1 << false << "" << false << "listed" << true << false
            << (always + QStringList{"deviceCard", "section:important", "section:security",
                                     "section:deleted"});
        QTest::newRow("backup opened from elsewhere")
            << true << 1 << false << "" << false << "outside" << true << false
            << (always + QStringList{"deviceCard", "section:contents", "section:important",
                                     "section:security", "section:deleted"});
        QTest::newRow("encrypted, domains not read yet")
            << true << 0 << false << "" << false << "encrypted outside" << false << false
            << (always + QStringList{"section:placeholder", "section:contents"});
        QTest::newRow("photos requested")
            << true << 0 << false << "" << false << "" << false << true
            << (always + QStringList{"section:placeholder", "gallery"});
    }

    void sections()
    {
        QFETCH(bool, tools);
        QFETCH(int, devices);
        QFETCH(bool, working);
        QFETCH(QString, progress);
        QFETCH(bool, log);
        QFETCH(QString, backup);
        QFETCH(bool, domains);
        QFETCH(bool, photos);
        QFETCH(QStringList, shown);

        Phones phones(QStringLiteral("none"));
        DeviceModel vm;
        vm.setToolFolders({tools ? phones.fakes.folder() : phones.home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 900)));
        QVERIFY(pageStartEnded(vm, tools));

        QList<Device> listed;
        for (int i = 0; i < devices; ++i)
            listed << phone(QStringLiteral("0000811%1-0000000000000000").arg(i),
                            QStringLiteral("Phone %1").arg(i));
        vm.setDevices(listed);
        vm.setWorking(working);
        vm.setProgress(progress);
        if (log)
            vm.setLog({QStringLiteral("idevice_id: one line")});
        if (!backup.isEmpty()) {
            const QString folder = QStringLiteral("/backups/") + backup;
            DeviceModel::BackupRef ref;
            ref.folder = QStringLiteral("/backups/listed");
            ref.name = QStringLiteral("Listed");
            vm.setExistingBackups({ref});
            vm.setBackupPath(folder);
            vm.setCurrentEncrypted(backup.startsWith(u"encrypted"));
        }
        if (domains) {
            DeviceModel::DomainSummary d;
            d.domain = QStringLiteral("HomeDomain");
            d.files = 3;
            vm.setDomains({d});
        }
        vm.setPhotosRequested(photos);
        harness.settle(100);

        QQuickItem *root = harness.rootItem();
        QStringList found;
        for (QQuickItem *item : ScreenQuery::findItems(root, [](QQuickItem *item) {
                 const QString name = item->objectName();
                 return name.startsWith(u"section:") || name == u"deviceCard" ||
                        name == u"gallery" || name == u"result";
             })) {
            const QVariant condition = item->property("shown");
            if (condition.isValid() ? condition.toBool() : item->isVisible())
                found << item->objectName();
        }
        found.sort();
        shown.sort();
        QVERIFY2(found == shown, qPrintable(QStringLiteral("shown: %1; expected: %2")
                                                .arg(found.join(u", "), shown.join(u", "))));
        // Scan needs the tools and an idle model.
        QCOMPARE(findItem(root, "scanDevices")->isEnabled(), tools && !working);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // An empty list says nothing is there only once it was read: before and while the
    // devices or the backups are read, the page says it is looking; tools that didn't answer
    // leave the devices unknown.
    void emptyListsSayWhatWasRead_data()
    {
        using L = DeviceModel::ListState;
        QTest::addColumn<L>("devices");
        QTest::addColumn<L>("backups");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("noBackups");

        const QString none =
            QStringLiteral("No backups found. Use “Open a folder…” to point at one.");
        const QString looking = QStringLiteral("Looking for backups…");
        QTest::newRow("nothing read yet")
            << L::NotRead << L::NotRead << "Looking for devices…" << looking;
        QTest::newRow("both being read")
            << L::Reading << L::Reading << "Looking for devices…" << looking;
        QTest::newRow("backups read, devices being read")
            << L::Reading << L::Read << "Looking for devices…" << none;
        QTest::newRow("both read, none there")
            << L::Read << L::Read << "No device connected" << none;
        QTest::newRow("device tools didn't answer")
            << L::Unanswered << L::Read << "Devices not read" << none;
    }

    void emptyListsSayWhatWasRead()
    {
        using L = DeviceModel::ListState;
        QFETCH(L, devices);
        QFETCH(L, backups);
        QFETCH(QString, placeholder);
        QFETCH(QString, noBackups);
        Phones phones(QStringLiteral("none"));
        DeviceModel vm;
        vm.setToolFolders({phones.fakes.folder()});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 900)));
        // The page's own start has read both lists; then they stand as the row says.
        QTRY_VERIFY_WITH_TIMEOUT(vm.deviceListing() == L::Read && !vm.isWorking(), kTryLimitMs);
        QCOMPARE(vm.backupListing(), L::Read);
        vm.setDeviceListing(devices);
        vm.setBackupListing(backups);
        harness.settle(50);
        QQuickItem *root = harness.rootItem();
        QVERIFY(isShown(findItem(root, "section:placeholder")));
        QCOMPARE(findItem(root, "section:placeholder")->property("title").toString(), placeholder);
        QCOMPARE(textOf(root, "noBackups"), noBackups);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A phone whose free space was not read shows its capacity and says so: no bar filled as
    // used, no "0 bytes free".
    void storageWithoutFreeSpace()
    {
        TempHome home;
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 900)));
        Device unread = phone(QStringLiteral("00008110-0000000000000001"), "Anna's iPhone");
        unread.capacityUsed = 0;
        unread.freeSpaceRead = false;
        vm.setToolsInstalled(true);
        vm.setDevices({unread});
        QQuickItem *root = harness.rootItem();
        QTRY_VERIFY(isShown(findItem(root, "storageLine")));
        QCOMPARE(textOf(root, "storageLine"),
                 formatBytes(unread.capacityTotal) + " in all  ·  free space not read");
        QVERIFY(!isShown(findItem(root, "storageUsed")));
        QVERIFY(!harness.savePng("devices-free-space-not-read").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Each refresh says it is reading from the moment it is asked, and what it came to.
    void listingsFollowTheirReading()
    {
        using L = DeviceModel::ListState;
        Phones phones(QStringLiteral("hanging"));
        DeviceModel vm;
        vm.setToolFolders({phones.fakes.folder()});
        vm.setQueryTimeLimit(500);
        QCOMPARE(vm.deviceListing(), L::NotRead);
        QCOMPARE(vm.backupListing(), L::NotRead);
        // Every state it says, in order: a quick answer may come before the call returns (the
        // follow-up runs at once when the work is done already), so none is read in passing.
        QList<L> backupStates;
        QList<L> deviceStates;
        connect(&vm, &DeviceModel::backupListingChanged, this,
                [&] { backupStates << vm.backupListing(); });
        connect(&vm, &DeviceModel::deviceListingChanged, this,
                [&] { deviceStates << vm.deviceListing(); });
        vm.startRefreshBackups();
        QTRY_COMPARE_WITH_TIMEOUT(vm.backupListing(), L::Read, kTryLimitMs);
        QCOMPARE(backupStates, (QList<L>{L::Reading, L::Read}));
        vm.startRefreshDevices();
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isWorking(), kTryLimitMs);
        QCOMPARE(deviceStates, (QList<L>{L::Reading, L::Unanswered}));
        vm.setQueryTimeLimit(DeviceTools::kQueryLimitMs);
        phones.fakes.setScenario(QStringLiteral("none"));
        vm.startRefreshDevices();
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isWorking(), kTryLimitMs);
        QCOMPARE(vm.deviceListing(), L::Read);
    }

    // The result area: the map only for a location log with rows, the table for any result;
    // a new result scrolls to it even with the same number of rows.
    // Photos that arrive while the page is still scrolling to the gallery for their request
    // bring the gallery's top to the top all the same, once the grid has grown.
    void galleryScrollAfterALoadEndsMidScroll()
    {
        Phones phones(QStringLiteral("none"));
        DeviceModel vm;
        vm.setToolFolders({phones.fakes.folder()});
        // The tiles' reads never answer: the grid keeps all its tiles.
        QPromise<std::optional<QByteArray>> never;
        never.start();
        BackupPhotoAccess::setDataReader(
            [&never](const DeviceModelBackupPhoto &) { return never.future(); });
        const auto restore = qScopeGuard([&never] {
            BackupPhotoAccess::setDataReader({});
            never.finish();
        });
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QVERIFY(pageStartEnded(vm, true));
        QQuickItem *root = harness.rootItem();
        auto scroll = findItem(root, "devicesScroll");
        auto animation = ScreenQuery::findByProperty(root, "objectName", "pageScroll");
        QVERIFY(animation);

        vm.setPhotosRequested(true);
        vm.setLoadingPhotos(true);
        QTRY_VERIFY(animation->property("running").toBool());
        QList<DeviceModelBackupPhoto> photos;
        for (int i = 0; i < 60; ++i) {
            DeviceModelBackupPhoto p;
            p.id = QString::number(i);
            p.name = QStringLiteral("IMG_%1.JPG").arg(i);
            p.domain = QStringLiteral("CameraRollDomain");
            p.bytes = 2'000'000;
            photos.append(p);
        }
        vm.setBackupPhotos(photos);
        vm.setLoadingPhotos(false);
        // The first scroll ends before the page has taken in the loaded photos (as on a busy
        // machine, whose frames come late).
        QMetaObject::invokeMethod(animation, "finished");
        auto gallery = findItem(root, "gallery");
        QTRY_VERIFY(std::abs(gallery->mapToItem(scroll, {0, 0}).y()) < 2);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Columns that fit side by side end at the box's edge: the last column's name (a phone's
    // messages: "message") is whole in sight, with nothing to scroll sideways for.
    void tableColumnsFitTheBox()
    {
        SQLResult messages;
        messages.columns = {"date", "sender", "message"};
        messages.rows = {{"2024-05-01 10:00", "+15551234567", "See you at nine"}};
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/LogTableGrid.qml",
                             {{"result", QVariant::fromValue(QueryResult(messages))}, {"rows", 1}},
                             QSize(700, 460)));
        harness.settle(100);
        QQuickItem *grid = harness.rootItem();
        auto rows = findItem(grid, "gridRows");
        QVERIFY(rows);
        QCOMPARE(rows->property("width").toDouble(), grid->width() - 2);
        const QList<QQuickItem *> names = ScreenQuery::findItems(
            grid, [](QQuickItem *i) { return i->property("text").toString() == u"message"; });
        QCOMPARE(names.size(), 1);
        const QRectF shown = names.first()->mapRectToItem(grid, names.first()->boundingRect());
        QVERIFY2(shown.right() <= grid->width() - 1, qPrintable(QString::number(shown.right())));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void resultArea()
    {
        Phones phones(QStringLiteral("two"));
        DeviceModel vm;
        vm.setToolFolders({phones.fakes.folder()});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QTRY_VERIFY_WITH_TIMEOUT(vm.devices().size() == 2 && !vm.isWorking(), kTryLimitMs);
        QQuickItem *root = harness.rootItem();
        QObject *view = harness.rootItem();
        QQuickItem *flick =
            findItem(root, "devicesScroll")->property("contentItem").value<QQuickItem *>();

        SQLResult places;
        places.columns = {"When", "Latitude", "Longitude", "Photo"};
        places.rows = {{"2024-05-01 10:00", "48.137154", "11.576124", "IMG_0001.HEIC"}};
        view->setProperty("dataView", QStringLiteral("locations"));
        view->setProperty("result", QVariant::fromValue(QueryResult(places)));
        harness.settle(400);
        QVERIFY(isShown(findItem(root, "locationMap")));
        QCOMPARE(textOf(root, "tableTitle"), QStringLiteral("Location log"));
        QTRY_VERIFY(flick->property("contentY").toDouble() > 100);

        // Scrolled away, then as many rows again: back to the table, since the result is unset
        // while it loads.
        flick->setProperty("contentY", 0);
        view->setProperty("result", QVariant());
        harness.settle(50);
        places.rows = {{"2024-05-02 11:00", "52.52", "13.405", "IMG_0002.HEIC"}};
        view->setProperty("result", QVariant::fromValue(QueryResult(places)));
        QTRY_VERIFY(flick->property("contentY").toDouble() > 100);

        // A location log that failed shows only the table with its error.
        SQLResult failed;
        failed.error = QStringLiteral("No geotagged photos found in the Photos database.");
        view->setProperty("result", QVariant::fromValue(QueryResult(failed)));
        harness.settle(400);
        QVERIFY(!isShown(findItem(root, "locationMap")));
        QVERIFY(shows(root, failed.error));

        // Any other view never shows the map.
        view->setProperty("dataView", QStringLiteral("messages"));
        view->setProperty("result", QVariant::fromValue(QueryResult(places)));
        harness.settle(100);
        QVERIFY(!isShown(findItem(root, "locationMap")));
        QCOMPARE(textOf(root, "tableTitle"), QStringLiteral("Messages"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The extra exports: a vCard for contacts, an iCalendar file for the calendar, none for
    // the rest; the whole result is written where the user chose.
    void extraExports()
    {
        TempHome home;
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QObject *view = harness.rootItem();
        const auto labels = [view](const QString &dataView) {
            QVariant options;
            QMetaObject::invokeMethod(view, "extraExports", Q_RETURN_ARG(QVariant, options),
                                      Q_ARG(QVariant, dataView));
            QStringList out;
            for (const QVariant &option : options.toList())
                out << option.toMap().value("label").toString() + u'/' +
                           option.toMap().value("icon").toString();
            return out;
        };
        QCOMPARE(labels("contacts"), QStringList{"vCard/person.text.rectangle"});
        QCOMPARE(labels("calendar"), QStringList{"ICS/calendar.badge.plus"});
        for (const char *other : {"none", "messages", "locations", "mail"})
            QCOMPARE(labels(QString::fromLatin1(other)), QStringList{});

        SQLResult contacts;
        contacts.columns = {"First", "Last", "Organization", "Phones", "Emails"};
        contacts.rows = {{"Anna", "Berg", "", "+49 30 1234", "anna@example.com"},
                         {"Ben", "Cole", "Acme", "", ""}};
        view->setProperty("dataView", QStringLiteral("contacts"));
        view->setProperty("result", QVariant::fromValue(QueryResult(contacts)));
        harness.settle(100);
        QQuickItem *root = harness.rootItem();
        auto dialog = ScreenQuery::findByProperty(root, "objectName", "textExportDialog");
        QVERIFY(dialog);
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(home.path()));
        QVERIFY(press(harness, findItem(root, "export:vCard")));
        ChooserPanel *panel = ChooserDriver::shownPanel(dialog);
        QVERIFY(panel);
        // Proposed under its default name; written whole once accepted.
        QCOMPARE(ChooserDriver::nameField(panel), QStringLiteral("contacts.vcf"));
        QVERIFY(ChooserDriver::pressAccept(panel));
        const QString target = home.file("contacts.vcf");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target), kTryLimitMs);
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        QCOMPARE(text.count("BEGIN:VCARD"), 2);
        QVERIFY(text.contains("Anna"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A sheet's file is compiled, and the sheet made, while the window's event loop answers (a
    // first open used to wait on the compiling thread); the sheet then shows its record.
    void aSheetIsCompiledWhileTheLoopAnswers()
    {
        TempHome home;
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 700)));
        QObject *view = harness.rootItem();
        auto sheet = ScreenQuery::findByProperty(view, "objectName", "databaseSheet");
        QVERIFY(sheet);
        const auto made = [sheet] {
            QObject *loader = sheet->property("contentItem").value<QObject *>();
            return loader && loader->property("item").value<QObject *>();
        };
        QVERIFY(!made());
        // Posted before the sheet is asked for: the loop answers it before the sheet comes,
        // unless the sheet is made while it is asked for.
        bool answeredBeforeTheSheet = false;
        QMetaObject::invokeMethod(
            this, [&] { answeredBeforeTheSheet = !made(); }, Qt::QueuedConnection);
        view->setProperty("artifactDB",
                          QVariant::fromValue(DevicesScreen::makeDBItem(home.write("sms.db", {}))));
        QTRY_VERIFY(made());
        QVERIFY(answeredBeforeTheSheet);
        QQuickItem *title =
            ScreenQuery::findVisibleItem(harness.window()->contentItem(), "sheetTitle");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Database · sms.db"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The sheets keyed by their records, and the "Couldn't open" alert.
    void sheetsAndAlert()
    {
        TempHome home;
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 700)));
        QObject *view = harness.rootItem();
        QQuickItem *overlay = harness.window()->contentItem();
        const QString db = home.write("sms.db", QByteArray());

        view->setProperty("artifactDB", QVariant::fromValue(DevicesScreen::makeDBItem(db)));
        QTRY_VERIFY(ScreenQuery::findVisibleItem(overlay, "sheetTitle"));
        auto first = ScreenQuery::findVisibleItem(overlay, "sheetTitle");
        QCOMPARE(first->property("text").toString(), QStringLiteral("Database · sms.db"));
        // The same file again is a new sheet.
        view->setProperty("artifactDB", QVariant::fromValue(DevicesScreen::makeDBItem(db)));
        QTRY_VERIFY(ScreenQuery::findVisibleItem(overlay, "sheetTitle") != first);
        QVERIFY(!harness.savePng("devices-database-sheet").isEmpty());
        QVERIFY(press(harness, ScreenQuery::findVisibleItem(overlay, "doneButton")));
        QTRY_VERIFY(view->property("artifactDB").isNull() ||
                    !view->property("artifactDB").isValid());
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "sheetTitle"));

        view->setProperty("artifactPlist",
                          QVariant::fromValue(DevicesScreen::makePlistItem(
                              "<?xml version=\"1.0\"?><plist><dict><key>A</key><integer>1"
                              "</integer></dict></plist>",
                              QStringLiteral("Info.plist"))));
        QTRY_VERIFY(ScreenQuery::findVisibleItem(overlay, "sheetTitle"));
        QCOMPARE(ScreenQuery::findVisibleItem(overlay, "sheetTitle")->property("text").toString(),
                 QStringLiteral("Info.plist"));
        QVERIFY(press(harness, ScreenQuery::findVisibleItem(overlay, "doneButton")));
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "sheetTitle"));
        QVERIFY(view->property("artifactPlist").isNull() ||
                !view->property("artifactPlist").isValid());

        const QString message = QStringLiteral("The file is not in this backup: “a/b”.");
        view->setProperty("artifactError", message);
        QTRY_VERIFY(dialogButton(harness, "artifactAlert", "confirmCancel"));
        QCOMPARE(textOf(overlay, "confirmationMessage").isEmpty(), false);
        QVERIFY(shows(overlay, message));
        QVERIFY(!isShown(dialogButton(harness, "artifactAlert", "confirmAction")));
        QVERIFY(press(harness, dialogButton(harness, "artifactAlert", "confirmCancel")));
        QTRY_VERIFY(!view->property("artifactError").isValid() ||
                    view->property("artifactError").isNull());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Moving backups to the Trash asks first; Cancel keeps them, the button moves exactly the
    // one presented.
    void deleteConfirmations()
    {
        TempHome home;
        const QString root = home.file("Library/Application Support/MobileSync/Backup");
        PlainBackup backup;
        backup.addFiles(QStringLiteral("HomeDomain"), 1);
        QVERIFY(backup.write(root + "/first"));
        backup.deviceName = QStringLiteral("Second Phone");
        QVERIFY(backup.write(root + "/second"));
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QTRY_COMPARE_WITH_TIMEOUT(vm.existingBackups().size(), 2, kTryLimitMs);
        QObject *view = harness.rootItem();
        QQuickItem *overlay = harness.window()->contentItem();
        const DeviceModel::BackupRef second = vm.existingBackups().constLast();
        const QString otherFolder = vm.existingBackups().constFirst().folder;

        view->setProperty("pendingDelete", QVariant::fromValue(second));
        QTRY_VERIFY(dialogButton(harness, "deleteBackupDialog", "confirmCancel"));
        QVERIFY(shows(overlay, "Delete this backup?"));
        QVERIFY(
            shows(overlay, "Moves “" + second.name +
                               "” to the Trash. You can restore it until you empty the Trash."));
        QVERIFY(press(harness, dialogButton(harness, "deleteBackupDialog", "confirmCancel")));
        QTRY_VERIFY(!view->property("pendingDelete").isValid() ||
                    view->property("pendingDelete").isNull());
        QVERIFY(QFileInfo::exists(second.folder));

        view->setProperty("confirmDeleteAll", true);
        QTRY_VERIFY(dialogButton(harness, "deleteAllDialog", "confirmCancel"));
        QVERIFY(shows(overlay, onThisSystem("Moves every iOS backup found on this Mac to the "
                                            "Trash. You can restore them from the Trash until "
                                            "you empty it.",
                                            "Moves every iOS backup found on this computer to the "
                                            "Trash. You can restore them from the Trash until "
                                            "you empty it.")));
        QCOMPARE(dialogButton(harness, "deleteAllDialog", "confirmAction")->property("text"),
                 QVariant(QStringLiteral("Move all to Trash")));
        QVERIFY(press(harness, dialogButton(harness, "deleteAllDialog", "confirmCancel")));
        QTRY_VERIFY(!view->property("confirmDeleteAll").toBool());
        QVERIFY(QFileInfo::exists(second.folder));
        QVERIFY(QFileInfo::exists(otherFolder));

        view->setProperty("pendingDelete", QVariant::fromValue(second));
        QTRY_VERIFY(dialogButton(harness, "deleteBackupDialog", "confirmAction"));
        QVERIFY(press(harness, dialogButton(harness, "deleteBackupDialog", "confirmAction")));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(second.folder), kTryLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isWorking(), kTryLimitMs);
        QVERIFY(QFileInfo::exists(otherFolder));
        QVERIFY(!view->property("pendingDelete").isValid() ||
                view->property("pendingDelete").isNull());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Two devices with the model-wide panels, at the smallest window and the largest text:
    // every button stays inside its card.
    void largestTextAtTheSmallestWindow()
    {
        Phones phones(QStringLiteral("two"));
        AppSettings::instance()->setTextScale(4);
        DeviceModel vm;
        vm.setToolFolders({phones.fakes.folder()});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(780, 640)));
        QTRY_VERIFY_WITH_TIMEOUT(vm.devices().size() == 2 && !vm.isWorking(), kTryLimitMs);
        QVERIFY(waitForApps(vm));
        vm.setTroubleshoot(true);
        vm.setLog({QStringLiteral("ERROR: Could not receive from device")});
        harness.settle(200);
        QQuickItem *root = harness.rootItem();
        QVERIFY(!harness.savePng("devices-largest-text").isEmpty());
        for (const char *name : {"backUpDevice", "manageApps", "pullCrashLogs", "resetUsb",
                                 "tryBackupAgain", "closeHelp", "removeApp", "scanDevices"}) {
            for (QQuickItem *button : shownNamed(root, QString::fromLatin1(name))) {
                const QPointF right = button->mapToScene(QPointF(button->width(), 0));
                QVERIFY2(right.x() <= harness.window()->width(), name);
            }
        }
        vm.setBackingUp(true);
        vm.setBackupDetail(QStringLiteral("[====      ] 41% (1.1 GB/2.7 GB)"));
        vm.setBackupPercent(0.41);
        vm.setStalled(true);
        harness.settle(200);
        ScreenQuery::scrollIntoView(findItem(root, "stopBackup"));
        harness.settle(100);
        QVERIFY(!harness.savePng("devices-largest-text-backup").isEmpty());
        for (const char *name : {"stopBackup", "reconnectBackup"}) {
            auto button = shownItem(root, QString::fromLatin1(name));
            QVERIFY(button);
            QVERIFY(button->mapToScene(QPointF(button->width(), 0)).x() <=
                    harness.window()->width());
        }
        vm.setBackingUp(false);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // --- Inside the real window, opened from the sidebar

    // No device, then the tools missing: the placeholder, then the tools card whose button
    // installs them through Homebrew.
    void windowNoDeviceAndToolsMissing()
    {
        Phones phones(QStringLiteral("none"));
        HomebrewPrefix brew(phones.home.file("homebrew"));
        const QString tools = phones.home.file("homebrew/bin");
        brew.installTool(QStringLiteral("brew"),
                         "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/calls.log\"\n"
                         "sleep 0.3\necho '==> Pouring libimobiledevice'\n"
                         "for t in idevice_id ideviceinfo idevicebackup2 idevicepair "
                         "idevicecrashreport; do cp \"$HOME/.local/bin/$t\" \"$(dirname "
                         "\"$0\")/$t\"; done\n");
        PlainBackup backup;
        backup.addFiles(QStringLiteral("HomeDomain"), 2);
        QVERIFY(backup.write(phones.home.file(
            "Library/Application Support/MobileSync/Backup/00008110-001A2B3C0E41801E")));
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        // What the start-up had read when the device list was first asked for.
        int backupsBeforeDevices = -1;
        connect(vm, &DeviceModel::isWorkingChanged, this, [&] {
            if (vm->isWorking() && backupsBeforeDevices < 0)
                backupsBeforeDevices = int(vm->existingBackups().size());
        });
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isWorking() && vm->status().startsWith("No device found"),
                                 kTryLimitMs);
        // The backups are listed first, then the devices.
        QCOMPARE(backupsBeforeDevices, 1);
        QCOMPARE(phones.callsOf("idevice_id").size(), 1);
        QVERIFY(isShown(findItem(root, "section:placeholder")));
        QVERIFY(shows(root, "No device connected"));
        QVERIFY(!isShown(findItem(root, "section:tools")));
        QVERIFY(press(harness, findItem(root, "scanDevices")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isWorking(), kTryLimitMs);
        QCOMPARE(phones.callsOf("idevice_id").size(), 2);
        QVERIFY(!harness.savePng("devices-window-no-device").isEmpty());

        // A lister that could not be started read nothing: no "No device connected", but that
        // the devices were not read, and why.
        const QString lister = phones.fakes.folder() + QStringLiteral("/idevice_id");
        QVERIFY(QFile::setPermissions(lister, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(press(harness, findItem(root, "scanDevices")));
        QTRY_VERIFY_WITH_TIMEOUT(
            !vm->isWorking() && vm->deviceListing() == DeviceModel::ListState::Failed, kTryLimitMs);
        QVERIFY(shows(root, "Devices not read"));
        QVERIFY(!shows(root, "No device connected"));
        QVERIFY2(textOf(root, "statusText")
                     .startsWith("Devices not read: idevice_id could not be "
                                 "started ("),
                 qPrintable(textOf(root, "statusText")));
        QVERIFY(!harness.savePng("devices-window-lister-not-started").isEmpty());
        // The runner says in the log that it could not start the lister: that is expected.
        QCOMPARE(harness.takeWarnings(QStringLiteral("could not start")), 1);
        QVERIFY(
            QFile::setPermissions(lister, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The tools gone: the screen, shown again, offers to install them.
        vm->setToolFolders({tools});
        phones.fakes.clearCalls();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY(isShown(findItem(root, "section:tools")));
        QCOMPARE(textOf(root, "statusText"), QStringLiteral("Device tools are not installed yet."));
        QVERIFY(!isShown(findItem(root, "section:placeholder")));
        QVERIFY(!findItem(root, "scanDevices")->isEnabled());
        QVERIFY(phones.callsOf("idevice_id").isEmpty());
        QVERIFY(!harness.savePng("devices-window-tools-missing").isEmpty());
        auto install = findItem(root, "installTools");
        QVERIFY(press(harness, install));
        QTRY_COMPARE(install->property("text").toString(), QStringLiteral("Installing…"));
        QVERIFY(!install->isEnabled());
        QCOMPARE(textOf(root, "statusText"),
                 QStringLiteral("Installing device tools with Homebrew…"));
        // Installed: the card gives way to the placeholder until a scan lists a device.
        QTRY_VERIFY_WITH_TIMEOUT(vm->toolsInstalled() && !vm->installing(), kTryLimitMs);
        QCOMPARE(textOf(root, "statusText"), QStringLiteral("Device tools installed."));
        QTRY_VERIFY(isShown(findItem(root, "section:placeholder")));
        QVERIFY(!isShown(findItem(root, "section:tools")));
        QCOMPARE(brew.calls(), QStringList{"install libimobiledevice ideviceinstaller"});
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // One paired phone: its card, its apps, a removal cancelled and one confirmed.
    void windowPairedPhoneAndAppRemoval()
    {
        Phones phones(QStringLiteral("anna"));
        phones.home.write("fakedevice/apps-user",
                          "CFBundleIdentifier, CFBundleShortVersionString, CFBundleDisplayName\n"
                          "net.whatsapp.WhatsApp, \"24.6.77\", \"WhatsApp\"\n"
                          "com.burbn.instagram, \"327.0\", \"Instagram\"\n"
                          "com.example.plain, \"\", \"Plain\"\n");
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(vm->devices().size() == 1 && !vm->isWorking(), kTryLimitMs);
        harness.settle(100);

        QCOMPARE(shownNamed(root, "deviceCard").size(), 1);
        QCOMPARE(textOf(root, "deviceName"), QStringLiteral("Anna's iPhone"));
        QCOMPARE(textOf(root, "deviceSubtitle"),
                 vm->marketingName("iPhone15,2") + QStringLiteral(" · iOS 17.4.1 (21E236)"));
        QVERIFY(findItem(root, "trustBadge")->property("trusted").toBool());
        QVERIFY(shows(root, "Trusted"));
        QCOMPARE(textOf(root, "batteryText"), QStringLiteral("87%"));
        QCOMPARE(findItem(root, "battery")->property("symbolName").toString(),
                 QStringLiteral("battery.75"));
        QVERIFY(shows(root, "Serial F2LXK0ABCD12"));
        QVERIFY(shows(root, "Wi-Fi a4:83:e7:12:34:56"));
        QVERIFY(shows(root, "UDID 00008110…"));
        QCOMPARE(textOf(root, "storageLine"),
                 DeviceCardFormat::storageLine(255937040384 - 101234567168, 255937040384));
        QVERIFY(!isShown(findItem(root, "pairDevice")));
        QVERIFY(!isShown(findItem(root, "resumeBackup")));
        QVERIFY(!isShown(findItem(root, "section:placeholder")));

        // Without the archive drive, backing up and pulling logs say what is missing.
        QVERIFY(press(harness, findItem(root, "backUpDevice")));
        QTRY_COMPARE(
            textOf(root, "statusText"),
            QStringLiteral("Connect the Storage drive first. Archives are written there."));
        QVERIFY(press(harness, findItem(root, "pullCrashLogs")));
        QTRY_COMPARE(textOf(root, "statusText"),
                     QStringLiteral("Connect the Storage drive first."));

        QVERIFY(press(harness, findItem(root, "manageApps")));
        QTRY_COMPARE(shownNamed(root, "appRow").size(), 3);
        QCOMPARE(textOf(root, "appsHeader"), QStringLiteral("Apps on Anna's iPhone · 3"));
        QCOMPARE(textOf(root, "manageApps"), QStringLiteral("Manage apps"));
        const QStringList texts = ScreenQuery::shownTexts(root);
        QVERIFY(texts.contains("com.example.plain"));
        QVERIFY(texts.contains("net.whatsapp.WhatsApp · 24.6.77"));
        QVERIFY(!harness.savePng("devices-window-apps").isEmpty());

        // Cancelled: nothing removed, nothing pending.
        phones.fakes.clearCalls();
        QVERIFY(press(harness, shownNamed(root, "removeApp").at(2)));
        QTRY_VERIFY(dialogButton(harness, "removeAppDialog", "confirmCancel"));
        QQuickItem *overlay = harness.window()->contentItem();
        QVERIFY(shows(overlay, "Delete “WhatsApp” and all its data?"));
        QVERIFY(shows(overlay, "Removes WhatsApp from Anna's iPhone along with all of its files: "
                               "cache, photos, documents and databases. This frees up the space "
                               "right away and can't be undone. Back up first if you want to "
                               "keep any of it."));
        QVERIFY(!harness.savePng("devices-window-remove-dialog").isEmpty());
        QVERIFY(press(harness, dialogButton(harness, "removeAppDialog", "confirmCancel")));
        auto view = findItem(root, "devicesScroll")->parent();
        QTRY_VERIFY(!view->property("pendingRemove").isValid() ||
                    view->property("pendingRemove").isNull());
        harness.settle(100);
        QVERIFY(phones.callsOf("ideviceinstaller").isEmpty());
        QCOMPARE(vm->installedApps().size(), 3);

        // Confirmed: that app leaves that phone and the list.
        QVERIFY(press(harness, shownNamed(root, "removeApp").at(2)));
        QTRY_VERIFY(dialogButton(harness, "removeAppDialog", "confirmAction"));
        QVERIFY(press(harness, dialogButton(harness, "removeAppDialog", "confirmAction")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->installedApps().size() == 2 && !vm->isWorking(), kTryLimitMs);
        QCOMPARE(
            phones.callsOf("ideviceinstaller"),
            (QList<QStringList>{{"-u", FakeDevices::kAnna, "uninstall", "net.whatsapp.WhatsApp"}}));
        QTRY_COMPARE(textOf(root, "statusText"),
                     QStringLiteral("Removed WhatsApp from Anna's iPhone."));
        QTRY_COMPARE(shownNamed(root, "appRow").size(), 2);
        QCOMPARE(textOf(root, "appsHeader"), QStringLiteral("Apps on Anna's iPhone · 2"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // An unpaired phone: no apps until it is trusted; pairing makes it trusted.
    void windowUnpairedPhone()
    {
        Phones phones(QStringLiteral("unpaired"));
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(vm->devices().size() == 1 && !vm->isWorking(), kTryLimitMs);
        harness.settle(100);
        QVERIFY(shows(root, "Not trusted"));
        QVERIFY(!findItem(root, "trustBadge")->property("trusted").toBool());
        QVERIFY(!isShown(findItem(root, "storage"))); // no capacity before trust
        QVERIFY(!isShown(findItem(root, "battery")));
        QVERIFY(isShown(findItem(root, "pairDevice")));
        QVERIFY(!findItem(root, "manageApps")->isEnabled());
        QVERIFY(!harness.savePng("devices-window-unpaired").isEmpty());

        QVERIFY(press(harness, findItem(root, "pairDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isWorking() && vm->devices().constFirst().paired, kTryLimitMs);
        QTRY_VERIFY(shows(root, "Trusted"));
        QVERIFY(!isShown(findItem(root, "pairDevice")));
        QVERIFY(findItem(root, "manageApps")->isEnabled());
        // The capacity is read once the phone trusts the Mac, after the pairing itself ends.
        QTRY_VERIFY(isShown(findItem(root, "storage")));

        // Shown again with a device listed: no refresh of its own.
        phones.fakes.clearCalls();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY(shows(root, "Trusted"));
        harness.settle(200);
        QVERIFY(phones.callsOf("idevice_id").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A backup in progress: the tool's percent, the transfer line, a stall and its warning,
    // then Stop.
    void windowBackupInProgress()
    {
        Phones phones(QStringLiteral("anna"));
        phones.mountDrive();
        phones.script(1, {"Backup directory is \"/x\"", "Receiving files",
                          "[===       ] 29% (1.1 GB/3.8 GB)", "@sleep 0.4",
                          "[=====     ] 57% (2.2 GB/3.8 GB)", "@sleep 0.4",
                          "[=====     ] 58% (2.2 GB/3.8 GB)", "@wait"});
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        vm->setBackupTimings(quickTimings());
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(vm->devices().size() == 1 && !vm->isWorking(), kTryLimitMs);

        QVERIFY(press(harness, findItem(root, "backUpDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->isBackingUp(), kTryLimitMs);
        QVERIFY(isShown(findItem(root, "progressPanel")));
        QVERIFY(!findItem(root, "backUpDevice")->isEnabled());
        QVERIFY(!findItem(root, "pullCrashLogs")->isEnabled());
        QVERIFY(!findItem(root, "manageApps")->isEnabled());
        QVERIFY(!isShown(findItem(root, "resumeBackup")));
        QStringList seen;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QString shown = textOf(root, "backupPercent");
                if (seen.isEmpty() || seen.constLast() != shown)
                    seen << shown;
                return shown == QStringLiteral("58%");
            }(),
            kTryLimitMs);
        // The tool's own figures, none of them one lower.
        for (const QString &shown : seen)
            QVERIFY2(QStringList({"…", "29%", "57%", "58%"}).contains(shown), qPrintable(shown));
        QCOMPARE(textOf(root, "transferLine"), QStringLiteral("2.2 GB of 3.8 GB"));
        QVERIFY(isShown(findItem(root, "transferLine")));
        QVERIFY(!isShown(findItem(root, "backupDetail")));
        QCOMPARE(findItem(root, "backupBar")->property("value").toDouble(), 0.58);
        QTRY_VERIFY(isShown(findItem(root, "elapsedLine")));
        // The estimate itself follows the clock (windowEstimateFollowsTheClock).
        QVERIFY(isShown(findItem(root, "etaLine")));

        // The phone goes quiet: the warning, and the way back in orange.
        QTRY_VERIFY_WITH_TIMEOUT(vm->stalled(), kTryLimitMs);
        QTRY_VERIFY(isShown(findItem(root, "stallWarning")));
        QCOMPARE(findItem(root, "reconnectBackup")->property("tint").value<QColor>(),
                 QColor("#ff9f0a"));
        ScreenQuery::scrollIntoView(findItem(root, "stallWarning"));
        harness.settle(100);
        QVERIFY(!harness.savePng("devices-window-backup-stalled").isEmpty());

        QVERIFY(press(harness, findItem(root, "stopBackup")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isBackingUp(), kTryLimitMs);
        QTRY_VERIFY(!isShown(findItem(root, "progressPanel")));
        QVERIFY(findItem(root, "backUpDevice")->isEnabled());
        // What was stopped can be resumed.
        QVERIFY(!vm->troubleshoot());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A backup the phone kept dropping: the help with its steps, a USB reset whose prompt is
    // cancelled, a failing tools update, and the help gone after a later backup succeeds.
    void windowFailedBackupHelp()
    {
        Phones phones(QStringLiteral("anna"));
        phones.mountDrive();
        for (int launch = 1; launch <= 3; ++launch)
            phones.script(launch,
                          {"Receiving files", "ERROR: Could not receive from mobilebackup2 (-256)",
                           "Backup aborted.", "@exit 1"});
        phones.script(4, {"Receiving files", "[==========] 100% (3.8 GB/3.8 GB)",
                          "Backup Successful.", "@exit 0"});
        HomebrewPrefix brew(phones.home.file("homebrew"));
        brew.installTool(QStringLiteral("brew"), "#!/bin/sh\necho 'Error: no network'\nexit 1\n");
        setAdminBackendForTesting([](const QString &) {
            return ShellResult{1, QString::fromLatin1(kAdminCancelledText)};
        });
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        vm->setBackupTimings(quickTimings());
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(vm->devices().size() == 1 && !vm->isWorking(), kTryLimitMs);

        QVERIFY(press(harness, findItem(root, "backUpDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->troubleshoot() && !vm->isWorking(), kTryLimitMs);
        QTRY_VERIFY(isShown(findItem(root, "errorHelp")));
        QVERIFY(!isShown(findItem(root, "progressPanel")));
        QVERIFY(shows(root, "Backup couldn't connect (error -256)"));
        QVERIFY(shows(root, "Reset the USB connection, then try again."));
        QVERIFY(!isShown(findItem(root, "resumeAfterFailure"))); // nothing to resume
        QVERIFY2(textOf(root, "statusText").startsWith("The backup couldn't start."),
                 qPrintable(textOf(root, "statusText")));
        ScreenQuery::scrollIntoView(findItem(root, "errorHelp"));
        harness.settle(100);
        QVERIFY(!harness.savePng("devices-window-backup-failed").isEmpty());

        // A cancelled password prompt is no reset: said so, and the help stays.
        QVERIFY(press(harness, findItem(root, "resetUsb")));
        QTRY_COMPARE(textOf(root, "statusText"),
                     QStringLiteral("USB reset cancelled. Nothing was changed."));
        QVERIFY(vm->troubleshoot());
        QVERIFY(isShown(findItem(root, "errorHelp")));

        // A failing update says it failed.
        QVERIFY(press(harness, findItem(root, "updateTools")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->installing() && !vm->isWorking(), kTryLimitMs);
        QCOMPARE(textOf(root, "statusText"),
                 QStringLiteral("Device tools update did not complete (see log)."));
        QVERIFY(isShown(findItem(root, "section:log")));

        // Tried again and done: the help goes.
        QVERIFY(press(harness, findItem(root, "tryBackupAgain")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isBackingUp() && !vm->isWorking() &&
                                     phones.callsOf("idevicebackup2").size() == 4,
                                 kTryLimitMs);
        QTRY_VERIFY(!vm->troubleshoot());
        QTRY_VERIFY(!isShown(findItem(root, "errorHelp")));

        // The close button hides it on the spot.
        vm->setTroubleshoot(true);
        QTRY_VERIFY(isShown(findItem(root, "errorHelp")));
        QVERIFY(press(harness, findItem(root, "closeHelp")));
        QTRY_VERIFY(!vm->troubleshoot());
        QVERIFY(!isShown(findItem(root, "errorHelp")));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A failure whose tool said nothing of the connection: the help says only that the backup
    // didn't finish, with no steps or reset for a connection problem the run never printed.
    void windowFailedBackupHelpSaysOnlyWhatTheRunPrinted()
    {
        Phones phones(QStringLiteral("anna"));
        phones.mountDrive();
        phones.script(1, {"Receiving files", "ERROR: Backup failed: disk full", "@exit 1"});
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        vm->setBackupTimings(quickTimings());
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(vm->devices().size() == 1 && !vm->isWorking(), kTryLimitMs);
        QVERIFY(press(harness, findItem(root, "backUpDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->troubleshoot() && !vm->isWorking(), kTryLimitMs);
        QTRY_VERIFY(isShown(findItem(root, "errorHelp")));
        QVERIFY2(textOf(root, "statusText").startsWith("Backup stopped after ") &&
                     !textOf(root, "statusText").contains("steps below"),
                 qPrintable(textOf(root, "statusText")));
        QCOMPARE(textOf(root, "helpTitle"), QStringLiteral("The backup didn't finish"));
        QCOMPARE(textOf(root, "helpIntro"),
                 QStringLiteral("The backup tool's last words: \u201cERROR: Backup failed: disk "
                                "full\u201d"));
        QVERIFY(!shows(root, "Backup couldn't connect (error -256)"));
        QVERIFY(!shows(root, "This is a connection problem, not your data. Try these in order:"));
        QVERIFY(!isShown(findItem(root, "helpSteps")));
        QVERIFY(!isShown(findItem(root, "resetUsb")));
        QVERIFY(isShown(findItem(root, "tryBackupAgain")));
        ScreenQuery::scrollIntoView(findItem(root, "errorHelp"));
        harness.settle(100);
        QVERIFY(!harness.savePng("devices-window-backup-failed-other").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A backup tool that ignores the stop: after the grace period it is killed, the window
    // says so, and nothing of it is left running.
    void windowStopEscalatesToKill()
    {
        Phones phones(QStringLiteral("anna"));
        phones.mountDrive();
        phones.script(
            1, {"Receiving files", "[===       ] 29% (1.1 GB/3.8 GB)", "@ignoreterm", "@wait"});
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        DeviceModel::BackupTimings timings = quickTimings();
        timings.stallSeconds = 600;
        timings.stopGraceMs = 300;
        vm->setBackupTimings(timings);
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(vm->devices().size() == 1 && !vm->isWorking(), kTryLimitMs);

        QVERIFY(press(harness, findItem(root, "backUpDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->isBackingUp() && vm->backupPercentShown() == 29, kTryLimitMs);
        const std::shared_ptr<ProcessControl> tool = vm->backupProcess();
        QVERIFY(tool);
        QTRY_VERIFY(tool->processId() > 0);
        QVERIFY(press(harness, findItem(root, "stopBackup")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isBackingUp(), kTryLimitMs);
        QVERIFY(tool->killed());
        QVERIFY(tool->hasFinished());
        QTRY_VERIFY_WITH_TIMEOUT(::kill(-pid_t(tool->processId()), 0) != 0, kTryLimitMs);
        QTRY_VERIFY(textOf(root, "statusText")
                        .endsWith(QStringLiteral("The backup tool didn't stop when asked, so it "
                                                 "was forced to quit.")));
        // It saved nothing: no Resume is offered, and none is promised.
        QVERIFY(textOf(root, "statusText").startsWith(QStringLiteral("Backup stopped after ")));
        QVERIFY(!textOf(root, "statusText").contains(QStringLiteral("Resume")));
        QVERIFY(!isShown(findItem(root, "resumeBackup")));
        QVERIFY(findItem(root, "backUpDevice")->isEnabled());
        QVERIFY(!harness.savePng("devices-window-backup-forced-stop").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A crash-log copy whose tool hangs holds the device's buttons only until Stop: the card
    // offers it while the copy runs, and pressing it gives every button back.
    void windowCrashLogCopyStops()
    {
        Phones phones(QStringLiteral("anna"));
        phones.mountDrive();
        phones.home.write(QStringLiteral("fakedevice/crashlogs"), "hang");
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(vm->devices().size() == 1 && !vm->isWorking(), kTryLimitMs);
        QVERIFY(!isShown(findItem(root, "stopCrashLogs")));

        QVERIFY(press(harness, findItem(root, "pullCrashLogs")));
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(phones.home.file(QStringLiteral("fakedevice/crashreport.pid"))), kTryLimitMs);
        QTRY_VERIFY(isShown(findItem(root, "stopCrashLogs")));
        for (const char *name : {"scanDevices", "backUpDevice", "pullCrashLogs", "manageApps"})
            QVERIFY2(!findItem(root, name)->isEnabled(), name);
        QVERIFY(!harness.savePng("devices-window-crash-logs-copying").isEmpty());
        QVERIFY(press(harness, findItem(root, "stopCrashLogs")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isWorking(), kTryLimitMs);
        QTRY_COMPARE(textOf(root, "statusText"),
                     QStringLiteral("Stopped copying crash logs. Saved 1 crash/diagnostic log "
                                    "before it stopped."));
        QTRY_VERIFY(!isShown(findItem(root, "stopCrashLogs")));
        for (const char *name : {"scanDevices", "backUpDevice", "pullCrashLogs", "manageApps"})
            QVERIFY2(findItem(root, name)->isEnabled(), name);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The time left is worked out again on every tick from the last known rate, not only when
    // a percentage arrives; while there is no rate it says it is estimating, and once progress
    // has stopped for longer than its last step took, that it is waiting for the phone.
    void windowEstimateFollowsTheClock()
    {
        Phones phones(QStringLiteral("anna"));
        phones.mountDrive();
        phones.script(1, {"Receiving files", "[          ] 1% (0.0 GB/3.8 GB)", "@wait"});
        phones.script(2, {"Receiving files", "[=         ] 10% (0.4 GB/3.8 GB)", "@sleep 3",
                          "[==        ] 20% (0.8 GB/3.8 GB)", "@wait"});
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        DeviceModel::BackupTimings timings = quickTimings();
        timings.stallSeconds = 600;
        vm->setBackupTimings(timings);
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(vm->devices().size() == 1 && !vm->isWorking(), kTryLimitMs);

        // 1 % tells no rate yet.
        QVERIFY(press(harness, findItem(root, "backUpDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->isBackingUp() && vm->backupPercentShown() == 1, kTryLimitMs);
        QTRY_COMPARE(textOf(root, "etaLine"), QStringLiteral("estimating…"));
        QVERIFY(isShown(findItem(root, "etaLine")));
        QVERIFY(press(harness, findItem(root, "stopBackup")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isBackingUp(), kTryLimitMs);

        QVERIFY(press(harness, findItem(root, "backUpDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->isBackingUp() && vm->backupPercentShown() == 20, kTryLimitMs);
        const qint64 lines = vm->lineCounter();
        const QString first = textOf(root, "etaLine");
        QVERIFY2(first.startsWith(QStringLiteral("≈ about ")), qPrintable(first));
        // No line comes any more: once the quiet is longer than the last step took, the
        // figure gives way to waiting; it never keeps falling.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(root, "etaLine"), QStringLiteral("waiting for the phone"),
                                  kTryLimitMs);
        QCOMPARE(vm->lineCounter(), lines);
        QVERIFY(!harness.savePng("devices-window-backup-estimate").isEmpty());
        QVERIFY(press(harness, findItem(root, "stopBackup")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isBackingUp(), kTryLimitMs);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A device tool that never answers is stopped at its time limit: the window says which,
    // and Scan comes back.
    void windowHangingToolsGiveScanBack()
    {
        Phones phones(QStringLiteral("hanging"));
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        vm->setQueryTimeLimit(500);
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isWorking() && vm->status().startsWith("The device tools"),
                                 kTryLimitMs);
        QTRY_COMPARE(textOf(root, "statusText"),
                     QStringLiteral("The device tools didn't answer: idevice_id didn't answer "
                                    "within 1 second and was stopped. Unplug the device, plug it "
                                    "in again, unlock it, and scan again."));
        QTRY_VERIFY_WITH_TIMEOUT(findItem(root, "scanDevices")->isEnabled(), kTryLimitMs);
        // Once the tools answer again, Scan finds the phone. They answer in their own time on
        // a busy machine: the short limit was for the one that never answers.
        vm->setQueryTimeLimit(DeviceTools::kQueryLimitMs);
        phones.fakes.setScenario(QStringLiteral("anna"));
        QVERIFY(press(harness, findItem(root, "scanDevices")));
        QTRY_VERIFY_WITH_TIMEOUT(vm->devices().size() == 1 && !vm->isWorking(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(textOf(root, "statusText"), QStringLiteral("1 device connected."),
                                  kTryLimitMs);
        QTRY_VERIFY(shows(root, "Trusted"));
        // Its values hang: the pairing test is never run, so trust reads as not checked. The
        // limit is short enough to end the hanging values soon, long enough for the lister
        // that answers on a busy machine.
        vm->setQueryTimeLimit(10000);
        phones.fakes.setScenario(QStringLiteral("hanging-info"));
        QVERIFY(press(harness, findItem(root, "scanDevices")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isWorking() && vm->status().contains("couldn't be read"),
                                 60000);
        QTRY_VERIFY(shows(root, "Trust not checked"));
        QVERIFY(!shows(root, "Not trusted"));
        QVERIFY(!shows(root, "Trusted"));
        QVERIFY(!findItem(root, "trustBadge")->property("checked").toBool());
        QVERIFY(!harness.savePng("devices-window-trust-not-checked").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A backup whose file list is no database opens with that said, and why, not as an empty
    // backup.
    void windowDamagedFileList()
    {
        Phones phones(QStringLiteral("none"));
        const QString damaged = phones.home.file(kBackupRoot + "damaged");
        QVERIFY(PhoneBackupFixture::writePlain(damaged));
        phones.home.write(kBackupRoot + "damaged/Manifest.db", QByteArray(8192, 'x'));
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(backupRow(root, damaged) && startEnded(vm, phones), kTryLimitMs);
        QVERIFY(press(harness, backupRow(root, damaged)));
        QTRY_VERIFY_WITH_TIMEOUT(vm->backupPath() == damaged && !vm->isWorking(), kTryLimitMs);
        QTRY_COMPARE(
            textOf(root, "statusText"),
            QString(QStringLiteral("Opened “") +
                    QString::fromUtf16(PhoneBackupFixture::kPlainName) +
                    QStringLiteral("”, but its file list (Manifest.db) can't be read: file "
                                   "is not a database. The backup may be damaged or "
                                   "incomplete, so none of its contents can be shown.")));
        QVERIFY(!harness.savePng("devices-window-damaged-file-list").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // --- Backups on this computer and the open backup's contents

    // No backups: a hint and no trash button. Listed backups show their icon and caption; a
    // click opens one and unfolds only its row; its menu asks before deleting.
    void backupsList()
    {
        TempHome home;
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QObject *view = root;
        QTRY_VERIFY(shows(root, "No backups found. Use “Open a folder…” to point at one."));
        QVERIFY(!isShown(findItem(root, "deleteAllBackups")));
        QVERIFY(isShown(findItem(root, "openBackupFolder")));

        const QString plain = home.file(kBackupRoot + "plain");
        const QString locked = home.file(kBackupRoot + "locked");
        QVERIFY(PhoneBackupFixture::writePlain(plain));
        QVERIFY(PhoneBackupFixture::writeEncrypted(locked, kPassword));
        QVERIFY(press(harness, findItem(root, "refreshBackups")));
        QTRY_COMPARE_WITH_TIMEOUT(vm.existingBackups().size(), 2, kTryLimitMs);
        QTRY_VERIFY(backupRow(root, plain) && backupRow(root, locked));
        QVERIFY(isShown(findItem(root, "deleteAllBackups")));
        QVERIFY(!shows(root, "No backups found. Use “Open a folder…” to point at one."));

        auto plainRow = backupRow(root, plain);
        auto lockedRow = backupRow(root, locked);
        QCOMPARE(findItem(plainRow, "backupIcon")->property("name").toString(),
                 QStringLiteral("doc.on.doc.fill"));
        QCOMPARE(findItem(lockedRow, "backupIcon")->property("name").toString(),
                 QStringLiteral("lock.doc.fill"));
        const QString plainCaption = textOf(plainRow, "backupCaption");
        const QString lockedCaption = textOf(lockedRow, "backupCaption");
        QVERIFY2(plainCaption.startsWith(u"iPhone 15 Pro  ·  iOS 17.4  ·  "),
                 qPrintable(plainCaption));
        QVERIFY(!plainCaption.contains(u"encrypted"));
        QVERIFY2(lockedCaption.endsWith(u"  ·  encrypted"), qPrintable(lockedCaption));
        QCOMPARE(lockedCaption.count(u"encrypted"), 1);
        QVERIFY(ScreenQuery::shownTexts(plainRow).contains("Tap to open"));

        QVERIFY(press(harness, plainRow));
        QTRY_VERIFY_WITH_TIMEOUT(vm.backupPath() == plain && !vm.domains().isEmpty(), kTryLimitMs);
        harness.waitForScreens();
        QTRY_VERIFY(ScreenQuery::shownTexts(plainRow).contains("Open"));
        QVERIFY(ScreenQuery::shownTexts(lockedRow).contains("Tap to open"));
        QCOMPARE(shownNamed(root, "openBackupContents").size(), 1);
        QVERIFY(!isShown(findItem(root, "section:contents")));
        // Its domains as chips, each with its file count.
        QVERIFY(shows(root, "HomeDomain · 4"));
        QVERIFY(!harness.savePng("devices-backups-open").isEmpty());

        // The menu of a row: "Delete backup" only asks. (The open row above it has grown.)
        ScreenQuery::scrollIntoView(lockedRow);
        harness.settle(300);
        QVERIFY(ScreenQuery::clickItem(harness.window(), lockedRow, Qt::RightButton));
        QQuickItem *overlay = harness.window()->contentItem();
        QTRY_VERIFY(ScreenQuery::findVisibleItem(overlay, "deleteBackup"));
        // The right click only shows the menu: the open backup stays the one that was open.
        QCOMPARE(vm.backupPath(), plain);
        QVERIFY(!vm.isWorking());
        QVERIFY(ScreenQuery::clickItem(harness.window(),
                                       ScreenQuery::findVisibleItem(overlay, "deleteBackup")));
        QTRY_VERIFY(dialogButton(harness, "deleteBackupDialog", "confirmCancel"));
        QCOMPARE(view->property("pendingDelete").value<DeviceModel::BackupRef>().folder, locked);
        QVERIFY(press(harness, dialogButton(harness, "deleteBackupDialog", "confirmCancel")));
        QTRY_VERIFY(!view->property("pendingDelete").isValid() ||
                    view->property("pendingDelete").isNull());
        QVERIFY(QFileInfo::exists(locked));

        // The same backup opened through a folder that isn't listed: the card of its own.
        const QString elsewhere = home.file("Elsewhere/copy");
        QVERIFY(PhoneBackupFixture::writePlain(elsewhere));
        QVERIFY(QMetaObject::invokeMethod(
            view, "openBackupFolder",
            Q_ARG(QVariant, QUrl::fromLocalFile(home.file("Elsewhere")))));
        QTRY_VERIFY_WITH_TIMEOUT(vm.backupPath() == elsewhere && !vm.isWorking(), kTryLimitMs);
        QTRY_VERIFY(isShown(findItem(root, "section:contents")));
        QCOMPARE(shownNamed(root, "openBackupContents").size(), 0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A backup opened from a folder while none is listed: the list does not claim that there
    // is no backup, it says where the open one shows.
    void unlistedOpenBackupIsNotDenied()
    {
        TempHome home;
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QTRY_VERIFY(shows(root, "No backups found. Use “Open a folder…” to point at one."));
        const QString elsewhere = home.file("Elsewhere/copy");
        QVERIFY(PhoneBackupFixture::writePlain(elsewhere));
        QVERIFY(QMetaObject::invokeMethod(
            root, "openBackupFolder",
            Q_ARG(QVariant, QUrl::fromLocalFile(home.file("Elsewhere")))));
        QTRY_VERIFY_WITH_TIMEOUT(vm.backupPath() == elsewhere && !vm.isWorking(), kTryLimitMs);
        QTRY_VERIFY(isShown(findItem(root, "section:contents")));
#ifdef Q_OS_MACOS
        QVERIFY(shows(root,
                      "No other backups found on this Mac. The backup you opened is shown below."));
#else
        QVERIFY(shows(root, "No other backups found on this computer. The backup you opened is "
                            "shown below."));
#endif
        QVERIFY(!shows(root, "No backups found. Use “Open a folder…” to point at one."));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // An encrypted backup: the password card with its field emptied as each attempt starts,
    // the reason of a wrong password, then the note once decrypted; the data views read it,
    // and the table always belongs to the button pressed last.
    void passwordCardAndDataViews()
    {
        TempHome home;
        const QString locked = home.file(kBackupRoot + "locked");
        QVERIFY(PhoneBackupFixture::writeEncrypted(locked, kPassword));
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QObject *view = root;
        QTRY_VERIFY_WITH_TIMEOUT(backupRow(root, locked) && startEnded(vm), kTryLimitMs);
        QVERIFY(press(harness, backupRow(root, locked)));
        QTRY_VERIFY_WITH_TIMEOUT(vm.backupPath() == locked && !vm.isWorking(), kTryLimitMs);
        QTRY_VERIFY(isShown(findItem(root, "passwordPanel")));
        auto decrypt = shownItem(root, "decryptBackup");
        QVERIFY(decrypt && !decrypt->isEnabled());
        QVERIFY(!isShown(findItem(root, "decryptError")));
        QVERIFY(!shownItem(root, "dataView:messages")->isEnabled());
        if (!vm.domains().isEmpty()) {
            QVERIFY(isShown(findItem(root, "importantLocked")));
            QVERIFY(!shownItem(root, "openArtifact") ||
                    !shownItem(root, "openArtifact")->isEnabled());
        }
        QVERIFY(!harness.savePng("devices-password-card").isEmpty());

        // A wrong password: the field empties at once, the reason shows.
        auto field = shownItem(root, "backupPassword");
        QVERIFY(press(harness, field));
        ScreenQuery::typeText(harness.window(), "not it");
        QTRY_VERIFY(decrypt->isEnabled());
        QVERIFY(press(harness, decrypt));
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(view->property("backupPassword").toString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "decryptError")) && !vm.isDecrypting(),
                                 kTryLimitMs);
        QVERIFY(shows(root, vm.decryptError().value_or(QString())));
        QVERIFY(!decrypt->isEnabled());
        QVERIFY(!harness.savePng("devices-password-wrong").isEmpty());

        // The right one, with Return: the note replaces the card, the buttons read the backup.
        QVERIFY(press(harness, field));
        ScreenQuery::typeText(harness.window(), kPassword.toUtf8().constData());
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QCOMPARE(field->property("text").toString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(vm.nativeManifestDB().has_value(), kTryLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "decryptedNote")), kTryLimitMs);
        QVERIFY(!isShown(findItem(root, "passwordPanel")));
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(root, "dataView:messages")->isEnabled(), kTryLimitMs);
        QVERIFY(!shownItem(root, "dataView:whatsapp")->isEnabled());

        QVERIFY(press(harness, root, "dataView:messages"));
        QTRY_VERIFY_WITH_TIMEOUT(
            view->property("result").isValid() && !view->property("result").isNull(), kTryLimitMs);
        QCOMPARE(textOf(root, "tableTitle"), QStringLiteral("Messages"));
        QVERIFY2(tableRow(view, 0).contains(QStringLiteral("See you at the harbour")),
                 qPrintable(tableRow(view, 0).join(u'|')));
        QVERIFY(shownItem(root, "dataView:messages")->property("prominent").toBool());
        harness.settle(400); // the scroll to the table ends

        // Contacts pressed, then an older answer for Messages comes late: it is not shown.
        QVERIFY(press(harness, root, "dataView:contacts"));
        QCOMPARE(view->property("dataView").toString(), QStringLiteral("contacts"));
        SQLResult stale;
        stale.columns = {"When", "Text"};
        stale.rows = {{"2020-01-01", "stale"}};
        emit vm.queryAnswered(QStringLiteral("messages"), stale);
        QTRY_VERIFY_WITH_TIMEOUT(
            view->property("result").isValid() && !view->property("result").isNull(), kTryLimitMs);
        QCOMPARE(textOf(root, "tableTitle"), QStringLiteral("Contacts"));
        emit vm.queryAnswered(QStringLiteral("messages"), stale);
        harness.settle(50);
        QCOMPARE(textOf(root, "tableTitle"), QStringLiteral("Contacts"));
        QVERIFY(tableRow(view, 0).join(u' ').contains(QStringLiteral("Anna")));
        QVERIFY(isShown(findItem(root, "export:vCard")));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // "Save report" writes the report where the user chose; a save that fails says so, for the
    // report and for a vCard. "Clear gathered files" removes only the app's private copies,
    // leaves the backup as it was and the last table on screen.
    void reportSavesAndClearing()
    {
        TempHome home;
        const QString plain = home.file(kBackupRoot + "plain");
        QVERIFY(PhoneBackupFixture::writePlain(plain));
        const QByteArray before = folderHash(plain);
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QObject *view = root;
        QQuickItem *overlay = harness.window()->contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(backupRow(root, plain) && startEnded(vm), kTryLimitMs);
        QVERIFY(press(harness, backupRow(root, plain)));
        QTRY_VERIFY_WITH_TIMEOUT(
            vm.backupPath() == plain && !vm.domains().isEmpty() && !vm.isWorking(), kTryLimitMs);
        harness.waitForScreens();

        auto reportDialog = ScreenQuery::findByProperty(root, "objectName", "reportDialog");
        QVERIFY(reportDialog);
        reportDialog->setProperty("currentFolder", QUrl::fromLocalFile(home.path()));
        QVERIFY(press(harness, root, "saveReport"));
        ChooserPanel *reportPanel = ChooserDriver::shownPanel(reportDialog);
        QVERIFY(reportPanel);
        QCOMPARE(ChooserDriver::nameField(reportPanel), QStringLiteral("device-archive-report.md"));
        QVERIFY(ChooserDriver::pressAccept(reportPanel));
        const QString saved = home.file("device-archive-report.md");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(saved), kTryLimitMs);
        QFile report(saved);
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(report.readAll()), vm.report());

        // The chosen name a link into a folder that is gone: nothing written, the alert says
        // so. (The panel itself goes into a folder of that name rather than take it.)
        QVERIFY(QDir().mkpath(home.file("blocked")));
        QVERIFY(QFile::link(home.file("gone/report.md"),
                            home.file("blocked/device-archive-report.md")));
        QVERIFY(QFile::link(home.file("gone/contacts.vcf"), home.file("blocked/contacts.vcf")));
        reportDialog->setProperty("currentFolder", QUrl::fromLocalFile(home.file("blocked")));
        QTRY_VERIFY(!reportDialog->property("visible").toBool());
        QVERIFY(press(harness, root, "saveReport"));
        reportPanel = ChooserDriver::shownPanel(reportDialog);
        QVERIFY(reportPanel);
        QVERIFY(ChooserDriver::pressAccept(reportPanel));
        QTRY_VERIFY_WITH_TIMEOUT(dialogButton(harness, "saveFailedAlert", "confirmCancel"), kTryLimitMs);
        QVERIFY(ScreenQuery::shownTexts(overlay).join(u'|').contains(
            QStringLiteral("Couldn't save “device-archive-report.md”: ")));
        QVERIFY(!harness.savePng("devices-save-failed").isEmpty());
        QVERIFY(press(harness, dialogButton(harness, "saveFailedAlert", "confirmCancel")));
        QTRY_VERIFY(!dialogButton(harness, "saveFailedAlert", "confirmCancel"));

        // A vCard that can't be written says so too.
        QVERIFY(press(harness, root, "dataView:contacts"));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "export:vCard")), kTryLimitMs);
        auto exportDialog = ScreenQuery::findByProperty(root, "objectName", "textExportDialog");
        exportDialog->setProperty("currentFolder", QUrl::fromLocalFile(home.file("blocked")));
        QVERIFY(press(harness, findItem(root, "export:vCard")));
        ChooserPanel *exportPanel = ChooserDriver::shownPanel(exportDialog);
        QVERIFY(exportPanel);
        QVERIFY(ChooserDriver::pressAccept(exportPanel));
        QTRY_VERIFY_WITH_TIMEOUT(dialogButton(harness, "saveFailedAlert", "confirmCancel"), kTryLimitMs);
        QVERIFY(ScreenQuery::shownTexts(overlay).join(u'|').contains(
            QStringLiteral("Couldn't save “contacts.vcf”: ")));
        QVERIFY(press(harness, dialogButton(harness, "saveFailedAlert", "confirmCancel")));

        // Clearing: the private copies go, the backup stays byte for byte, and what was read
        // from it goes from the screen too (its table).
        home.write(QStringLiteral("unrelated.txt"), "keep");
        QFile marker(privateTempFolder() + QStringLiteral("/vxleftover"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        auto clear = shownItem(root, "clearGathered");
        QVERIFY(clear);
        QVERIFY(press(harness, clear));
        QTRY_VERIFY(!vm.backupPath().has_value());
        QVERIFY(vm.status().startsWith(u"Cleared "));
        for (const QString &entry : privateTempEntries())
            QVERIFY2(!entry.startsWith(u"vx"), qPrintable(entry));
        QCOMPARE(folderHash(plain), before);
        QVERIFY(QFileInfo::exists(home.file("unrelated.txt")));
        QVERIFY(!isShown(findItem(root, "openBackupContents")));
        QVERIFY(!isShown(findItem(root, "resultTable")));
        QCOMPARE(view->property("dataView").toString(), QStringLiteral("none"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Important data: tiers in order, each row's state, a database opened in its sheet, a
    // property list in its own, a missing file in the alert that names it.
    void importantData()
    {
        TempHome home;
        const QString plain = home.file(kBackupRoot + "plain");
        QVERIFY(PhoneBackupFixture::writePlain(plain));
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QObject *view = root;
        QQuickItem *overlay = harness.window()->contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(backupRow(root, plain) && startEnded(vm), kTryLimitMs);
        QVERIFY(press(harness, backupRow(root, plain)));
        QTRY_VERIFY_WITH_TIMEOUT(
            vm.backupPath() == plain && !vm.domains().isEmpty() && !vm.isWorking(), kTryLimitMs);
        harness.waitForScreens();
        QTRY_VERIFY(isShown(findItem(root, "section:important")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm.artifactStates().isEmpty(), kTryLimitMs);
        auto critical = findItem(root, "tier:Critical");
        auto useful = findItem(root, "tier:Useful");
        QVERIFY(critical->mapToScene({0, 0}).y() <
                findItem(root, "tier:High")->mapToScene({0, 0}).y());
        QVERIFY(findItem(root, "tier:High")->mapToScene({0, 0}).y() <
                useful->mapToScene({0, 0}).y());
        QVERIFY(!isShown(findItem(root, "importantLocked")));
        const auto stateText = [root](const char *id) {
            auto row = findItem(root, QStringLiteral("artifact:") + QLatin1String(id));
            auto state = findItem(row, "artifactState");
            auto open = findItem(row, "openArtifact");
            return isShown(open) ? QStringLiteral("Open") : state->property("text").toString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(stateText("sms"), QStringLiteral("Open"), kTryLimitMs);
        QCOMPARE(stateText("routined"), QStringLiteral("not in backup"));
        QCOMPARE(stateText("wifi"), QStringLiteral("Open"));

        QVERIFY(press(harness, findItem(findItem(root, "artifact:sms"), "openArtifact")));
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "sheetTitle"), kTryLimitMs);
        QVERIFY(ScreenQuery::findVisibleItem(overlay, "sheetTitle")
                    ->property("text")
                    .toString()
                    .startsWith(u"Database · "));
        QVERIFY(!view->property("openingArtifact").toBool());
        QVERIFY(press(harness, ScreenQuery::findVisibleItem(overlay, "doneButton")));
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "sheetTitle"));

        QVERIFY(press(harness, findItem(findItem(root, "artifact:wifi"), "openArtifact")));
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "sheetTitle"), kTryLimitMs);
        QCOMPARE(ScreenQuery::findVisibleItem(overlay, "sheetTitle")->property("text").toString(),
                 QStringLiteral("Saved Wi-Fi networks"));
        QTRY_VERIFY(ScreenQuery::shownTexts(overlay).join(u'\n').contains(u"Harbour Cafe"));
        QVERIFY(press(harness, ScreenQuery::findVisibleItem(overlay, "doneButton")));
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "sheetTitle"));

        // Without the model's states a row of a domain the backup has offers Open; a file that
        // isn't there raises the alert naming what was searched for.
        vm.setArtifactStates({});
        QTRY_COMPARE(stateText("safari"), QStringLiteral("Open"));
        QVERIFY(press(harness, findItem(findItem(root, "artifact:safari"), "openArtifact")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogButton(harness, "artifactAlert", "confirmCancel"), kTryLimitMs);
        QVERIFY(shows(overlay,
                      "Safari browsing history isn't in this backup, or its file "
                      "couldn't be decrypted. (Searched the whole backup for History.db.)"));
        QVERIFY(!view->property("openingArtifact").toBool());
        QVERIFY(press(harness, dialogButton(harness, "artifactAlert", "confirmCancel")));
        QTRY_VERIFY(!view->property("artifactError").isValid() ||
                    view->property("artifactError").isNull());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // --- The cards that scan the open backup

    // Locked: the scan can't start and the card says why. Findings show in their order with
    // the symbol of their severity; none gives the clean line; a running scan says so.
    void securityScanCard()
    {
        TempHome home;
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        vm.setBackupPath(home.mkdir("backup"));
        vm.setCurrentEncrypted(true);
        DeviceModel::DomainSummary d;
        d.domain = QStringLiteral("HomeDomain");
        d.files = 3;
        vm.setDomains({d});
        QTRY_VERIFY(shownItem(root, "scanThreats"));
        QTRY_VERIFY(isShown(findItem(root, "threatLocked")));
        QVERIFY(!shownItem(root, "scanThreats")->isEnabled());
        QVERIFY(!isShown(findItem(root, "threatsClean")));
        vm.setNativeManifestDB(home.file("manifest.db"));
        QTRY_VERIFY(shownItem(root, "scanThreats")->isEnabled());
        QVERIFY(!isShown(findItem(root, "threatLocked")));

        QList<DeviceModel::ThreatFinding> findings;
        for (int severity : {0, 1, 2, 1}) {
            DeviceModel::ThreatFinding f;
            f.severity = severity;
            f.title = QStringLiteral("Finding %1").arg(findings.size());
            f.detail = severity == 2 ? QStringLiteral("A long explanation. ").repeated(30)
                                     : QStringLiteral("Short.");
            findings << f;
        }
        vm.setThreatFindings(findings);
        vm.setThreatScanned(true);
        QTRY_COMPARE(shownNamed(root, "finding").size(), 4);
        QStringList symbols;
        for (QQuickItem *row : shownNamed(root, "finding"))
            symbols << findItem(row, "findingSymbol")->property("name").toString();
        QCOMPARE(symbols,
                 (QStringList{"exclamationmark.octagon.fill", "exclamationmark.triangle.fill",
                              "info.circle.fill", "exclamationmark.triangle.fill"}));
        // The long one wraps and its row grows.
        const auto heights = [root] {
            QList<qreal> out;
            for (QQuickItem *row : shownNamed(root, "finding"))
                out << row->height();
            std::sort(out.begin(), out.end());
            return out;
        };
        QTRY_VERIFY(heights().constLast() > heights().constFirst() + 20);
        QVERIFY(!isShown(findItem(root, "threatsClean")));
        ScreenQuery::scrollIntoView(findItem(root, "section:security"));
        harness.settle(100);
        QVERIFY(!harness.savePng("devices-security-findings").isEmpty());

        vm.setScanningThreats(true);
        harness.settle(50);
        QCOMPARE(textOf(root, "scanThreats"), QStringLiteral("Scanning…"));
        QVERIFY(!shownItem(root, "scanThreats")->isEnabled());
        QVERIFY(isShown(findItem(root, "threatSpinner")));
        vm.setThreatFindings({});
        vm.setScanningThreats(false);
        QTRY_VERIFY(isShown(findItem(root, "threatsClean")));
        QVERIFY(shows(root, "No known threats found in this backup."));
        QVERIFY(!isShown(findItem(root, "threatsNotChecked")));

        // A check that could not run: no clean line, only what was left out and why.
        vm.setThreatsNotChecked({QStringLiteral("Messages (it couldn't be read)")});
        QTRY_VERIFY(isShown(findItem(root, "threatsNotChecked")));
        QVERIFY(!isShown(findItem(root, "threatsClean")));
        QVERIFY(!shows(root, "No known threats found in this backup."));
        QCOMPARE(textOf(root, "threatsNotCheckedText"),
                 QStringLiteral("No known threats found in what could be read. Not checked: "
                                "Messages (it couldn't be read)."));
        vm.setThreatFindings(findings.mid(0, 1));
        QTRY_COMPARE(textOf(root, "threatsNotCheckedText"),
                     QStringLiteral("Not checked: Messages (it couldn't be read)."));
        ScreenQuery::scrollIntoView(findItem(root, "section:security"));
        harness.settle(100);
        QVERIFY(!harness.savePng("devices-security-not-checked").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Before a scan nothing; locked says why; a report of 0, 12345 and 0 shows three rows of
    // which only the one with traces opens the fragments sheet; nothing found is the clean line.
    void deletedDataCard()
    {
        TempHome home;
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QObject *view = root;
        QQuickItem *overlay = harness.window()->contentItem();
        vm.setBackupPath(home.mkdir("backup"));
        vm.setCurrentEncrypted(true);
        DeviceModel::DomainSummary d;
        d.domain = QStringLiteral("HomeDomain");
        d.files = 3;
        vm.setDomains({d});
        QTRY_VERIFY(shownItem(root, "scanGhosts"));
        QTRY_VERIFY(isShown(findItem(root, "ghostLocked")));
        QVERIFY(!shownItem(root, "scanGhosts")->isEnabled());
        QVERIFY(!isShown(findItem(root, "ghostRows")) && !isShown(findItem(root, "ghostClean")));
        vm.setDecryptedPath(home.mkdir("unpacked"));
        QTRY_VERIFY(shownItem(root, "scanGhosts")->isEnabled());

        DeviceModel::GhostReport report;
        report.scanned = true;
        report.photos = 12345;
        for (int i = 0; i < 3000; ++i)
            report.photosText << QStringLiteral("IMG_%1.HEIC deleted").arg(i);
        report.photosCut = true;
        report.messages = 1;
        report.messagesText << QStringLiteral("one deleted message");
        report.messagesEarlier = 7;
        for (int i = 0; i < 7; ++i)
            report.messagesEarlierText << QStringLiteral("[It holds the identifier of a row the "
                                                         "database still holds, one no other row "
                                                         "takes.] message as first written %1")
                                              .arg(i);
        report.photosMayBeEarlier = 2;
        report.photosMayBeEarlierAt = {0, 2};
        report.voicemailRead = report.photosRead = report.messagesRead = true;
        vm.setGhost(report);
        QTRY_VERIFY(isShown(findItem(root, "ghostRows")));
        QVERIFY(!isShown(findItem(root, "ghostNotChecked")));
        // Old copies of live rows are said apart, never counted as traces.
        QCOMPARE(textOf(root, "ghostEarlier"),
                 QStringLiteral("Not counted as deleted: 7 earlier versions of rows Messages "
                                "still holds. A database moves a row when it changes and leaves "
                                "the old copy in free space; that copy is no deletion."));
        // Traces that can't be told from old copies are counted, and said to be perhaps none.
        QCOMPARE(textOf(root, "ghostMayBeEarlier"),
                 QStringLiteral("May be earlier copies rather than deletions: 2 traces of Photos "
                                "database, counted as deleted and marked in their lists. Nothing "
                                "tells them from the old copy a database leaves in free space "
                                "when a row changes: they lost their row ids, or share with a row "
                                "the database still holds only values another row may take too."));
        // The earlier versions are listed in their own group, never among the traces.
        QVERIFY(isShown(findItem(root, "ghostEarlierRows")));
        QVERIFY(!isShown(findItem(root, "ghostEarlierRow:Photos database")));
        QCOMPARE(textOf(findItem(root, "ghostEarlierRow:Messages"), "ghostEarlierStatus"),
                 QStringLiteral("7 earlier versions"));
        auto voicemail = findItem(root, "ghostRow:Voicemail");
        auto photos = findItem(root, "ghostRow:Photos database");
        QVERIFY(isShown(voicemail) && isShown(findItem(root, "ghostRow:Messages")));
        QCOMPARE(textOf(voicemail, "ghostStatus"), QStringLiteral("clean"));
        QVERIFY(!voicemail->isEnabled());
        QCOMPARE(textOf(photos, "ghostStatus"), QStringLiteral("12345 traces recovered"));
        QCOMPARE(textOf(findItem(root, "ghostRow:Messages"), "ghostStatus"),
                 QStringLiteral("1 trace recovered"));
        QVERIFY(photos->isEnabled());
        QVERIFY(isShown(findItem(root, "ghostCut")));
        ScreenQuery::scrollIntoView(findItem(root, "section:deleted"));
        harness.settle(100);
        QVERIFY(!harness.savePng("devices-deleted-data").isEmpty());

        // A row without traces answers no click; the one with traces opens its fragments.
        QVERIFY(press(harness, voicemail));
        harness.settle(100);
        QVERIFY(!ScreenQuery::findVisibleItem(overlay, "fragmentList"));
        QVERIFY(press(harness, photos));
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "fragmentList"), kTryLimitMs);
        QVERIFY(shows(overlay, "Recovered: Photos database"));
        QVERIFY(ScreenQuery::shownTexts(overlay).join(u'|').contains(
            u"3000 deleted-record fragments carved from free space."));
        // The traces that may be earlier copies are among them, each marked.
        const QStringList sheetLines = view->property("ghostDetail").value<GhostDetail>().lines;
        QCOMPARE(sheetLines.value(0),
                 QStringLiteral("[May be an earlier copy] IMG_0.HEIC deleted"));
        QCOMPARE(sheetLines.value(1), QStringLiteral("IMG_1.HEIC deleted"));
        QCOMPARE(sheetLines.value(2),
                 QStringLiteral("[May be an earlier copy] IMG_2.HEIC deleted"));
        QVERIFY(!harness.savePng("devices-ghost-sheet").isEmpty());
        QVERIFY(press(harness, ScreenQuery::findVisibleItem(overlay, "doneButton")));
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "fragmentList"));
        QTRY_VERIFY(!view->property("ghostDetail").isValid() ||
                    view->property("ghostDetail").isNull());
        // The earlier versions open apart, each with why it was judged so.
        auto earlierRow = findItem(root, "ghostEarlierRow:Messages");
        ScreenQuery::scrollIntoView(earlierRow);
        harness.settle(50);
        QVERIFY(press(harness, earlierRow));
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "fragmentList"),
                                 kTryLimitMs);
        QVERIFY(shows(overlay, "Recovered: Messages (earlier versions)"));
        QVERIFY(ScreenQuery::shownTexts(overlay).join(u'|').contains(
            u"7 earlier versions of rows the database still holds, carved from free space."));
        QVERIFY(ScreenQuery::shownTexts(overlay).join(u'|').contains(
            u"[It holds the identifier of a row the database still holds, one no other row "
            u"takes.] message as first written 0"));
        QVERIFY(press(harness, ScreenQuery::findVisibleItem(overlay, "doneButton")));
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "fragmentList"));

        // While a new scan runs the old rows stay; a clean report is one green line.
        vm.setGhostScanning(true);
        harness.settle(50);
        QCOMPARE(textOf(root, "scanGhosts"), QStringLiteral("Scanning…"));
        QVERIFY(!shownItem(root, "scanGhosts")->isEnabled());
        QVERIFY(isShown(findItem(root, "ghostRows")));
        DeviceModel::GhostReport clean;
        clean.scanned = true;
        clean.voicemailRead = clean.photosRead = clean.messagesRead = true;
        vm.setGhost(clean);
        vm.setGhostScanning(false);
        QTRY_VERIFY(isShown(findItem(root, "ghostClean")));
        QVERIFY(!isShown(findItem(root, "ghostRows")));
        QVERIFY(!isShown(findItem(root, "ghostEarlier")));
        QVERIFY(!isShown(findItem(root, "ghostMayBeEarlier")));
        // Nothing deleted, only rows that changed: clean, and the old copies said apart.
        clean.messagesEarlier = 1;
        vm.setGhost(clean);
        QTRY_VERIFY(isShown(findItem(root, "ghostEarlier")));
        QVERIFY(isShown(findItem(root, "ghostClean")));
        QVERIFY(
            textOf(root, "ghostEarlier")
                .startsWith(
                    u"Not counted as deleted: 1 earlier version of rows Messages still holds."));
        ScreenQuery::scrollIntoView(findItem(root, "section:deleted"));
        harness.settle(100);
        QVERIFY(!harness.savePng("devices-deleted-data-earlier-versions").isEmpty());

        // Nothing found, but two databases weren't read: no clean verdict, they are named.
        DeviceModel::GhostReport partial;
        partial.scanned = true;
        partial.messagesRead = true;
        partial.notChecked = QStringList{QStringLiteral("Voicemail (not in this backup)"),
                                         QStringLiteral("Photos database (it couldn't be read)")};
        vm.setGhost(partial);
        QTRY_VERIFY(isShown(findItem(root, "ghostRows")));
        QVERIFY(!isShown(findItem(root, "ghostClean")));
        QCOMPARE(textOf(findItem(root, "ghostRow:Voicemail"), "ghostStatus"),
                 QStringLiteral("not checked"));
        QCOMPARE(textOf(findItem(root, "ghostRow:Messages"), "ghostStatus"),
                 QStringLiteral("clean"));
        QCOMPARE(textOf(root, "ghostNotChecked"),
                 QStringLiteral("Not checked: Voicemail (not in this backup), Photos database (it "
                                "couldn't be read). Nothing can be said about what they hold."));
        ScreenQuery::scrollIntoView(findItem(root, "section:deleted"));
        harness.settle(100);
        QVERIFY(!harness.savePng("devices-deleted-data-not-checked").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Forty apps: the first fifteen listed and the rest counted; sizes unknown read only their
    // file count; without a device the removal buttons wait for one, with one they ask first.
    void cleanUpCard()
    {
        TempHome home;
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        vm.setBackupPath(home.mkdir("backup"));
        QList<DeviceModel::DomainSummary> domains;
        for (int i = 0; i < 40; ++i) {
            DeviceModel::DomainSummary d;
            d.domain = QStringLiteral("AppDomain-com.example.app%1").arg(i, 2, 10, QChar(u'0'));
            d.files = i + 1;
            domains << d;
        }
        vm.setDomains(domains);
        QTRY_COMPARE(shownNamed(root, "cleanupRow").size(), 15);
        QVERIFY(shows(root, "Showing the first 15 of " + QString::number(vm.appCacheRows().size()) +
                                " apps."));
        const DeviceModel::AppCacheRow first = vm.appCacheRows().constFirst();
        QCOMPARE(textOf(shownNamed(root, "cleanupRow").constFirst(), "cleanupDetail"),
                 QString::number(first.files) + " files");
        QVERIFY(isShown(findItem(root, "connectToDelete")));
        QVERIFY(!shownItem(root, "cleanupRemove")->isEnabled());
        QVERIFY(isShown(findItem(root, "measureSizes")));
        ScreenQuery::scrollIntoView(findItem(root, "section:cleanup"));
        harness.settle(100);
        QVERIFY(!harness.savePng("devices-cleanup").isEmpty());

        vm.setDevices({phone(QStringLiteral("00008110-0000000000000001"), "Anna's iPhone")});
        QTRY_VERIFY(shownItem(root, "cleanupRemove")->isEnabled());
        QVERIFY(!isShown(findItem(root, "connectToDelete")));
        QVERIFY(press(harness, root, "cleanupRemove"));
        QTRY_VERIFY(dialogButton(harness, "removeAppDialog", "confirmCancel"));
        QVERIFY(shows(harness.window()->contentItem(),
                      "Delete “" + first.name + "” and all its data?"));
        QVERIFY(press(harness, dialogButton(harness, "removeAppDialog", "confirmCancel")));
        QTRY_VERIFY(!dialogButton(harness, "removeAppDialog", "confirmCancel"));

        vm.setAppSizesReady(true);
        QTRY_VERIFY(!isShown(findItem(root, "measureSizes")));

        // One file is one file, in both lists.
        vm.setDomains(
            {DeviceModel::DomainSummary{QStringLiteral("AppDomain-com.example.one"), 1, 0}});
        QTRY_COMPARE(shownNamed(root, "cleanupRow").size(), 1);
        QCOMPARE(textOf(shownNamed(root, "cleanupRow").constFirst(), "cleanupDetail"),
                 QStringLiteral("1 file"));
        QTRY_COMPARE(shownNamed(root, "appDataRow").size(), 1);
        QCOMPARE(textOf(shownNamed(root, "appDataRow").constFirst(), "appDataDetail"),
                 QStringLiteral("1 file"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // --- Apps and their data, and the media gathered from them

    // 120 apps: the count of all in the title, 80 rows and a line that says so; known apps
    // first with their tint; a note in place of the count for an app whose media can't be
    // viewed; a deep scan disables every "Deep scan" but not the extractions.
    void appsCardRows()
    {
        TempHome home;
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QVERIFY(!isShown(findItem(root, "section:apps")));
        vm.setBackupPath(home.mkdir("backup"));
        QList<DeviceModel::DomainSummary> domains;
        for (int i = 0; i < 118; ++i) {
            DeviceModel::DomainSummary d;
            d.domain = QStringLiteral("AppDomain-com.example.app%1").arg(i, 3, 10, QChar(u'0'));
            d.files = 200 + i;
            domains << d;
        }
        domains << DeviceModel::DomainSummary{kInstagram, 3, 0}
                << DeviceModel::DomainSummary{kSnapchat, 1, 0};
        vm.setDomains(domains);
        QTRY_COMPARE(shownNamed(root, "appDataRow").size(), 80);
        QCOMPARE(textOf(root, "appsDataTitle"), QStringLiteral("Apps & their data · 120"));
        QVERIFY(shows(root, "Showing the first 80 of 120 apps."));
        // The known apps lead, although every other app has more files.
        const QList<QQuickItem *> rows = shownNamed(root, "appDataRow");
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(findItem(rows.at(i), "appDataIcon")->property("name").toString(),
                     QStringLiteral("app.badge.checkmark.fill"));
        }
        QCOMPARE(findItem(rows.at(2), "appDataIcon")->property("name").toString(),
                 QStringLiteral("app.fill"));
        auto snapchat = appRow(root, appName(vm, kSnapchat));
        QVERIFY(snapchat);
        QCOMPARE(textOf(snapchat, "appDataDetail"), DeviceModel::viewabilityNote(kSnapchat));
        QVERIFY(!DeviceModel::viewabilityNote(kSnapchat).isEmpty());
        QCOMPARE(textOf(rows.at(2), "appDataDetail"), QStringLiteral("317 files"));
        // The note in orange, the count in the secondary colour.
        const auto colourOf = [](QQuickItem *row) {
            return findItem(row, "appDataDetail")->property("color").value<QColor>();
        };
        QVERIFY(colourOf(snapchat).red() > colourOf(snapchat).blue() + 100);
        QVERIFY(colourOf(snapchat) != colourOf(rows.at(2)));
        ScreenQuery::scrollIntoView(findItem(root, "section:apps"));
        harness.settle(100);
        QVERIFY(!harness.savePng("devices-apps-card").isEmpty());

        vm.setLoadingPhotos(true);
        harness.settle(50);
        for (QQuickItem *row : shownNamed(root, "appDataRow")) {
            QVERIFY(!findItem(row, "deepScanApp")->isEnabled());
            QVERIFY(findItem(row, "extractApp")->isEnabled());
        }
        vm.setLoadingPhotos(false);
        vm.setWorking(true);
        harness.settle(50);
        QVERIFY(findItem(rows.at(0), "deepScanApp")->isEnabled());
        QVERIFY(!findItem(rows.at(0), "extractApp")->isEnabled());
        vm.setWorking(false);

        vm.closeBackup();
        QTRY_VERIFY(!isShown(findItem(root, "section:apps")));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A deep scan of one app over the fixture backup: its picture in the gallery, its voice
    // note in the gathered media; an extraction into the chosen folder's subfolder named after
    // the app; a folder inside the backup refused; a cancelled panel does nothing.
    void appsDeepScanAndExtraction()
    {
        TempHome home;
        const QString reveals = recordReveals(home);
        home.mkdir(QStringLiteral("Downloads"));
        const QString plain = home.file(kBackupRoot + "plain");
        QVERIFY(PhoneBackupFixture::writePlain(plain, mediaExtras()));
        const QByteArray before = folderHash(plain);
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QTRY_VERIFY_WITH_TIMEOUT(backupRow(root, plain) && startEnded(vm), kTryLimitMs);
        QVERIFY(press(harness, backupRow(root, plain)));
        QTRY_VERIFY_WITH_TIMEOUT(
            vm.backupPath() == plain && !vm.domains().isEmpty() && !vm.isWorking(), kTryLimitMs);
        harness.waitForScreens();
        const QString instagram = appName(vm, kInstagram);
        QTRY_VERIFY(appRow(root, instagram));
        QCOMPARE(textOf(appRow(root, instagram), "appDataDetail"), QStringLiteral("5 files"));

        QVERIFY(press(harness, findItem(appRow(root, instagram), "deepScanApp")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoadingPhotos() && !vm.isLoadingMedia(), kTryLimitMs);
        QCOMPARE(vm.status(), instagram + QStringLiteral(": 1 image, 1 other file."));
        QCOMPARE(vm.photosTitle(), instagram + QStringLiteral(" media"));
        QTRY_VERIFY(isShown(findItem(root, "gallery")));
        QTRY_VERIFY(isShown(findItem(root, "media")));
        // Rows are made a few between frames.
        QTRY_VERIFY_WITH_TIMEOUT(mediaRow(root, "voice note.m4a"), kTryLimitMs);
        QCOMPARE(textOf(mediaRow(root, "voice note.m4a"), "mediaDetail"),
                 QStringLiteral("Audio · ") + formatBytes(1500));
        QVERIFY(!harness.savePng("devices-apps-deep-scan").isEmpty());

        // The extraction panel: its words, then a folder of the user's.
        const QString tracker = appName(vm, QStringLiteral("AppDomain-com.example.Tracker"));
        auto dialog = ScreenQuery::findByProperty(root, "objectName", "extractDialog");
        QVERIFY(dialog);
        QVERIFY(press(harness, findItem(appRow(root, tracker), "extractApp")));
        ChooserPanel *panel = ChooserDriver::shownPanel(dialog);
        QVERIFY(panel);
        QCOMPARE(panel->windowTitle(), "Choose where to save all of " + tracker + "'s data.");
        QCOMPARE(ChooserDriver::acceptText(panel), QStringLiteral("Extract here"));
        QCOMPARE(panel->directory().path(), home.file(QStringLiteral("Downloads")));
        // Cancelled: nothing happens.
        const QString statusBefore = vm.status();
        QVERIFY(ChooserDriver::cancel(dialog));
        harness.settle(50);
        QCOMPARE(vm.status(), statusBefore);

        // Accepted as it opens, a folder without subfolders: the Downloads folder.
        QVERIFY(press(harness, findItem(appRow(root, tracker), "extractApp")));
        panel = ChooserDriver::shownPanel(dialog);
        QVERIFY(panel);
        QVERIFY(ChooserDriver::pressAccept(panel));
        const QString destination =
            DeviceModel::appDataDestination(home.file(QStringLiteral("Downloads")), tracker);
        QTRY_VERIFY_WITH_TIMEOUT(vm.status().startsWith(u"Extracted 1 file from "), kTryLimitMs);
        QCOMPARE(fileBytes(destination + QStringLiteral("/Library/Preferences/t.plist")),
                 QByteArray(512, 't'));
        // Shown in the file manager afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(revealed(reveals, destination), kTryLimitMs);

        // A folder inside the backup is refused, and the backup stays as it was.
        QVERIFY(press(harness, findItem(appRow(root, tracker), "extractApp")));
        QVERIFY(ChooserDriver::choose(dialog, plain));
        QTRY_VERIFY(
            vm.status().contains(u"is inside the backup, and a backup is never written to."));
        QCOMPARE(folderHash(plain), before);
        // Nothing was made there, so nothing is shown in the file manager.
        harness.settle(300);
        QVERIFY(!revealed(reveals, DeviceModel::appDataDestination(plain, tracker)));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // "Open" on the voicemail recordings searches the home domain's Voicemail folder; the
    // files found show under their title with kind and size, the page scrolls to them; one
    // opens through a private copy, another is saved where chosen, never over a file there and
    // never into the backup.
    void voicemailRecordingsAndGatheredMedia()
    {
        TempHome home;
        OpenedUrls opened;
        const QString plain = home.file(kBackupRoot + "plain");
        QVERIFY(PhoneBackupFixture::writePlain(plain, mediaExtras()));
        const QByteArray before = folderHash(plain);
        DeviceModel vm;
        vm.setToolFolders({home.mkdir("no-tools")});
        ScreenHarness harness;
        QVERIFY(harness.load("devices/screen/DevicesView.qml", modelOf(vm), QSize(980, 640)));
        QQuickItem *root = harness.rootItem();
        QObject *view = root;
        QQuickItem *overlay = harness.window()->contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(backupRow(root, plain) && startEnded(vm), kTryLimitMs);
        QVERIFY(press(harness, backupRow(root, plain)));
        QTRY_VERIFY_WITH_TIMEOUT(
            vm.backupPath() == plain && !vm.domains().isEmpty() && !vm.isWorking(), kTryLimitMs);
        harness.waitForScreens();
        QVERIFY(!isShown(findItem(root, "media")));

        // Looked up afresh: the card is made again as the backup's domains are read again.
        const auto voicemailOpen = [root] {
            return findItem(findItem(root, "artifact:voicemailAudio"), "openArtifact");
        };
        QTRY_VERIFY_WITH_TIMEOUT(isShown(voicemailOpen()) && voicemailOpen()->isEnabled(), 60000);
        {
            // Not yet built a part at a time (StallWatchdog.h lists it with its figures).
            const StallWatchdog::Allowance listBuild(
                "the phone screen rebuilding its sections around the gathered media",
                StallWatchdog::kListAllowance);
            QVERIFY(press(harness, voicemailOpen()));
            QTRY_VERIFY_WITH_TIMEOUT(vm.mediaRequested() && !vm.isLoadingMedia(), kTryLimitMs);
            QTRY_COMPARE(shownNamed(root, "mediaRow").size(), 2);
        }
        QCOMPARE(vm.status(), QStringLiteral("2 media files in Voicemail recordings."));
        QVERIFY(!view->property("openingArtifact").toBool());
        QCOMPARE(textOf(root, "mediaTitle"), vm.mediaTitle() + QStringLiteral(" · 2"));
        QCOMPARE(textOf(mediaRow(root, "1.amr"), "mediaDetail"),
                 QStringLiteral("Audio · ") + formatBytes(kVoicemail1.size()));
        // The section is brought into view.
        auto media = findItem(root, "media");
        auto scroll = findItem(root, "devicesScroll");
        QTRY_VERIFY(media->mapToItem(scroll, {0, 0}).y() < scroll->height() / 2 &&
                    media->mapToItem(scroll, {0, 0}).y() >= -1);
        QVERIFY(!ScreenQuery::findVisibleItem(overlay, "sheetTitle"));
        QVERIFY(!harness.savePng("devices-voicemail-media").isEmpty());

        // Open: a private copy of the recording handed to the system's opener.
        QVERIFY(press(harness, findItem(mediaRow(root, "1.amr"), "openMedia")));
        QTRY_COMPARE(opened.urls.size(), 1);
        const QString copy = opened.urls.constFirst().toLocalFile();
        QVERIFY2(isInPrivateTempFolder(copy), qPrintable(copy));
        QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("1.amr"));
        QCOMPARE(fileBytes(copy), kVoicemail1);
        // No app for it: the alert says so, and its copy is gone.
        opened.opens = false;
        QVERIFY(press(harness, findItem(mediaRow(root, "2.amr"), "openMedia")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogButton(harness, "artifactAlert", "confirmCancel"), kTryLimitMs);
        QVERIFY(shows(overlay, "No app on this computer opens “2.amr”."));
        QCOMPARE(opened.urls.size(), 2);
        QVERIFY(!QFileInfo::exists(opened.urls.constLast().toLocalFile()));
        QVERIFY(
            !QFileInfo::exists(QFileInfo(opened.urls.constLast().toLocalFile()).absolutePath()));
        QVERIFY(QFileInfo::exists(copy));
        QVERIFY(press(harness, dialogButton(harness, "artifactAlert", "confirmCancel")));
        QTRY_VERIFY(!dialogButton(harness, "artifactAlert", "confirmCancel"));

        // Save: where the user chose, whole.
        auto dialog = ScreenQuery::findByProperty(root, "objectName", "mediaSaveDialog");
        QVERIFY(dialog);
        const QString saved = home.mkdir(QStringLiteral("Saved"));
        const auto saveTo = [&](const QString &folder, const QString &name) {
            if (!press(harness, findItem(mediaRow(root, name), "saveMedia")))
                return false;
            ChooserPanel *panel = ChooserDriver::shownPanel(dialog);
            if (!panel || ChooserDriver::nameField(panel) != name)
                return false;
            return ChooserDriver::save(dialog, folder, name);
        };
        QVERIFY(saveTo(saved, QStringLiteral("2.amr")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(saved + QStringLiteral("/2.amr")), kTryLimitMs);
        QCOMPARE(fileBytes(saved + QStringLiteral("/2.amr")), kVoicemail2);
        QTRY_VERIFY(isShown(findItem(root, "mediaSaved")));
        QCOMPARE(QDir(saved).entryList(QDir::Files | QDir::Hidden), QStringList{"2.amr"});

        // A file of that name there already: the panel asks, and though told to replace it,
        // the file is kept, and the alert says so.
        home.write(QStringLiteral("Saved/1.amr"), "mine");
        QVERIFY(press(harness, findItem(mediaRow(root, "1.amr"), "saveMedia")));
        ChooserPanel *panel = ChooserDriver::shownPanel(dialog);
        QVERIFY(panel);
        QVERIFY(ChooserDriver::goTo(panel, saved));
        QVERIFY(ChooserDriver::pressAccept(panel));
        QVERIFY(ChooserDriver::answerReplace(true));
        QTRY_VERIFY_WITH_TIMEOUT(dialogButton(harness, "saveFailedAlert", "confirmCancel"), kTryLimitMs);
        QVERIFY(shows(overlay, "Couldn't save “1.amr”: a file of that name is already there, "
                               "and it was left as it is."));
        QCOMPARE(fileBytes(saved + QStringLiteral("/1.amr")), QByteArray("mine"));
        QVERIFY(!harness.savePng("devices-media-save-refused").isEmpty());
        QVERIFY(press(harness, dialogButton(harness, "saveFailedAlert", "confirmCancel")));
        QTRY_VERIFY(!dialogButton(harness, "saveFailedAlert", "confirmCancel"));

        // Into the backup: refused before anything is read or written.
        QVERIFY(saveTo(plain, QStringLiteral("1.amr")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogButton(harness, "saveFailedAlert", "confirmCancel"), kTryLimitMs);
        QVERIFY(shows(overlay, "Couldn't save “1.amr”: that folder is inside the backup, and a "
                               "backup is never written to."));
        QVERIFY(press(harness, dialogButton(harness, "saveFailedAlert", "confirmCancel")));
        QTRY_VERIFY(!dialogButton(harness, "saveFailedAlert", "confirmCancel"));
        QCOMPARE(folderHash(plain), before);

        // A search that finds nothing says so in the section.
        vm.startFindMedia(QStringLiteral("HomeDomain"), QStringLiteral("Nothing"),
                          QStringLiteral("Nowhere"));
        QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoadingMedia(), kTryLimitMs);
        QTRY_VERIFY(shows(root, "No media files were found."));
        QCOMPARE(shownNamed(root, "mediaRow").size(), 0);
        // A list at the search's limit: the first rows, and both caps said.
        QList<DeviceModel::MediaFile> many;
        for (int i = 0; i < GatheredMedia::listLimit(); ++i) {
            DeviceModel::MediaFile file;
            file.id = QString::number(i);
            file.name = QStringLiteral("clip%1.mp4").arg(i);
            file.kind = QStringLiteral("Video");
            file.bytes = 1000 + i;
            many << file;
        }
        vm.setOtherMedia(many);
        QTRY_COMPARE(shownNamed(root, "mediaRow").size(), 200);
        QVERIFY(shows(
            root,
            QStringLiteral("Showing the first 200 of %1 files.").arg(GatheredMedia::listLimit())));
        QVERIFY(isShown(findItem(root, "mediaLimit")));
        vm.setOtherMedia(many.mid(0, 3));
        QTRY_COMPARE(shownNamed(root, "mediaRow").size(), 3);
        QVERIFY(!isShown(findItem(root, "mediaLimit")));
        QVERIFY(!isShown(findItem(root, "mediaCapped")));
        harness.settle(400); // the scroll to the section ends

        // Closing the backup takes the section and the private copies away.
        QVERIFY(press(harness, root, "clearGathered"));
        QTRY_VERIFY(!vm.backupPath().has_value());
        QTRY_VERIFY(!isShown(findItem(root, "media")));
        QVERIFY(!QFileInfo::exists(copy));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The private copy opened gets a name its kind is opened by; the saved copy's name is one
    // safe file name.
    void gatheredCopyNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("opened"); // empty: not opened
        QTest::addColumn<QString>("saved");
        QTest::newRow("audio keeps its own") << "1.amr"
                                             << "Audio"
                                             << "1.amr"
                                             << "1.amr";
        QTest::newRow("audio by its head") << "tune"
                                           << "Audio"
                                           << "tune.mp3"
                                           << "tune";
        QTest::newRow("video by its box") << "clip.bin"
                                          << "Video"
                                          << "clip.bin.mp4"
                                          << "clip.bin";
        QTest::newRow("document") << "a.PDF"
                                  << "Document"
                                  << "a.PDF"
                                  << "a.PDF";
        QTest::newRow("a launcher is no document") << "run.desktop"
                                                   << "Document"
                                                   << "run.desktop.pdf"
                                                   << "run.desktop";
        QTest::newRow("hidden") << ".secret.m4a"
                                << "Audio"
                                << "secret.m4a"
                                << "secret.m4a";
        QTest::newRow("dots only") << ".."
                                   << "Audio"
                                   << "file.mp3"
                                   << "file";
        QTest::newRow("a cache is only saved") << "blob.bin"
                                               << "Cache"
                                               << ""
                                               << "blob.bin";
    }

    void gatheredCopyNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, opened);
        QFETCH(QString, saved);
        QCOMPARE(GatheredMedia::openName(name, kind), opened);
        QCOMPARE(GatheredMedia::canOpen(kind), !opened.isEmpty());
        QCOMPARE(GatheredMedia::copyName(name), saved);
    }

    // A long name is cut to fit, its extension kept; a save in a folder that can't be written
    // says why and leaves nothing behind.
    void gatheredCopyWrites()
    {
        const QString longName = QString(300, u'x') + QStringLiteral(".m4a");
        const QString cut = GatheredMedia::copyName(longName);
        QVERIFY(QFile::encodeName(cut).size() <= 200);
        QVERIFY(cut.endsWith(u".m4a"));

        TempHome home;
        const QString path = home.file(QStringLiteral("copy.m4a"));
        QCOMPARE(GatheredMedia::writeNewFile(path, "sound"), QString());
        QCOMPARE(fileBytes(path), QByteArray("sound"));
        QVERIFY(GatheredMedia::writeNewFile(path, "other").contains(u"already there"));
        QCOMPARE(fileBytes(path), QByteArray("sound"));
        const QString missing = home.file(QStringLiteral("no-such-folder/copy.m4a"));
        const QString error = GatheredMedia::writeNewFile(missing, "sound");
        QVERIFY2(error.startsWith(u"Couldn't save “copy.m4a”: "), qPrintable(error));
        QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"copy.m4a"});
    }

    // A saved copy of a gathered file is running work from the press to its end: the record
    // names it, a quit's stop is heard before the file is done, and nothing of it is kept; a
    // save left to run writes the file.
    void gatheredSaveIsRunningWorkAndStops()
    {
        TempHome home;
        const QString backup = home.mkdir(QStringLiteral("Backup"));
        const QByteArray video(3 << 20, 'v');
        const QString stored = home.write(QStringLiteral("Backup/Media/clip.mov"), video);
        const QString target = home.mkdir(QStringLiteral("Saved"));
        home.write(QStringLiteral("Saved/decoy.mov"), "decoy");
        DeviceModel vm;
        vm.setBackupPath(backup);
        GatheredMedia media;
        media.setVm(&vm);
        DeviceModelMediaFile file;
        file.id = QStringLiteral("clip");
        file.name = QStringLiteral("clip.mov");
        file.directPath = stored;
        file.kind = QStringLiteral("Video");
        QSignalSpy saved(&media, &GatheredMedia::saved);
        QSignalSpy failed(&media, &GatheredMedia::failed);

        media.save(file, QUrl::fromLocalFile(target + QStringLiteral("/stopped.mov")));
        QVERIFY(RunningWork::instance().hasRunsToAskAbout());
        QVERIFY(RunningWork::instance().quitQuestion().contains(
            QStringLiteral("A save of a file from the backup")));
        RunningWork::instance().stopAll();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kTryLimitMs);
        QCOMPARE(failed.first().at(1).toString(),
                 QStringLiteral("The save of “stopped.mov” was stopped; nothing of it was kept."));
        QVERIFY(RunningWork::instance().isEmpty());
        QVERIFY(!media.busy());
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"decoy.mov"});

        media.save(file, QUrl::fromLocalFile(target + QStringLiteral("/whole.mov")));
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, kTryLimitMs);
        QVERIFY(RunningWork::instance().isEmpty());
        QCOMPARE(fileBytes(target + QStringLiteral("/whole.mov")), video);
        QCOMPARE(fileBytes(target + QStringLiteral("/decoy.mov")), QByteArray("decoy"));
        QCOMPARE(failed.size(), 1);
    }

    // Inside the real window: the plain and the encrypted backup from the list, a wrong then
    // the right password, every data view, important data opened, the report saved; at the
    // smallest window and then at the largest text.
    // An encrypted backup by the keyboard alone: the row opens with Space, Tab reaches the
    // password field and then the button that decrypts, each drawing its focus, and the
    // button decrypts.
    void keyboardAloneDecryptsABackup()
    {
        Phones phones(QStringLiteral("none"));
        const QString locked = phones.home.file(kBackupRoot + "locked");
        QVERIFY(PhoneBackupFixture::writeEncrypted(locked, kPassword));
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        ScreenHarness harness;
        QVERIFY(showPhoneScreen(harness, model, phones, {locked}));
        QQuickItem *root = harness.rootItem();
        QQuickWindow *window = harness.window();
        backupRow(root, locked)->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(vm->backupPath() == locked && !vm->isWorking(), kTryLimitMs);
        QTRY_VERIFY(shownItem(root, "backupPassword"));
        // Tab goes round the window's controls; each it stops on draws its focus.
        QStringList noRing;
        const auto tabTo = [&](const QString &name) {
            for (int i = 0; i < 60; ++i) {
                QTest::keyClick(window, Qt::Key_Tab);
                QQuickItem *focused = window->activeFocusItem();
                if (focused && !ScreenQuery::drawsFocus(focused))
                    noRing << focused->objectName();
                if (focused && focused->objectName() == name)
                    return true;
            }
            return false;
        };
        QVERIFY(tabTo(QStringLiteral("backupPassword")));
        ScreenQuery::typeText(window, kPassword.toUtf8().constData());
        QVERIFY(tabTo(QStringLiteral("decryptBackup")));
        QVERIFY2(noRing.isEmpty(), qPrintable(noRing.join(QStringLiteral(", "))));
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isDecrypting() && !isShown(findItem(root, "passwordPanel")),
                                 kTryLimitMs);
        QTRY_VERIFY(shownItem(root, "dataView:messages") &&
                    shownItem(root, "dataView:messages")->isEnabled());
    }

    void windowBackupsPasswordAndDataViews()
    {
        Phones phones(QStringLiteral("none"));
        const QString plain = phones.home.file(kBackupRoot + "plain");
        const QString locked = phones.home.file(kBackupRoot + "locked");
        QVERIFY(PhoneBackupFixture::writePlain(plain));
        QVERIFY(PhoneBackupFixture::writeEncrypted(locked, kPassword));
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        ScreenHarness harness;
        QVERIFY(showPhoneScreen(harness, model, phones, {plain, locked}));
        QQuickItem *root = harness.rootItem();
        QQuickItem *overlay = harness.window()->contentItem();
        auto view = ScreenQuery::findByClass(root, "DevicesView");
        QVERIFY(view);
        QVERIFY(!harness.savePng("devices-window-backups").isEmpty());

        // The plain backup: every data view gives its table under its own title.
        QVERIFY(press(harness, backupRow(root, plain)));
        QTRY_VERIFY_WITH_TIMEOUT(
            vm->backupPath() == plain && !vm->domains().isEmpty() && !vm->isWorking(), kTryLimitMs);
        // The cards the open backup brings, made between frames.
        harness.waitForScreens();
        const QList<QPair<const char *, const char *>> views = {
            {"messages", "Messages"},      {"calls", "Call & FaceTime log"},
            {"contacts", "Contacts"},      {"notes", "Notes"},
            {"reminders", "Reminders"},    {"journal", "Journal"},
            {"calendar", "Calendar"},      {"locations", "Location log"},
            {"links", "Safari history"},   {"bookmarks", "Safari bookmarks"},
            {"voicememos", "Voice Memos"}, {"mail", "Mail"}};
        for (const auto &[key, title] : views) {
            auto button = shownItem(root, QStringLiteral("dataView:") + QLatin1String(key));
            QVERIFY2(button && button->isEnabled(), key);
            QVERIFY2(press(harness, button), key);
            QTRY_VERIFY_WITH_TIMEOUT(
                view->property("result").isValid() && !view->property("result").isNull(), kTryLimitMs);
            QCOMPARE(textOf(root, "tableTitle"), QString::fromUtf8(title));
            harness.settle(400); // the scroll to the table ends
        }
        // The location log shows its map; the backup has no WhatsApp.
        QVERIFY(press(harness, root, "dataView:locations"));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "locationMap")), kTryLimitMs);
        // The scroll brings the table's top, not the map's, to the top.
        QQuickItem *page =
            findItem(root, "devicesScroll")->property("contentItem").value<QQuickItem *>();
        QTRY_VERIFY(std::abs(findItem(root, "resultTable")->mapToItem(page, {0, 0}).y()) < 2);
        QVERIFY(!shownItem(root, "dataView:whatsapp")->isEnabled());
        QVERIFY(!harness.savePng("devices-window-location-log").isEmpty());
        QVERIFY(press(harness, root, "dataView:messages"));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "resultTable")) &&
                                     textOf(root, "tableTitle") == u"Messages",
                                 kTryLimitMs);
        QVERIFY(ScreenQuery::shownTexts(root).contains(QStringLiteral("See you at the harbour")));
        harness.settle(400); // the scroll to the table ends

        // Important data: a database and a property list open in their sheets.
        for (const char *id : {"sms", "wifi"}) {
            auto open = findItem(findItem(root, QStringLiteral("artifact:") + QLatin1String(id)),
                                 "openArtifact");
            QTRY_VERIFY_WITH_TIMEOUT(isShown(open) && open->isEnabled(), kTryLimitMs);
            QVERIFY(press(harness, open));
            QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "sheetTitle"), kTryLimitMs);
            QVERIFY(!harness.savePng(QStringLiteral("devices-window-artifact-") + QLatin1String(id))
                         .isEmpty());
            QVERIFY(press(harness, ScreenQuery::findVisibleItem(overlay, "doneButton")));
            QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "sheetTitle"));
        }

        // The report, saved where chosen.
        auto reportDialog = ScreenQuery::findByProperty(root, "objectName", "reportDialog");
        reportDialog->setProperty("currentFolder", QUrl::fromLocalFile(phones.home.path()));
        QVERIFY(press(harness, root, "saveReport"));
        ChooserPanel *reportPanel = ChooserDriver::shownPanel(reportDialog);
        QVERIFY(reportPanel);
        QVERIFY(ChooserDriver::pressAccept(reportPanel));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(phones.home.file("device-archive-report.md")),
                                 kTryLimitMs);

        // The security scan runs and reaches a verdict: this backup holds no Safari history, so
        // that check is named as not run and the clean line is not given.
        QVERIFY(press(harness, root, "scanThreats"));
        QTRY_VERIFY_WITH_TIMEOUT(vm->threatScanned() && !vm->isScanningThreats(), kTryLimitMs);
        QTRY_VERIFY(isShown(findItem(root, "threatsNotChecked")));
        QVERIFY(!isShown(findItem(root, "threatsClean")));
        QVERIFY2(textOf(root, "threatsNotCheckedText")
                     .contains(QStringLiteral("Not checked: Safari history (not in this backup")),
                 qPrintable(textOf(root, "threatsNotCheckedText")));

        // The deleted messages left in the database's free space, read in the fragments sheet:
        // filtered, then saved whole.
        QVERIFY(press(harness, root, "scanGhosts"));
        QTRY_VERIFY_WITH_TIMEOUT(vm->ghost().scanned && !vm->isGhostScanning(), 60000);
        QVERIFY(vm->ghost().messages > 0);
        auto messagesRow = findItem(root, "ghostRow:Messages");
        QTRY_VERIFY(isShown(messagesRow) && messagesRow->isEnabled());
        QVERIFY(press(harness, messagesRow));
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "fragmentList"), kTryLimitMs);
        auto fragments = ScreenQuery::findVisibleItem(overlay, "fragmentList");
        const int all = fragments->property("count").toInt();
        QVERIFY(all > 0);
        QVERIFY(press(harness, ScreenQuery::findVisibleItem(overlay, "fragmentFilter")));
        ScreenQuery::typeText(harness.window(), "LIGHTHOUSE");
        QTRY_VERIFY(fragments->property("count").toInt() > 0 &&
                    fragments->property("count").toInt() <= all);
        QVERIFY(!harness.savePng("devices-window-ghost-filtered").isEmpty());
        QObject *fragmentsDialog =
            ScreenQuery::findByProperty(overlay, "objectName", "fragmentsSaveDialog");
        QVERIFY(fragmentsDialog);
        fragmentsDialog->setProperty("currentFolder", QUrl::fromLocalFile(phones.home.path()));
        QVERIFY(press(harness, ScreenQuery::findVisibleItem(overlay, "saveFragments")));
        ChooserPanel *fragmentsPanel = ChooserDriver::shownPanel(fragmentsDialog);
        QVERIFY(fragmentsPanel);
        QVERIFY(ChooserDriver::pressAccept(fragmentsPanel));
        const QString recovered = phones.home.file("recovered-messages.txt");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(recovered), kTryLimitMs);
        QFile recoveredFile(recovered);
        QVERIFY(recoveredFile.open(QIODevice::ReadOnly));
        // The fragments as the sheet lists them, each that may be an earlier copy marked.
        const QStringList listed =
            DevicesScreen::makeGhostDetail(QStringLiteral("Messages"), vm->ghost().messagesText,
                                           vm->ghost().messagesMayBeEarlierAt)
                .lines;
        QCOMPARE(QString::fromUtf8(recoveredFile.readAll()), listed.join(u'\n'));
        QVERIFY(press(harness, ScreenQuery::findVisibleItem(overlay, "doneButton")));
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "fragmentList"));

        // Clean-up: the sizes measured, the button gone, sizes in the rows.
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(root, "measureSizes"), kTryLimitMs);
        QVERIFY(press(harness, root, "measureSizes"));
        QTRY_VERIFY_WITH_TIMEOUT(vm->appSizesReady() && !vm->isSizingApps(), kTryLimitMs);
        QTRY_VERIFY(!isShown(findItem(root, "measureSizes")));
        QVERIFY(
            textOf(shownNamed(root, "cleanupRow").constFirst(), "cleanupDetail").contains(u" · "));
        QVERIFY(!harness.savePng("devices-window-cleanup").isEmpty());

        // The encrypted one: locked until the right password.
        QVERIFY(press(harness, backupRow(root, locked)));
        QTRY_VERIFY_WITH_TIMEOUT(vm->backupPath() == locked && !vm->isWorking(), kTryLimitMs);
        QTRY_VERIFY(shownItem(root, "backupPassword"));
        QVERIFY(!shownItem(root, "dataView:messages")->isEnabled());
        // At the largest text the block's heading stays whole (its actions go under it), and
        // the password field keeps a width a password fits in.
        AppSettings::instance()->setTextScale(4);
        harness.settle(300);
        QTRY_VERIFY((ScreenQuery::scrollIntoView(shownItem(root, "contentsTitle")),
                     ScreenQuery::centreInWindow(shownItem(root, "backupPassword"))));
        harness.settle(300);
        auto heading = shownItem(root, "contentsTitle");
        QVERIFY(heading && !heading->property("truncated").toBool());
        auto field = shownItem(root, "backupPassword");
        QVERIFY2(field->width() >= 280, qPrintable(QString::number(field->width())));
        QVERIFY(field->mapToScene(QPointF(field->width(), 0)).x() <= harness.window()->width());
        for (QQuickItem *button : shownNamed(root, "clearGathered"))
            QVERIFY(button->mapToScene(QPointF(button->width(), 0)).x() <=
                    harness.window()->width());
        QVERIFY(!harness.savePng("devices-window-largest-text-password").isEmpty());
        AppSettings::instance()->setTextScale(0);
        harness.settle(300);
        QVERIFY(press(harness, root, "backupPassword"));
        ScreenQuery::typeText(harness.window(), "wrong");
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "decryptError")) && !vm->isDecrypting(),
                                 kTryLimitMs);
        QVERIFY(!harness.savePng("devices-window-wrong-password").isEmpty());
        QVERIFY(press(harness, root, "backupPassword"));
        ScreenQuery::typeText(harness.window(), kPassword.toUtf8().constData());
        QVERIFY(press(harness, root, "decryptBackup"));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "decryptedNote")), kTryLimitMs);
        QVERIFY(!isShown(findItem(root, "decryptError")));
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(root, "dataView:calls")->isEnabled(), kTryLimitMs);
        QVERIFY(press(harness, root, "dataView:calls"));
        QTRY_VERIFY_WITH_TIMEOUT(textOf(root, "tableTitle") == u"Call & FaceTime log" &&
                                     isShown(findItem(root, "resultTable")),
                                 kTryLimitMs);
        QVERIFY(!harness.savePng("devices-window-decrypted").isEmpty());

        // The largest text at the smallest window: every action of the open backup stays
        // inside the window.
        AppSettings::instance()->setTextScale(4);
        harness.settle(300);
        for (const char *name : {"openBackupFolder", "refreshBackups", "deleteAllBackups",
                                 "showBackupFolder", "saveReport", "clearGathered",
                                 "dataView:messages", "dataView:whatsapp", "openArtifact"}) {
            for (QQuickItem *button : shownNamed(root, QString::fromLatin1(name))) {
                const QPointF right = button->mapToScene(QPointF(button->width(), 0));
                QVERIFY2(right.x() <= harness.window()->width(), name);
            }
        }
        ScreenQuery::scrollIntoView(backupRow(root, locked));
        harness.settle(200);
        QVERIFY(!harness.savePng("devices-window-largest-text-contents").isEmpty());
        ScreenQuery::scrollIntoView(findItem(root, "section:important"));
        harness.settle(200);
        QVERIFY(!harness.savePng("devices-window-largest-text-important").isEmpty());
        AppSettings::instance()->setTextScale(0);

        // Clearing closes it; the backup folders stay.
        QVERIFY(press(harness, root, "clearGathered"));
        QTRY_VERIFY(!vm->backupPath().has_value());
        QVERIFY(QFileInfo::exists(locked + "/Manifest.db"));
        QVERIFY(QFileInfo::exists(plain + "/Manifest.db"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Two backups one after the other inside the real window. What was read from the first
    // (its places in the table and on the map, its deleted-data traces and their sheet) goes
    // when the second opens, and answers the first was still owed are dropped. The second's
    // messages, one of them 2 MB, reach the table cut to what a cell shows, the window drawing
    // on, while the table keeps the whole message.
    void windowAnotherBackupAndLongMessages()
    {
        Phones phones(QStringLiteral("none"));
        const QString first = phones.home.file(kBackupRoot + "first");
        const QString second = phones.home.file(kBackupRoot + "second");
        QVERIFY(PhoneBackupFixture::writePlain(first));
        PlainBackup other;
        // Its name and one domain's run to a megabyte: crafted, or broken.
        other.deviceName = QStringLiteral("Other Phone ") + QString(1'000'000, u'n');
        other.addFiles(QStringLiteral("AppDomain-") + QString(1'000'000, u'd'), 1);
        other.addFile({QStringLiteral("HomeDomain"), "Library/SMS/sms.db",
                       PlainBackup::databaseBytes(
                           "CREATE TABLE handle(ROWID INTEGER PRIMARY KEY, id TEXT);"
                           "CREATE TABLE message(ROWID INTEGER PRIMARY KEY, date INTEGER, "
                           "is_from_me INTEGER, text TEXT, handle_id INTEGER);"
                           "INSERT INTO handle VALUES (1, '+15550199');"
                           "INSERT INTO message VALUES (1, 725857445, 0, "
                           "replace(printf('%.*c', 262144, 'x'), 'x', 'harbour '), 1);"
                           "INSERT INTO message VALUES (2, 725857400, 1, 'Short reply', 1);")});
        other.addFiles(QStringLiteral("AppDomain-com.example.Other"), 2);
        QVERIFY(other.write(second));
        const QString longMessage = QStringLiteral("harbour ").repeated(262144);

        AppModel model;
        DeviceModel *vm = model.deviceModel();
        ScreenHarness harness;
        QVERIFY(showPhoneScreen(harness, model, phones, {first, second}));
        QQuickItem *root = harness.rootItem();
        QQuickItem *overlay = harness.window()->contentItem();
        auto view = ScreenQuery::findByClass(root, "DevicesView");
        QVERIFY(view);

        // The first: its places, and the deleted messages in its free space, in their sheet.
        QVERIFY(press(harness, backupRow(root, first)));
        QTRY_VERIFY_WITH_TIMEOUT(
            vm->backupPath() == first && !vm->domains().isEmpty() && !vm->isWorking(), kTryLimitMs);
        harness.waitForScreens();
        QVERIFY(press(harness, root, "dataView:locations"));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "locationMap")) && shownItem(root, "pin:0"),
                                 kTryLimitMs);
        harness.settle(400); // the scroll to the table ends
        QVERIFY(press(harness, root, "scanGhosts"));
        QTRY_VERIFY_WITH_TIMEOUT(vm->ghost().scanned && !vm->isGhostScanning(), 60000);
        QTRY_VERIFY(isShown(findItem(root, "ghostRow:Messages")));
        QVERIFY(press(harness, findItem(root, "ghostRow:Messages")));
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "fragmentList"), kTryLimitMs);

        // The second opens while two scans of the first are still owed.
        const QFuture<void> lateTraces = vm->scanGhosts();
        const QFuture<void> lateThreats = vm->scanThreats();
        const QFuture<void> opening = vm->openBackup(DeviceModel::readBackupInfo(second));
        // An opening has no step of its own to show: not what the device search left behind.
        QVERIFY(vm->isWorking());
        QCOMPARE(vm->progress(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(
            lateTraces.isFinished() && lateThreats.isFinished() && opening.isFinished(), 60000);
        QCOMPARE(vm->backupPath(), second);
        QVERIFY(!vm->ghost().scanned);
        QVERIFY(!vm->threatScanned());
        QVERIFY(vm->threatFindings().isEmpty());
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "fragmentList"));
        QTRY_VERIFY(isShown(findItem(root, "section:deleted")));
        QVERIFY(!isShown(findItem(root, "resultTable")));
        QVERIFY(!isShown(findItem(root, "locationMap")));
        QVERIFY(!shownItem(root, "ghostRow:Messages"));
        QCOMPARE(view->property("dataView").toString(), QStringLiteral("none"));
        // The long name and domain reach their labels cut.
        QVERIFY(ScreenQuery::keepsDrawing(harness.window()));
        for (const QString &text : ScreenQuery::shownTexts(root))
            QVERIFY(text.size() < 2000);
        const QString shown = ScreenQuery::shownTexts(root).join(u'|');
        QVERIFY(shown.contains(QStringLiteral("Other Phone nnn")));
        QVERIFY(!shown.contains(QStringLiteral("mapped")));
        QVERIFY(!shown.contains(QStringLiteral("traces recovered")));
        QVERIFY(!harness.savePng("devices-window-second-backup").isEmpty());

        // Its messages: the 2 MB one cut in its cell, the window drawing on.
        QVERIFY(press(harness, root, "dataView:messages"));
        QTRY_VERIFY_WITH_TIMEOUT(textOf(root, "tableTitle") == u"Messages" &&
                                     !itemsNamed(root, QStringLiteral("gridCell")).isEmpty(),
                                 kTryLimitMs);
        QVERIFY(ScreenQuery::keepsDrawing(harness.window()));
        auto table = findItem(root, "resultTable");
        QVERIFY(ScreenQuery::shownTexts(table).contains(QStringLiteral("Short reply")));
        for (const QString &text : ScreenQuery::shownTexts(table))
            QVERIFY(text.size() <= kShownCodePoints + 1);
        QCOMPARE(tableRow(view, 0).value(2), longMessage);
        QVERIFY(!harness.savePng("devices-window-long-message").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The photo sources of an open backup inside the real window: each button loads its
    // photos into the gallery under its own heading and brings the gallery into view; the
    // viewer pages with the arrow keys and closes with Escape; a photo saved twice into one
    // folder keeps the first copy; a location pin opens its own photo with its place.
    void windowPhotoSources()
    {
        Phones phones(QStringLiteral("none"));
        const QString folder = phones.home.file(kBackupRoot + "photos");
        QVERIFY(PhoneBackupFixture::writePlain(folder, PhoneBackupFixture::whatsAppFiles()));
        bool video = false;
        for (const PlainBackup::File &file : PhoneBackupFixture::photoFiles())
            video = video || file.relativePath.endsWith(u".MP4");
        const int roll = video ? 6 : 5;
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QQuickItem *overlay = harness.window()->contentItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(backupRow(root, folder) && startEnded(vm, phones), kTryLimitMs);
        QVERIFY(press(harness, backupRow(root, folder)));
        QTRY_VERIFY_WITH_TIMEOUT(
            vm->backupPath() == folder && !vm->domains().isEmpty() && !vm->isWorking(), kTryLimitMs);
        // The cards the open backup brings, made between frames.
        harness.waitForScreens();
        auto scroll = findItem(root, "devicesScroll");

        struct Source
        {
            const char *key;
            QString heading;
            int count;
            QString status;
        };
        const QList<Source> sources = {
            {"whatsapp", "Whatsapp Photos", 1, "1 WhatsApp photo in this backup."},
            {"hidden", "Hidden photos", 1, "1 hidden photo."},
            {"deleted", "Recently deleted photos", 1, "1 recently deleted photo."},
            {"screenshots", "Screenshots", 1, "1 screenshot in this backup."},
            {"messages", "Message Photos & Videos", 1, "1 message photo or video in this backup."},
            {"deep", "Media hidden in apps", 2, "Whole backup: 2 images, "},
            {"photos", "Photos & Videos", roll,
             QString::number(roll) + " photos & videos in this backup."},
        };
        for (const Source &source : sources) {
            // Shown once the backup's sources are read (WhatsApp's when its folder is found).
            const auto sourceButton = [&] {
                return shownItem(root, QStringLiteral("source:") + source.key);
            };
            QTRY_VERIFY2_WITH_TIMEOUT(sourceButton() && sourceButton()->isEnabled(), source.key,
                                      kTryLimitMs);
            auto button = sourceButton();
            QVERIFY2(press(harness, button), source.key);
            QTRY_VERIFY_WITH_TIMEOUT(!vm->isLoadingPhotos() && !vm->isLoadingMedia(), kTryLimitMs);
            QTRY_COMPARE(textOf(root, "galleryTitle"),
                         source.heading + " · " + QString::number(source.count));
            QVERIFY2(vm->status().startsWith(source.status), qPrintable(vm->status()));
            // The gallery is brought into view once its photos are in: its top at the top, or
            // all of it on screen where the page ends below it.
            auto gallery = findItem(root, "gallery");
            const auto galleryInView = [&] {
                const qreal top = gallery->mapToItem(scroll, {0, 0}).y();
                return top >= -1 && (top < 2 || top + gallery->height() <= scroll->height() + 1);
            };
            QTRY_VERIFY2(galleryInView(), source.key);
            harness.settle(300);
            QVERIFY(
                !harness.savePng(QStringLiteral("devices-window-source-") + source.key).isEmpty());
        }

        // The viewer: the arrows move through the camera roll, Escape closes it.
        const QList<QQuickItem *> tiles = ScreenQuery::findItems(
            root, [](QQuickItem *i) { return i->objectName().startsWith(u"tile:"); });
        QCOMPARE(tiles.size(), roll);
        QVERIFY(ScreenQuery::clickItem(harness.window(), tiles.constFirst()));
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "viewerCounter"), kTryLimitMs);
        const QString of = QStringLiteral(" of ") + QString::number(roll);
        QCOMPARE(textOf(overlay, "viewerCounter"), QStringLiteral("1") + of);
        // The spinner gives way to the picture.
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "viewerPicture"), kTryLimitMs);
        QVERIFY(!ScreenQuery::findVisibleItem(overlay, "viewerSpinner"));
        QTest::keyClick(harness.window(), Qt::Key_Right);
        QTRY_COMPARE(textOf(overlay, "viewerCounter"), QStringLiteral("2") + of);
        QTest::keyClick(harness.window(), Qt::Key_Left);
        QTRY_COMPARE(textOf(overlay, "viewerCounter"), QStringLiteral("1") + of);
        QVERIFY(!harness.savePng("devices-window-source-viewer").isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "viewerCounter"));
        // The video opens with its play badge.
        for (QQuickItem *tile : tiles) {
            if (!tile->property("isVideo").toBool())
                continue;
            QVERIFY(ScreenQuery::clickItem(harness.window(), tile));
            QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "playOverlay"), kTryLimitMs);
            QVERIFY(!harness.savePng("devices-window-source-video").isEmpty());
            QTest::keyClick(harness.window(), Qt::Key_Escape);
            QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "viewerCounter"));
        }

        // One photo saved twice into one folder: the second copy gets its own name, and the
        // folder is shown each time.
        const QString saved = phones.home.mkdir(QStringLiteral("Saved"));
        FolderCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        const auto unsetHandler =
            qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        QObject *folderDialog =
            ScreenQuery::findByProperty(root, "objectName", "galleryFolderDialog");
        QVERIFY(folderDialog);
        for (int round = 0; round < 2; ++round) {
            QVERIFY(ScreenQuery::clickItem(harness.window(), tiles.constFirst(), Qt::RightButton));
            QTRY_VERIFY(ScreenQuery::findVisibleItem(overlay, "menuDownload"));
            QVERIFY(ScreenQuery::clickItem(harness.window(),
                                           ScreenQuery::findVisibleItem(overlay, "menuDownload")));
            QVERIFY(ChooserDriver::choose(folderDialog, saved));
            QTRY_COMPARE_WITH_TIMEOUT(QDir(saved).entryList(QDir::Files).size(), round + 1, kTryLimitMs);
        }
        const QString name =
            tiles.constFirst()->property("photo").value<DeviceModelBackupPhoto>().name;
        const qsizetype dot = name.lastIndexOf(u'.');
        QStringList copies = QDir(saved).entryList(QDir::Files);
        copies.sort();
        QStringList expected{name, name.left(dot) + " (2)" + name.mid(dot)};
        expected.sort();
        QCOMPARE(copies, expected);
        // Shown where it stands, in its parent folder.
        const QUrl parent = QUrl::fromLocalFile(phones.home.path());
        QTRY_COMPARE(catcher.urls, (QList<QUrl>{parent, parent}));

        // A location pin: the newest geotagged photo opens in the preview, with its place.
        QVERIFY(press(harness, root, "dataView:locations"));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "locationMap")), kTryLimitMs);
        harness.settle(400);
        auto pin = shownItem(root, "pin:0");
        QVERIFY(pin);
        ScreenQuery::scrollIntoView(findItem(root, "locationMap"));
        harness.settle(300);
        QVERIFY(ScreenQuery::clickItem(harness.window(), pin));
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "previewTitle"), kTryLimitMs);
        QCOMPARE(textOf(overlay, "previewTitle"), QStringLiteral("IMG_0002.JPG"));
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "locationCard"), kTryLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(ScreenQuery::findVisibleItem(overlay, "previewPicture"), kTryLimitMs);
        QVERIFY(!ScreenQuery::findVisibleItem(overlay, "previewPlaceholder"));
        QVERIFY(!findItem(root, "pinSpinner")->isVisible());
        harness.settle(300);
        QVERIFY(!harness.savePng("devices-window-pin-preview").isEmpty());
        // The sheet has the keys: Escape closes it.
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QTRY_VERIFY(!ScreenQuery::findVisibleItem(overlay, "previewTitle"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // An app's extract button pressed and the chooser it opens closed with Escape, in the
    // real window at its smallest with the largest text: from a backup opened by its row, then
    // again after "View photos", by a mouse user (the pointer resting on the button) and by a
    // keyboard user. The chooser answers "cancelled", nothing is extracted, the button's tip
    // opens in the window it belongs to, and no QML warning appears ("ToolTip: cannot find any
    // window to open popup in." was seen after each such Escape).
    void windowExtractChooserClosedWithEscape()
    {
        Phones phones(QStringLiteral("none"));
        const QString plain = phones.home.file(kBackupRoot + "plain");
        QVERIFY(PhoneBackupFixture::writePlain(plain, mediaExtras()));
        const QByteArray before = folderHash(plain);
        const QString downloads = phones.home.mkdir(QStringLiteral("Downloads"));
        AppSettings::instance()->setTextScale(4);
        const auto plainText = qScopeGuard([] { AppSettings::instance()->setTextScale(0); });
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(backupRow(root, plain) && startEnded(vm, phones), kTryLimitMs);
        QVERIFY(press(harness, backupRow(root, plain)));
        QTRY_VERIFY_WITH_TIMEOUT(
            vm->backupPath() == plain && !vm->domains().isEmpty() && !vm->isWorking(), kTryLimitMs);
        harness.waitForScreens();
        const QString instagram = appName(*vm, kInstagram);
        for (const bool afterPhotos : {false, true}) {
            if (afterPhotos) {
                QVERIFY(press(harness, root, "source:photos"));
                QTRY_VERIFY_WITH_TIMEOUT(!vm->isLoadingPhotos() && !vm->isLoadingMedia(), kTryLimitMs);
            }
            for (const bool byKeyboard : {false, true}) {
                const QString round = QStringLiteral("after photos: %1, by keyboard: %2")
                                          .arg(afterPhotos)
                                          .arg(byKeyboard);
                QTRY_VERIFY_WITH_TIMEOUT(appRow(root, instagram), kTryLimitMs);
                auto extract = findItem(appRow(root, instagram), "extractApp");
                auto chooser = ScreenQuery::findByProperty(root, "objectName", "extractDialog");
                QVERIFY2(extract && chooser, qPrintable(round));
                if (byKeyboard) {
                    ScreenQuery::scrollIntoView(extract);
                    extract->forceActiveFocus(Qt::TabFocusReason);
                    QTest::keyClick(harness.window(), Qt::Key_Return);
                } else {
                    extract->setProperty("hoverEnabled", true);
                    // Under load the rows may still be moving as the page settles after the
                    // photos: a press that landed beside the button opened nothing, so it is
                    // made again where the button is now.
                    const auto opened = [chooser] { return chooser->property("visible").toBool(); };
                    for (int attempt = 0; attempt < 5 && !opened(); ++attempt) {
                        harness.settle();
                        ScreenQuery::scrollIntoView(extract);
                        QVERIFY2(press(harness, extract), qPrintable(round));
                        (void)QTest::qWaitFor(opened, 5000);
                    }
                }
                QVERIFY2(ChooserDriver::cancel(chooser), qPrintable(round));
                // Back in the window, the button's tip opens there: the pointer on it again (the
                // chooser's window had it), or the keyboard back on it.
                if (byKeyboard)
                    QTRY_VERIFY2_WITH_TIMEOUT(attachedToolTipShown(extract), qPrintable(round),
                                              kTryLimitMs);
                else
                    QVERIFY2(tipShowsUnderPointer(harness.window(), extract), qPrintable(round));
                QCOMPARE(extract->window(), harness.window());
                QVERIFY2(harness.warnings().isEmpty(), qPrintable(harness.warnings().join(u'\n')));
                // Off the button again before the next round.
                QTest::mouseMove(harness.window(), QPoint(2, 2));
                root->forceActiveFocus();
                QTRY_VERIFY(!attachedToolTipShown(extract));
            }
        }
        QVERIFY(!vm->status().startsWith(u"Extracted"));
        QCOMPARE(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(folderHash(plain), before);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Inside the real window: a database the backup holds that could not be decrypted (its
    // stored file far longer than its record) is named on the decrypted note, which then
    // says nothing is readable that was not decrypted.
    void windowNamesADatabaseNotDecrypted()
    {
        Phones phones(QStringLiteral("none"));
        const QString locked = phones.home.file(kBackupRoot + "locked");
        QVERIFY(PhoneBackupFixture::writeEncrypted(locked, kPassword, {}));
        const QString sms = SyntheticBackup::fileIdOf(QStringLiteral("HomeDomain"),
                                                      QStringLiteral("Library/SMS/sms.db"));
        QVERIFY(QFile::resize(locked + u'/' + sms.left(2) + u'/' + sms, qint64(32) << 30));
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(backupRow(root, locked) && startEnded(vm, phones), kTryLimitMs);
        QVERIFY(press(harness, backupRow(root, locked)));
        QTRY_VERIFY_WITH_TIMEOUT(vm->backupPath() == locked && !vm->isWorking(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(root, "backupPassword"), 30000);
        QVERIFY(press(harness, root, "backupPassword"));
        ScreenQuery::typeText(harness.window(), kPassword.toUtf8().constData());
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "decryptedNote")), 30000);
        const QString note = textOf(root, "decryptedNoteText");
        QVERIFY2(note.startsWith(u"Decrypted, but not all of it. Messages (sms.db) was not "
                                 u"decrypted: changed after the backup: its stored file is"),
                 qPrintable(note));
        QVERIFY(!note.contains(u"readable"));
        QVERIFY(!harness.savePng("devices-window-not-all-decrypted").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Inside the real window over the encrypted fixture, once decrypted: the voicemail
    // recordings gathered and listed, one opened and one saved (both decrypted copies, the
    // opened one in the private folder); an app deep-scanned and extracted into a folder; the
    // largest text at the smallest window. The backup is never written.
    void windowAppsAndGatheredMedia()
    {
        Phones phones(QStringLiteral("none"));
        OpenedUrls opened;
        const QString reveals = recordReveals(phones.home);
        const QString locked = phones.home.file(kBackupRoot + "locked");
        QVERIFY(PhoneBackupFixture::writeEncrypted(locked, kPassword, mediaExtras()));
        const QByteArray before = folderHash(locked);
        AppModel model;
        DeviceModel *vm = model.deviceModel();
        vm->setToolFolders({phones.fakes.folder()});
        ScreenHarness harness;
        QVERIFY(loadWindow(harness, model));
        QQuickItem *root = harness.rootItem();
        QVERIFY(openFromSidebar(harness));
        QTRY_VERIFY_WITH_TIMEOUT(backupRow(root, locked) && startEnded(vm, phones), kTryLimitMs);
        QVERIFY(press(harness, backupRow(root, locked)));
        QTRY_VERIFY_WITH_TIMEOUT(vm->backupPath() == locked && !vm->isWorking(), kTryLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(root, "backupPassword"), kTryLimitMs);
        QVERIFY(press(harness, root, "backupPassword"));
        ScreenQuery::typeText(harness.window(), kPassword.toUtf8().constData());
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "decryptedNote")), kTryLimitMs);

        // The voicemail recordings, gathered and listed.
        // Looked up afresh: the card is made again as the backup's domains are read again.
        const auto voicemailOpen = [root] {
            return findItem(findItem(root, "artifact:voicemailAudio"), "openArtifact");
        };
        QTRY_VERIFY_WITH_TIMEOUT(isShown(voicemailOpen()) && voicemailOpen()->isEnabled(), 60000);
        QVERIFY(press(harness, voicemailOpen()));
        QTRY_VERIFY_WITH_TIMEOUT(vm->mediaRequested() && !vm->isLoadingMedia(), kTryLimitMs);
        QCOMPARE(vm->status(), QStringLiteral("2 media files in Voicemail recordings."));
        QTRY_COMPARE_WITH_TIMEOUT(shownNamed(root, "mediaRow").size(), 2, kTryLimitMs);
        harness.settle(400); // the scroll to the section ends
        QVERIFY(!harness.savePng("devices-window-voicemail").isEmpty());

        QVERIFY(press(harness, findItem(mediaRow(root, "2.amr"), "openMedia")));
        QTRY_COMPARE_WITH_TIMEOUT(opened.urls.size(), 1, kTryLimitMs);
        QVERIFY(isInPrivateTempFolder(opened.urls.constFirst().toLocalFile()));
        QCOMPARE(fileBytes(opened.urls.constFirst().toLocalFile()), kVoicemail2);

        auto saveDialog = ScreenQuery::findByProperty(root, "objectName", "mediaSaveDialog");
        QVERIFY(saveDialog);
        const QString saved = phones.home.mkdir(QStringLiteral("Saved"));
        QVERIFY(press(harness, findItem(mediaRow(root, "1.amr"), "saveMedia")));
        QVERIFY(ChooserDriver::save(saveDialog, saved, QStringLiteral("1.amr")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(saved + "/1.amr"), kTryLimitMs);
        QCOMPARE(fileBytes(saved + "/1.amr"), kVoicemail1);

        // An app deep-scanned: its picture to the gallery, its voice note to the list.
        const QString instagram = appName(*vm, kInstagram);
        QTRY_VERIFY_WITH_TIMEOUT(appRow(root, instagram), kTryLimitMs);
        QVERIFY(press(harness, findItem(appRow(root, instagram), "deepScanApp")));
        QTRY_VERIFY_WITH_TIMEOUT(!vm->isLoadingPhotos() && !vm->isLoadingMedia(), kTryLimitMs);
        QCOMPARE(vm->status(), instagram + QStringLiteral(": 1 image, 1 other file."));
        QTRY_VERIFY_WITH_TIMEOUT(isShown(findItem(root, "gallery")), kTryLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(mediaRow(root, "voice note.m4a"), kTryLimitMs);

        // And extracted, decrypted, into the folder highlighted in the panel, beside one that
        // sorts first by its bytes, which stays as it was.
        auto extractDialog = ScreenQuery::findByProperty(root, "objectName", "extractDialog");
        QVERIFY(extractDialog);
        const QString chosen = phones.home.mkdir(QStringLiteral("chosen"));
        phones.home.write(QStringLiteral("Zeta-archive/kept.txt"), "kept");
        const QMap<QString, QString> decoy = treeState(phones.home.file("Zeta-archive"));
        // As a mouse user meets it: the pointer rests on the button. The chooser's window has
        // the pointer while it is open; back over the button once it closes, the button's tip
        // opens and stays while the extraction ends and the rows change under it.
        auto extract = findItem(appRow(root, instagram), "extractApp");
        extract->setProperty("hoverEnabled", true);
        QVERIFY(press(harness, extract));
        QTRY_VERIFY_WITH_TIMEOUT(extractDialog->property("visible").toBool(), kTryLimitMs);
        QVERIFY(ChooserDriver::choose(extractDialog, phones.home.path(), QStringLiteral("chosen")));
        QVERIFY(tipShowsUnderPointer(harness.window(), extract));
        QTRY_VERIFY_WITH_TIMEOUT(vm->status().startsWith(u"Extracted 5 files from "), kTryLimitMs);
        const QString destination = DeviceModel::appDataDestination(chosen, instagram);
        QCOMPARE(fileBytes(destination + "/Documents/voice note.m4a"), QByteArray(1500, 'v'));
        QCOMPARE(fileBytes(destination + "/Media/story.jpg"), smallJpeg());
        QTRY_VERIFY_WITH_TIMEOUT(revealed(reveals, destination), kTryLimitMs);
        QCOMPARE(treeState(phones.home.file("Zeta-archive")), decoy);
        QVERIFY(!harness.savePng("devices-window-apps").isEmpty());

        // The largest text at the smallest window: every button stays inside it.
        AppSettings::instance()->setTextScale(4);
        harness.settle(300);
        for (const char *name : {"deepScanApp", "extractApp", "openMedia", "saveMedia"}) {
            for (QQuickItem *button : shownNamed(root, QString::fromLatin1(name))) {
                const QPointF right = button->mapToScene(QPointF(button->width(), 0));
                QVERIFY2(right.x() <= harness.window()->width(), name);
            }
        }
        ScreenQuery::scrollIntoView(findItem(root, "media"));
        harness.settle(200);
        QVERIFY(!harness.savePng("devices-window-largest-text-media").isEmpty());
        ScreenQuery::scrollIntoView(findItem(root, "section:apps"));
        harness.settle(200);
        QVERIFY(!harness.savePng("devices-window-largest-text-apps").isEmpty());
        // With a backup open, every card's text wraps rather than ending in "…"; a cut that
        // gives its whole text in a tooltip is a deliberate one.
        QStringList cut;
        for (const TextFit::Cut &c : TextFit::cutTexts(root))
            if (!TextFit::toldWhole(c))
                cut << TextFit::describe(c);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        AppSettings::instance()->setTextScale(0);

        QCOMPARE(folderHash(locked), before);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

private:
    static bool waitForApps(DeviceModel &vm)
    {
        const QFuture<void> done = vm.listInstalledApps(vm.devices().constFirst());
        return QTest::qWaitFor([&] { return done.isFinished(); }, kTryLimitMs);
    }
};

QTEST_MAIN(TestDevicesView)
#include "tst_DevicesView.moc"
