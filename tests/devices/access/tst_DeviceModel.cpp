#include "DeviceModel.h"
#include "FakeDevices.h"
#include "HomebrewPrefix.h"
#include "Shell.h"
#include "TempHome.h"
#include "Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "SettingsStore.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using Device = DeviceModel::Device;

namespace {

QSettings appSettings()
{
    return QSettings(QStringLiteral("Korvane"), QStringLiteral("Korvane"));
}

template<typename T> bool waitFor(const QFuture<T> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, kTryLimitMs);
}

QStringList udidsOf(const QList<Device> &devices)
{
    QStringList out;
    for (const Device &d : devices)
        out << d.udid;
    return out;
}

// A folder with the named files in it (the tool check tests only existence).
void makeTools(const QString &folder, const QStringList &names)
{
    QDir().mkpath(folder);
    for (const QString &name : names) {
        QFile f(folder + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
}

// The archive drive at a temporary folder that the mount test takes for a mounted volume.
class FakeDrive
{
public:
    explicit FakeDrive(const TempHome &home, bool mounted = true)
        : m_path(home.mkdir(QStringLiteral("Storage")))
    {
        SettingsStore::setValue(QStringLiteral("vxArchiveDrive"), m_path);
        setMounted(mounted);
    }
    ~FakeDrive() { setMountTestForTesting({}); }
    void setMounted(bool mounted)
    {
        const QString path = m_path;
        setMountTestForTesting([path, mounted](const QString &p) { return mounted && p == path; });
    }
    [[nodiscard]] QString path() const { return m_path; }

private:
    QString m_path;
};

void enableAutoArchive(const TempHome &home)
{
    SettingsStore::setValue(QStringLiteral("vxAutoArchive"), true);
    SettingsStore::setValue(QStringLiteral("vxArchiveDest"),
                            home.mkdir(QStringLiteral("Archives")));
    SettingsStore::setValue(QStringLiteral("vxArchiveCats"), QStringList{QStringLiteral("photos")});
}

} // namespace

class TestDeviceModel : public QObject
{
    Q_OBJECT

    // Counts the automatic runs the model starts, and for which device.
    struct AutoRuns
    {
        QList<Device> started;
        void attach(DeviceModel &model)
        {
            model.setAutoArchiveRunner([this](const Device &d) {
                started.append(d);
                return QFuture<void>(); // never ends: the run stays in flight
            });
        }
    };

private slots:
    void freshModel()
    {
        TempHome home;
        DeviceModel model;
        QVERIFY(!model.isWorking());
        QVERIFY(!model.isBackingUp());
        QVERIFY(!model.installing());
        QVERIFY(!model.toolsInstalled());
        QCOMPARE(
            model.status(),
            QStringLiteral("Connect an iPhone or iPad with a cable, unlock it, and tap Trust."));
        QCOMPARE(model.photosTitle(), QStringLiteral("Photos"));
        QCOMPARE(model.mediaTitle(), QStringLiteral("Other media"));
        QVERIFY(!model.ghost().scanned);
        QVERIFY(!model.selectedValue().isValid());
        QVERIFY(!model.backupPercentValue().isValid());
        QCOMPARE(model.backupPercentShown(), -1);
        QVERIFY(model.archiveSelection().isEmpty());
        QVERIFY(!model.archiveDest());
        QVERIFY(!model.autoArchiveOnConnect());
    }

    void archiveSettingsReadAtStartAndSaved()
    {
        using C = DeviceModel::ArchiveCategory;
        TempHome home;
        {
            QSettings s = appSettings();
            s.setValue(QStringLiteral("vxArchiveCats"),
                       QStringList{"photos", "selfies", "calls", "photos"});
            s.setValue(QStringLiteral("vxArchiveDest"), QStringLiteral("/srv/archive"));
            s.setValue(QStringLiteral("vxAutoArchive"), true);
        }
        // Written as another program (or an earlier version) would: read at the next start.
        SettingsStore::reload();
        {
            DeviceModel model;
            QCOMPARE(model.archiveSelection(), (QSet<C>{C::Photos, C::Calls}));
            QCOMPARE(model.archiveSelectionValue(), (QStringList{"photos", "calls"}));
            QCOMPARE(model.archiveDest(), QStringLiteral("/srv/archive"));
            QVERIFY(model.autoArchiveOnConnect());
            // A one-category selection must survive the settings file, too.
            model.setArchiveSelection({C::Notes});
            model.setArchiveDest(std::nullopt);
            model.setAutoArchiveOnConnect(false);
        }
        // What the next start reads is the file's text, not what this process cached of it:
        // the same text in another home is a file no settings object has seen yet.
        QByteArray written;
        {
            SettingsStore::flush();
            QFile file(appSettings().fileName());
            QVERIFY(file.open(QIODevice::ReadOnly));
            written = file.readAll();
        }
        QVERIFY2(written.contains("vxArchiveCats=notes\n"), written.constData());
        TempHome nextStart;
        {
            const QString path = appSettings().fileName();
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(written);
        }
        SettingsStore::reload();
        DeviceModel again;
        QCOMPARE(again.archiveSelection(), (QSet<C>{C::Notes}));
        QVERIFY(!again.archiveDest());
        QVERIFY(!again.autoArchiveOnConnect());
    }

    void notifiesOnlyOnRealChange()
    {
        TempHome home;
        DeviceModel model;
        QSignalSpy status(&model, &DeviceModel::statusChanged);
        model.setStatus(model.status());
        QCOMPARE(status.count(), 0);
        model.setStatus(QStringLiteral("other"));
        QCOMPARE(status.count(), 1);

        QSignalSpy selected(&model, &DeviceModel::selectedChanged);
        Device d;
        d.udid = QStringLiteral("u");
        model.setSelected(d);
        model.setSelected(d);
        QCOMPARE(selected.count(), 1);

        // No equality: every write notifies.
        QSignalSpy ghost(&model, &DeviceModel::ghostChanged);
        model.setGhost(model.ghost());
        model.setGhost(model.ghost());
        QCOMPARE(ghost.count(), 2);
        QSignalSpy keybag(&model, &DeviceModel::nativeKeybagChanged);
        model.setNativeKeybag(std::nullopt);
        QCOMPARE(keybag.count(), 1);

        // The process by identity.
        QSignalSpy process(&model, &DeviceModel::backupProcessChanged);
        auto control = std::make_shared<ProcessControl>();
        model.setBackupProcess(control);
        model.setBackupProcess(control);
        model.setBackupProcess(std::make_shared<ProcessControl>());
        QCOMPARE(process.count(), 2);

        QSignalSpy log(&model, &DeviceModel::logChanged);
        model.appendLog({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(log.count(), 1);
    }

    // QML reads a list property again for every element it takes from it (a delegate's
    // vm.list[index]), so every list property gives the list it gave before until what it
    // comes from changes: made on each read, a list of n rows costs n² to show.
    void everyListIsMadeOncePerChange()
    {
        TempHome home;
        DeviceModel model;
        Device device;
        device.udid = QStringLiteral("u");
        model.setDevices({device});
        model.setExistingBackups({DeviceModel::BackupRef{}});
        model.setBackupPhotos({DeviceModel::BackupPhoto{}});
        model.setThreatFindings({DeviceModel::ThreatFinding{}});
        model.setInstalledApps({DeviceModel::InstalledApp{}});
        DeviceModel::MediaFile media;
        media.name = QStringLiteral("clip.mp4");
        model.setOtherMedia({media});
        DeviceModel::DomainSummary domain;
        domain.domain = QStringLiteral("AppDomain-com.example.app");
        model.setDomains({domain});

        // Every list property, those set above holding a row.
        const QStringList set = {"devices",        "existingBackups",  "backupPhotos",
                                 "threatFindings", "installedApps",    "otherMedia",
                                 "domains",        "artifactCatalogue"};
        QStringList read;
        const QMetaObject *meta = model.metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.metaType() != QMetaType::fromType<QVariantList>())
                continue;
            const QVariantList first = property.read(&model).toList();
            const QVariantList second = property.read(&model).toList();
            QVERIFY2(first.isSharedWith(second), property.name());
            if (!first.isEmpty())
                read << QString::fromLatin1(property.name());
        }
        for (const QString &name : set)
            QVERIFY2(read.contains(name), qPrintable(name));

        // A change is read at once.
        Device other;
        other.udid = QStringLiteral("v");
        model.setDevices({device, other});
        QCOMPARE(model.property("devices").toList().size(), 2);
        model.setOtherMedia({});
        QVERIFY(model.property("otherMedia").toList().isEmpty());
    }

    void shownPercentIsThePrintedOne()
    {
        TempHome home;
        DeviceModel model;
        for (int percent : {0, 1, 29, 57, 58, 99, 100}) {
            model.setBackupPercent(percent / 100.0);
            QCOMPARE(model.backupPercentShown(), percent);
        }
    }

    void toolCheck_data()
    {
        QTest::addColumn<QStringList>("inFirst");
        QTest::addColumn<QStringList>("inSecond");
        QTest::addColumn<bool>("installed");

        const QStringList all = {"idevice_id", "ideviceinfo", "idevicebackup2", "idevicepair",
                                 "idevicecrashreport"};
        QTest::newRow("all in the second folder") << QStringList{} << all << true;
        QTest::newRow("all in the first folder") << all << QStringList{} << true;
        QTest::newRow("spread over both") << all.mid(0, 2) << all.mid(2) << true;
        QTest::newRow("crash reporter in neither") << all.mid(0, 4) << QStringList{} << false;
        QTest::newRow("folders empty") << QStringList{} << QStringList{} << false;
    }

    void toolCheck()
    {
        QFETCH(QStringList, inFirst);
        QFETCH(QStringList, inSecond);
        QFETCH(bool, installed);
        TempHome home;
        const QString first = home.file(QStringLiteral("brew/bin"));
        const QString second = home.file(QStringLiteral("local/bin"));
        makeTools(first, inFirst);
        makeTools(second, inSecond);
        DeviceModel model;
        model.setToolFolders({first, second});
        model.setStatus(QStringLiteral("before"));
        QVERIFY(!model.toolsChecked());
        QVERIFY(waitFor(model.checkTools()));
        QVERIFY(model.toolsChecked());
        QVERIFY(!model.isCheckingTools());
        QCOMPARE(model.toolsInstalled(), installed);
        QCOMPARE(model.status(), installed ? QStringLiteral("before")
                                           : QStringLiteral("Device tools are not installed yet."));
    }

    void toolPath()
    {
        TempHome home;
        const QString first = home.file(QStringLiteral("brew/bin"));
        const QString second = home.file(QStringLiteral("local/bin"));
        makeTools(second, {QStringLiteral("ideviceinstaller")});
        makeTools(first, {});
        DeviceModel model;
        model.setToolFolders({first, second});
        QCOMPARE(model.tool(QStringLiteral("ideviceinstaller")).path(),
                 second + QStringLiteral("/ideviceinstaller"));
        QCOMPARE(model.tool(QStringLiteral("idevicebackup2")).path(),
                 first + QStringLiteral("/idevicebackup2"));
        // The designed folders, then the distribution's on this system.
        DeviceModel plain;
        QCOMPARE(plain.toolFolders().mid(0, 2),
                 (QStringList{"/opt/homebrew/bin", "/usr/local/bin"}));
    }

    void installAndUpdate_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<bool>("toolsAfter");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("logged");

        QTest::newRow("install succeeds")
            << false << 40 << 0 << true << "Device tools installed." << 6;
        QTest::newRow("install exits 0, tools still missing")
            << false << 3 << 0 << false << "Install did not complete. Is Homebrew set up?" << 3;
        QTest::newRow("install fails")
            << false << 2 << 1 << true << "Install did not complete. Is Homebrew set up?" << 2;
        QTest::newRow("update succeeds")
            << true << 40 << 0 << true
            << "Device tools updated. Unlock the phone and try the backup again." << 8;
        QTest::newRow("update fails")
            << true << 3 << 1 << true << "Device tools update did not complete (see log)." << 3;
    }

    void installAndUpdate()
    {
        QFETCH(bool, update);
        QFETCH(int, lines);
        QFETCH(int, exitStatus);
        QFETCH(bool, toolsAfter);
        QFETCH(QString, status);
        QFETCH(int, logged);
        TempHome home;
        HomebrewPrefix brew(home.file(QStringLiteral("homebrew")));
        const QString tools = home.file(QStringLiteral("homebrew/bin"));
        // The stand-in brew prints numbered lines (and blank ones, which do not count),
        // records its arguments, and installs the tools when asked to.
        brew.installTool(
            QStringLiteral("brew"),
            QStringLiteral("#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/calls.log\"\n"
                           "i=1; while [ $i -le %1 ]; do echo \"line $i\"; echo; i=$((i+1)); done\n"
                           "%2\nexit %3\n")
                .arg(lines)
                .arg(toolsAfter
                         ? QStringLiteral("for t in idevice_id ideviceinfo idevicebackup2 "
                                          "idevicepair idevicecrashreport; do touch \"$(dirname "
                                          "\"$0\")/$t\"; done")
                         : QString())
                .arg(exitStatus)
                .toUtf8());
        DeviceModel model;
        model.setToolFolders({tools});
        QSignalSpy installing(&model, &DeviceModel::installingChanged);
        const QFuture<void> done = update ? model.updateTools() : model.installTools();
        QVERIFY(model.installing());
        QCOMPARE(model.isWorking(), update);
        QVERIFY(waitFor(done));
        QCOMPARE(model.status(), status);
        QCOMPARE(model.log().size(), logged);
        QCOMPARE(model.log().constLast(), QStringLiteral("line %1").arg(lines));
        QCOMPARE(model.toolsInstalled(), toolsAfter);
        QVERIFY(!model.installing());
        QVERIFY(!model.isWorking());
        QCOMPARE(installing.count(), 2);
        QCOMPARE(brew.calls(),
                 QStringList{update ? QStringLiteral("upgrade libimobiledevice libplist usbmuxd "
                                                     "ideviceinstaller")
                                    : QStringLiteral("install libimobiledevice ideviceinstaller")});
    }

    void installWithoutHomebrewRunsNothing()
    {
        TempHome home;
        HomebrewPrefix brew(home.file(QStringLiteral("no-homebrew")));
        if (QFileInfo::exists(QStringLiteral("/opt/homebrew/bin/brew")) ||
            QFileInfo::exists(QStringLiteral("/usr/local/bin/brew")))
            QSKIP("Homebrew is installed on this machine");
        DeviceModel model;
        model.setToolFolders({home.file(QStringLiteral("nothing"))});
        QVERIFY(waitFor(model.installTools()));
        QVERIFY(!model.installing());
#ifdef Q_OS_MACOS
        QCOMPARE(model.status(), QStringLiteral("Install did not complete. Is Homebrew set up?"));
#else
        QVERIFY(model.status().contains(QStringLiteral("libimobiledevice-utils")));
#endif
        QVERIFY(model.log().isEmpty());
    }

    void discovery_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("udids");
        QTest::addColumn<QString>("status");

        const QString a = FakeDevices::kAnna;
        const QString b = FakeDevices::kIpad;
        QTest::newRow("two phones") << "two" << QStringList{a, b} << "2 devices connected.";
        QTest::newRow("a line of blanks between them")
            << "spaces" << QStringList{a, b} << "2 devices connected.";
        QTest::newRow("unpaired") << "unpaired" << QStringList{FakeDevices::kNew}
                                  << "1 device connected.";
        QTest::newRow("locked") << "locked" << QStringList{a} << "1 device connected.";
        QTest::newRow("none") << "none" << QStringList{}
                              << "No device found. Connect one, unlock it, and tap Trust.";
        QTest::newRow("lister fails") << "failing" << QStringList{}
                                      << "No device found. Connect one, unlock it, and tap Trust.";
        // Tools that hang are stopped at their time limit and said so; the scan comes back.
        QTest::newRow("lister hangs")
            << "hanging" << QStringList{}
            << "The device tools didn't answer: idevice_id didn't answer within 10 seconds "
               "and was stopped. Unplug the device, plug it in again, unlock it, and scan again.";
        QTest::newRow("values hang")
            << "hanging-info" << QStringList{a}
            << "1 device connected. Some details of iOS device couldn't be read: ideviceinfo "
               "didn't answer within 10 seconds and was stopped.";
    }

    void discovery()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, udids);
        QFETCH(QString, status);
        TempHome home;
        FakeDevices fakes(home);
        fakes.setScenario(scenario);
        DeviceModel model;
        model.setToolFolders({fakes.folder()});
        // Far above what the stand-ins take on a loaded machine: only the hanging ones meet it.
        model.setQueryTimeLimit(10000);
        const QFuture<void> done = model.refreshDevices();
        QVERIFY(model.isWorking());
        QCOMPARE(model.progress(), QStringLiteral("Looking for devices…"));
        QVERIFY(waitFor(done));
        QCOMPARE(udidsOf(model.devices()), udids);
        QCOMPARE(model.status(), status);
        QVERIFY(!model.isWorking());
        QCOMPARE(model.progress(), QStringLiteral("Looking for devices…"));
        QCOMPARE(model.selected().has_value(), !udids.isEmpty());
        if (!udids.isEmpty())
            QCOMPARE(model.selected()->udid, udids.constFirst());
    }

    // A lister that could not be started read nothing: no "No device found", but that the
    // devices were not read, and why.
    void aListerThatCannotStartReadsAsNotRead()
    {
        TempHome home;
        FakeDevices fakes(home);
        fakes.setScenario(QStringLiteral("two"));
        const QString lister = fakes.folder() + QStringLiteral("/idevice_id");
        QVERIFY(QFile::setPermissions(lister, QFile::ReadOwner | QFile::WriteOwner));
        DeviceModel model;
        model.setToolFolders({fakes.folder()});
        QVERIFY(waitFor(model.refreshDevices()));
        QVERIFY(model.devices().isEmpty());
        QCOMPARE(model.deviceListing(), DeviceModel::ListState::Failed);
        QVERIFY2(model.deviceListingProblem().startsWith(
                     QStringLiteral("idevice_id could not be started (")),
                 qPrintable(model.deviceListingProblem()));
        QCOMPARE(model.status(), QStringLiteral("Devices not read: ") +
                                     model.deviceListingProblem() +
                                     QStringLiteral(", so whether a device is connected is not "
                                                    "known."));
    }

    void deviceRecords()
    {
        TempHome home;
        FakeDevices fakes(home);
        const QStringList folders = {fakes.folder()};

        fakes.setScenario(QStringLiteral("two"));
        const Device anna = DeviceModel::deviceInfo(FakeDevices::kAnna, folders);
        QCOMPARE(anna.name, QStringLiteral("Anna's iPhone"));
        QCOMPARE(anna.product, QStringLiteral("iPhone15,2"));
        QCOMPARE(anna.version, QStringLiteral("17.4.1"));
        QCOMPARE(anna.build, QStringLiteral("21E236"));
        QCOMPARE(anna.deviceClass, QStringLiteral("iPhone"));
        QCOMPARE(anna.serial, QStringLiteral("F2LXK0ABCD12"));
        QCOMPARE(anna.wifiMac, QStringLiteral("a4:83:e7:12:34:56"));
        QCOMPARE(anna.capacityTotal, Q_INT64_C(255937040384));
        QCOMPARE(anna.capacityUsed, Q_INT64_C(255937040384) - Q_INT64_C(101234567168));
        QCOMPARE(anna.batteryPercent, 87);
        QVERIFY(anna.paired);
        QVERIFY(anna.trustChecked);

        // More available than the capacity and a battery level that is not a number.
        const Device ipad = DeviceModel::deviceInfo(FakeDevices::kIpad, folders);
        QCOMPARE(ipad.name, QStringLiteral("Büro iPad"));
        QCOMPARE(ipad.capacityUsed, 0);
        QCOMPARE(ipad.batteryPercent, -1);

        // Before trust only the basic values come back; listed all the same.
        fakes.setScenario(QStringLiteral("unpaired"));
        const Device fresh = DeviceModel::deviceInfo(FakeDevices::kNew, folders);
        QCOMPARE(fresh.name, QStringLiteral("New iPhone"));
        QCOMPARE(fresh.capacityTotal, 0);
        QCOMPARE(fresh.batteryPercent, -1);
        QVERIFY(!fresh.paired);
        QVERIFY(fresh.trustChecked);

        // Locked: nothing readable; the error text never becomes a value.
        fakes.setScenario(QStringLiteral("locked"));
        const Device locked = DeviceModel::deviceInfo(FakeDevices::kAnna, folders);
        QCOMPARE(locked.name, QStringLiteral("iOS device"));
        QCOMPARE(locked.product, QString());
        QCOMPARE(locked.capacityTotal, 0);
        QCOMPARE(locked.capacityUsed, 0);
        QCOMPARE(locked.batteryPercent, -1);
        QVERIFY(!locked.paired);

        // The values hang, so the pairing test is never asked: trust is unknown, not refused.
        fakes.setScenario(QStringLiteral("hanging-info"));
        QString unanswered;
        const Device hung = DeviceModel::deviceInfo(FakeDevices::kAnna, folders, 500, &unanswered);
        QVERIFY(!unanswered.isEmpty());
        QVERIFY(!hung.paired);
        QVERIFY(!hung.trustChecked);
    }

    // A device is "Not trusted" only when the pairing test answered so; a test that crashed,
    // said nothing, couldn't reach the device or found it locked leaves trust unknown.
    void trustIsRefusedOnlyByAnAnswer_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("udid");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<bool>("checked");
        QTest::newRow("validated") << "anna" << FakeDevices::kAnna << true << true;
        QTest::newRow("answered: not paired") << "unpaired" << FakeDevices::kNew << false << true;
        QTest::newRow("crashed without answering")
            << "pair-crashed" << FakeDevices::kAnna << false << false;
        QTest::newRow("failed without a word")
            << "pair-silent" << FakeDevices::kAnna << false << false;
        QTest::newRow("couldn't reach the device")
            << "pair-no-lockdown" << FakeDevices::kAnna << false << false;
        QTest::newRow("locked with a passcode") << "locked" << FakeDevices::kAnna << false << false;
    }
    void trustIsRefusedOnlyByAnAnswer()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, udid);
        QFETCH(bool, paired);
        QFETCH(bool, checked);
        TempHome home;
        FakeDevices fakes(home);
        fakes.setScenario(scenario);
        const Device device = DeviceModel::deviceInfo(udid, {fakes.folder()});
        QCOMPARE(device.paired, paired);
        QCOMPARE(device.trustChecked, checked);
    }

    void selectionFollowsRefreshes()
    {
        TempHome home;
        FakeDevices fakes(home);
        DeviceModel model;
        model.setToolFolders({fakes.folder()});
        const auto refresh = [&](const QString &scenario) {
            fakes.setScenario(scenario);
            return waitFor(model.refreshDevices());
        };
        QVERIFY(refresh(QStringLiteral("two")));
        QCOMPARE(model.selected()->udid, FakeDevices::kAnna);
        // Listed in the other order: the selection stays.
        QVERIFY(refresh(QStringLiteral("reversed")));
        QCOMPARE(udidsOf(model.devices()), (QStringList{FakeDevices::kIpad, FakeDevices::kAnna}));
        QCOMPARE(model.selected()->udid, FakeDevices::kAnna);
        // The selected device goes away: the selection moves to one that is there.
        model.setSelected(model.devices().constFirst());
        QVERIFY(refresh(QStringLiteral("anna")));
        QCOMPARE(model.selected()->udid, FakeDevices::kAnna);
        // Nothing connected: nothing selected.
        QVERIFY(refresh(QStringLiteral("none")));
        QVERIFY(!model.selected());
    }

    void selectedRecordIsRefreshed()
    {
        TempHome home;
        FakeDevices fakes(home);
        fakes.setScenario(QStringLiteral("unpaired"));
        DeviceModel model;
        model.setToolFolders({fakes.folder()});
        QVERIFY(waitFor(model.refreshDevices()));
        QVERIFY(!model.selected()->paired);
        QVERIFY(waitFor(model.pair(*model.selected())));
        // The screen reads the selected record: it must show the pairing too.
        QVERIFY(model.devices().constFirst().paired);
        QVERIFY(model.selected()->paired);
    }

    void missingToolsStopTheRefresh()
    {
        TempHome home;
        FakeDevices fakes(home);
        DeviceModel model;
        model.setToolFolders({home.mkdir(QStringLiteral("empty"))});
        Device kept;
        kept.udid = QStringLiteral("0001");
        model.setDevices({kept});
        model.setWorking(true);
        QVERIFY(waitFor(model.refreshDevices()));
        QCOMPARE(model.status(), QStringLiteral("Device tools are not installed yet."));
        QCOMPARE(model.devices().size(), 1);
        QVERIFY(model.isWorking());
        QVERIFY(fakes.calls().isEmpty());
    }

    void pairing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("paired");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("status");

        QTest::newRow("trusted") << "accept" << true
                                 << "SUCCESS: Paired with device " + FakeDevices::kNew
                                 << "1 device connected.";
        QTest::newRow("refused")
            << "refuse" << false
            << "ERROR: Please accept the trust dialog on the screen of device " +
                   FakeDevices::kNew + ", then attempt to pair again."
            << "Pairing did not complete. Unlock the device, tap Trust, and "
               "try again.";
    }

    void pairing()
    {
        QFETCH(QString, answer);
        QFETCH(bool, paired);
        QFETCH(QString, logged);
        QFETCH(QString, status);
        TempHome home;
        FakeDevices fakes(home);
        fakes.setScenario(QStringLiteral("unpaired"));
        fakes.setPairResult(answer);
        DeviceModel model;
        model.setToolFolders({fakes.folder()});
        QVERIFY(waitFor(model.refreshDevices()));
        const QFuture<void> done = model.pair(model.devices().constFirst());
        QVERIFY(model.isWorking());
        QCOMPARE(model.progress(), QStringLiteral("Pairing: check the device and tap Trust…"));
        QVERIFY(waitFor(done));
        QCOMPARE(model.log(), QStringList{logged});
        QCOMPARE(model.devices().constFirst().paired, paired);
        QCOMPARE(model.status(), status);
        QVERIFY(!model.isWorking());
    }

    void autoArchiveConditions_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("starts");

        QTest::newRow("everything holds") << "" << true;
        QTest::newRow("turned off") << "setting" << false;
        QTest::newRow("no new device") << "new" << false;
        QTest::newRow("already in flight") << "flight" << false;
        QTest::newRow("no destination") << "dest" << false;
        QTest::newRow("no categories") << "categories" << false;
        QTest::newRow("drive not mounted") << "drive" << false;
        QTest::newRow("no paired device") << "paired" << false;
    }

    void autoArchiveConditions()
    {
        QFETCH(QString, missing);
        QFETCH(bool, starts);
        TempHome home;
        enableAutoArchive(home);
        FakeDrive drive(home, missing != QStringLiteral("drive"));
        DeviceModel model;
        AutoRuns runs;
        runs.attach(model);

        Device unpaired;
        unpaired.udid = QStringLiteral("0001");
        unpaired.name = QStringLiteral("Unpaired");
        Device paired;
        paired.udid = QStringLiteral("0002");
        paired.name = QStringLiteral("Anna's iPhone");
        paired.paired = missing != QStringLiteral("paired");
        model.setDevices({unpaired, paired});
        if (missing == QStringLiteral("setting"))
            model.setAutoArchiveOnConnect(false);
        if (missing == QStringLiteral("new"))
            model.setLastSeenUDIDs({QStringLiteral("0001"), QStringLiteral("0002")});
        if (missing == QStringLiteral("flight"))
            model.setAutoArchiveInFlight(true);
        if (missing == QStringLiteral("dest"))
            model.setArchiveDest(std::nullopt);
        if (missing == QStringLiteral("categories"))
            model.setArchiveSelection({});

        model.checkAutoArchive();
        // Every check records what it saw, whether or not a run starts.
        QCOMPARE(model.lastSeenUDIDs(), (QSet<QString>{"0001", "0002"}));
        // The drive is looked for on a worker: a run starts once it is found there, and the
        // device is no longer held for one when it is not.
        QTRY_COMPARE(runs.started.size(), starts ? 1 : 0);
        QTRY_COMPARE(model.autoArchiveInFlight(), missing == QStringLiteral("flight") || starts);
        if (starts) {
            QCOMPARE(runs.started.constFirst().udid, QStringLiteral("0002"));
            QCOMPARE(model.archiveStatus(),
                     QStringLiteral("Auto-archiving Anna's iPhone to Storage…"));
        } else {
            QCOMPARE(model.archiveStatus(), QString());
        }
    }

    void autoArchiveThroughRefreshes()
    {
        TempHome home;
        enableAutoArchive(home);
        FakeDrive drive(home);
        FakeDevices fakes(home);
        fakes.setScenario(QStringLiteral("unpaired-beside-paired"));
        DeviceModel model;
        model.setToolFolders({fakes.folder()});
        AutoRuns runs;
        runs.attach(model);

        // A new unpaired phone beside a paired one: the paired one is backed up.
        QVERIFY(waitFor(model.refreshDevices()));
        QTRY_COMPARE(runs.started.size(), 1);
        QCOMPARE(runs.started.constFirst().udid, FakeDevices::kAnna);
        QVERIFY(model.autoArchiveInFlight());
        QCOMPARE(model.archiveStatus(), QStringLiteral("Auto-archiving Anna's iPhone to Storage…"));
        // While it runs, a later refresh starts nothing.
        QVERIFY(waitFor(model.refreshDevices()));
        QCoreApplication::processEvents();
        QCOMPARE(runs.started.size(), 1);
    }

    void autoArchiveWaitsForAReconnect()
    {
        TempHome home;
        enableAutoArchive(home);
        FakeDrive drive(home, false);
        FakeDevices fakes(home);
        fakes.setScenario(QStringLiteral("anna"));
        DeviceModel model;
        model.setToolFolders({fakes.folder()});
        AutoRuns runs;
        runs.attach(model);

        QVERIFY(waitFor(model.refreshDevices()));
        drive.setMounted(true);
        // Seen once already: no run, although the drive is there now.
        QVERIFY(waitFor(model.refreshDevices()));
        QCoreApplication::processEvents();
        QCOMPARE(runs.started.size(), 0);
        // Away for one refresh, then back: it is new again.
        fakes.setScenario(QStringLiteral("none"));
        QVERIFY(waitFor(model.refreshDevices()));
        fakes.setScenario(QStringLiteral("anna"));
        QVERIFY(waitFor(model.refreshDevices()));
        QTRY_COMPARE(runs.started.size(), 1);
    }

    void hostileUdidsAndNamesRunNothing()
    {
        TempHome home;
        FakeDevices fakes(home);
        fakes.setScenario(QStringLiteral("hostile"));
        DeviceModel model;
        model.setToolFolders({fakes.folder()});
        QVERIFY(waitFor(model.refreshDevices()));

        // The lines that are no UDID are never passed to a tool; the real one is listed with
        // its name exactly as the device gave it.
        QCOMPARE(udidsOf(model.devices()), QStringList{FakeDevices::kEve});
        QCOMPARE(model.devices().constFirst().name,
                 QStringLiteral("Eve's $(touch $HOME/pwned); `touch $HOME/pwned`\nsecond line"));
        for (const QStringList &call : fakes.calls()) {
            if (call.constFirst() != QStringLiteral("idevice_id"))
                QCOMPARE(call.at(2), FakeDevices::kEve);
        }

        // In a status line that name never breaks the line, nor reorders what follows it.
        Device eve = model.devices().constFirst();
        QVERIFY(waitFor(model.listInstalledApps(eve)));
        QCOMPARE(model.status(), QStringLiteral("3 apps installed on Eve's $(touch $HOME/pwned); "
                                                "`touch $HOME/pwned`\u240Asecond line."));
        eve.name = QStringLiteral("Eve\u202Egnp.exe\r\u2067x");
        QVERIFY(waitFor(model.listInstalledApps(eve)));
        QCOMPARE(model.status(),
                 QStringLiteral("3 apps installed on Eve[U+202E]gnp.exe\u240D[U+2067]x."));

        // A device record holding shell text reaches the tool as one argument, unchanged.
        Device hostile;
        hostile.udid =
            QStringLiteral("x'; touch \"$HOME/pwned\"; echo '\n$(touch $HOME/pwned)`id`");
        fakes.clearCalls();
        QVERIFY(waitFor(model.pair(hostile)));
        const QList<QStringList> calls = fakes.calls();
        QVERIFY(!calls.isEmpty());
        QCOMPARE(calls.constFirst(),
                 (QStringList{QStringLiteral("idevicepair"), QStringLiteral("-u"), hostile.udid,
                              QStringLiteral("pair")}));
        QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("pwned"))));
    }

    // The apps of one device: listed through the app installer, the list remembered with the
    // device it came from, and removal acting on the list only for that device.
    void installedAppsOfADevice()
    {
        TempHome home;
        FakeDevices fakes(home);
        DeviceModel model;
        model.setToolFolders({fakes.folder()});
        QVERIFY(waitFor(model.refreshDevices()));
        QCOMPARE(model.devices().size(), 2);
        const Device anna = model.devices().at(0);
        const Device ipad = model.devices().at(1);

        fakes.clearCalls();
        QVERIFY(waitFor(model.listInstalledApps(anna)));
        QCOMPARE(fakes.calls(), (QList<QStringList>{{"ideviceinstaller", "-u", anna.udid, "list",
                                                     "-o", "list_user"}}));
        QStringList names;
        for (const auto &app : model.installedApps())
            names << app.name;
        QCOMPARE(names, (QStringList{"Instagram", "notes, lists & more", "WhatsApp"}));
        QCOMPARE(model.installedAppsUdid(), anna.udid);
        QCOMPARE(model.status(), QStringLiteral("3 apps installed on Anna's iPhone."));
        QVERIFY(!model.isListingApps());

        // The same app removed from another device leaves this device's list alone.
        const DeviceModel::InstalledApp whatsapp = model.installedApps().at(2);
        QVERIFY(waitFor(model.uninstall(whatsapp, ipad)));
        QCOMPARE(model.status(), QStringLiteral("Removed WhatsApp from Büro iPad."));
        QCOMPARE(model.installedApps().size(), 3);

        fakes.clearCalls();
        QVERIFY(waitFor(model.uninstall(whatsapp, anna)));
        QCOMPARE(fakes.calls(), (QList<QStringList>{{"ideviceinstaller", "-u", anna.udid,
                                                     "uninstall", "net.whatsapp.WhatsApp"}}));
        QCOMPARE(model.status(), QStringLiteral("Removed WhatsApp from Anna's iPhone."));
        QCOMPARE(model.installedApps().size(), 2);
        QVERIFY(!model.isWorking());
        QVERIFY(model.progress().isEmpty());

        // A tool that says "error" fails the removal whatever its status; the row stays.
        home.write(QStringLiteral("fakedevice/uninstall-result"),
                   "exit 0\nUninstalling 'com.burbn.instagram'\nERROR: Could not connect\n");
        QVERIFY(waitFor(model.uninstall(model.installedApps().at(0), anna)));
        QCOMPARE(model.status(),
                 QStringLiteral("Couldn't remove Instagram: ERROR: Could not connect"));
        QCOMPARE(model.installedApps().size(), 2);

        // A bundle identifier holding shell text is one argument and runs nothing.
        DeviceModel::InstalledApp hostile{
            QStringLiteral("a.b; touch $HOME/pwned"), QStringLiteral("Hostile"), {}};
        fakes.clearCalls();
        QVERIFY(waitFor(model.uninstall(hostile, anna)));
        QCOMPARE(fakes.calls().constFirst().constLast(), hostile.id);
        QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("pwned"))));

        // So is a UDID holding shell text, in the listing and the removal alike.
        Device crafted = anna;
        crafted.udid = QStringLiteral("x; touch $HOME/pwned");
        fakes.clearCalls();
        QVERIFY(waitFor(model.listInstalledApps(crafted)));
        QVERIFY(waitFor(model.uninstall(model.installedApps().at(0), crafted)));
        const QList<QStringList> calls = fakes.calls();
        QCOMPARE(calls.size(), 2);
        for (const QStringList &call : calls)
            QCOMPARE(call.mid(1, 2), (QStringList{QStringLiteral("-u"), crafted.udid}));
        QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("pwned"))));
    }

    void installedAppsFallbackAndNone()
    {
        TempHome home;
        FakeDevices fakes(home);
        DeviceModel model;
        model.setToolFolders({fakes.folder()});
        Device anna;
        anna.udid = FakeDevices::kAnna;
        anna.name = QStringLiteral("Anna's iPhone");

        // Blank output from the user listing: the older listing is asked.
        home.write(QStringLiteral("fakedevice/apps-user"), "  \n\t\n");
        home.write(QStringLiteral("fakedevice/apps-all"), "com.b.app - beta\nTotal: 1\n");
        QVERIFY(waitFor(model.listInstalledApps(anna)));
        QCOMPARE(fakes.calls().size(), 2);
        QCOMPARE(fakes.calls().at(1), (QStringList{"ideviceinstaller", "-u", anna.udid, "list"}));
        QCOMPARE(model.installedApps().size(), 1);
        QCOMPARE(model.installedApps().constFirst().name, QStringLiteral("beta"));

        // Nothing from either: the list empties and the status says why that may be.
        QFile::remove(home.file(QStringLiteral("fakedevice/apps-all")));
        QVERIFY(waitFor(model.listInstalledApps(anna)));
        QVERIFY(model.installedApps().isEmpty());
        QCOMPARE(model.status(),
                 QStringLiteral("No installed apps found (is the device unlocked and trusted?)."));
    }
};

QTEST_GUILESS_MAIN(TestDeviceModel)
#include "tst_DeviceModel.moc"
