#include "AdminCommand.h"
#include "AppExit.h"
#include "AppModel.h"
#include "BackupPhotoFiles.h"
#include "DeviceModel.h"
#include "FakeDevices.h"
#include "FakePhones.h"
#include "GatheredMedia.h"
#include "Files.h"
#include "HomebrewPrefix.h"
#include "KorvaneApp.h"
#include "MenuBarItem.h"
#include "PermissionsModel.h"
#include "Plist.h"
#include "PrivateTemp.h"
#include "QuitWatch.h"
#include "RunningWork.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SettingsStore.h"
#include "Shell.h"
#include "SourceScan.h"
#include "StallWatchdog.h"
#include "SyntheticBackup.h"
#include "SystemJunkScanner.h"
#include "TempHome.h"
#include "TreeSnapshot.h"
#include "Volumes.h"

#include <QDir>
#include <QQuickItem>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("s3cret pass");

// The ways out of the app, as the user (or the system) takes them.
const QStringList kWays = {
    QStringLiteral("quit key"),
    QStringLiteral("close key"),
    QStringLiteral("close button"),
    QStringLiteral("menu bar item's Quit"),
    QStringLiteral("onboarding's Quit & Reopen"),
    QStringLiteral("termination signal"),
};

// Each kind of work, by the name the record gives it, and what the row names it.
struct Kind
{
    const char *row;
    QString what;
};
const QList<Kind> &kinds()
{
    static const QList<Kind> list = {
        {"folder backup", QStringLiteral("A folder backup")},
        {"phone backup", QStringLiteral("A phone backup")},
        {"decryption", QStringLiteral("A decryption")},
        {"extraction", QStringLiteral("An extraction of app data")},
        {"wipe", QStringLiteral("A wipe")},
        {"drive erase", QStringLiteral("A drive erase")},
        {"carving", QStringLiteral("A carving scan")},
        {"clean that empties the Trash", QStringLiteral("Deep clean")},
        {"duplicates removal", QStringLiteral("A duplicates removal")},
        {"Homebrew command", QStringLiteral("A Homebrew command")},
        {"malware scan", QStringLiteral("A malware scan")},
        {"model archive run", QStringLiteral("A run of Model archive")},
        {"daily clean", QStringLiteral("A daily clean")},
        {"update", QStringLiteral("An update")},
        {"move of pictures to the Trash", QStringLiteral("A move of pictures to the Trash")},
        {"save of a backup's photos", QStringLiteral("A save of the backup's photos")},
        {"archive of a backup", QStringLiteral("An archive of the backup")},
        {"save of a file from a backup", QStringLiteral("A save of a file from the backup")},
    };
    return list;
}

// What the private folders hold, as "name" (and "disk/name" for the one on disk).
QStringList entriesOf(const QString &runtime, const QString &disk)
{
    QStringList entries;
    const auto list = [](const QString &folder) {
        return folder.isEmpty() ? QStringList()
                                : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                         QDir::Hidden | QDir::System);
    };
    entries += list(runtime);
    // The app's mark of its own folder stays: it is what lets the next start clear it.
    entries.removeAll(QString::fromLatin1(kPrivateFolderMark));
    for (const QString &name : list(disk))
        entries << QStringLiteral("disk/") + name;
    entries.removeAll(QStringLiteral("disk/") + QString::fromLatin1(kPrivateFolderMark));
    return entries;
}

// Holds the stand-in rsync (tests/fakebin/rsync) at its start until the test lets it go on:
// each start is told to the test, which answers go or hold. Polled in short steps, so it ends
// with the test whatever rsync did.
class RsyncGate
{
public:
    explicit RsyncGate(const TempHome &home) : m_dir(home.mkdir(QStringLiteral("rsync-gate")))
    {
        ::mkfifo(QFile::encodeName(m_dir + QStringLiteral("/started")).constData(), 0600);
        ::mkfifo(QFile::encodeName(m_dir + QStringLiteral("/go")).constData(), 0600);
        m_thread = std::thread([this] { serve(); });
    }
    ~RsyncGate()
    {
        m_end = true;
        m_answers.release(100);
        m_thread.join();
    }
    RsyncGate(const RsyncGate &) = delete;
    RsyncGate &operator=(const RsyncGate &) = delete;

    // How many rsyncs have started.
    [[nodiscard]] int started() const { return m_started.load(); }
    // The latest start goes on (true) or stays held (false).
    void answer(bool go)
    {
        m_go = go;
        m_answers.release();
    }

private:
    void serve()
    {
        while (!m_end) {
            const int fd = ::open(QFile::encodeName(m_dir + QStringLiteral("/started")).constData(),
                                  O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                return;
            pollfd ready{fd, POLLIN, 0};
            int got = 0;
            while (!m_end && (got = ::poll(&ready, 1, 50)) == 0) {
            }
            char buffer[4096];
            const bool line = got == 1 && ::read(fd, buffer, sizeof buffer) > 0;
            ::close(fd);
            if (!line)
                continue;
            ++m_started;
            while (!m_end && !m_answers.tryAcquire(1, 50)) {
            }
            if (m_end || !m_go)
                continue;
            const int go = ::open(QFile::encodeName(m_dir + QStringLiteral("/go")).constData(),
                                  O_WRONLY | O_CLOEXEC);
            if (go >= 0) {
                (void)::write(go, "go\n", 3);
                ::close(go);
            }
        }
    }

    QString m_dir;
    std::atomic<bool> m_end{false};
    std::atomic<bool> m_go{false};
    std::atomic<int> m_started{0};
    QSemaphore m_answers;
    std::thread m_thread;
};

template<typename T> bool waitFor(const QFuture<T> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, 60000);
}

} // namespace

// Every kind of work the app records, quit every way there is: the user is asked, naming the
// work, unless a termination signal leaves no one to ask; the work is stopped and has ended
// before the app exits; nothing decrypted or gathered is left in the private folders; and
// the work says how far it got. Real runs with the stand-in tools (rsync, the phone tools,
// Homebrew, the helper script, the administrator runner), never a real destructive command,
// never the real home.
class TestQuitWhileWorkRuns : public QObject
{
    Q_OBJECT

    // What a kind's start left for its checks.
    struct Running
    {
        std::function<bool()> ended;      // the run is over (its model says so)
        std::function<QString()> said;    // what it says it reached
        QRegularExpression reached;       // what that must read
        std::function<void()> onStopping; // what the world does once the quit stops the run
        QStringList decoy;                // files beside its targets, unchanged at the end
    };

    static void keepDecoy(TempHome &home, Running &running)
    {
        running.decoy << home.write(QStringLiteral("keep/notes.txt"), "the decoy's own");
    }

    // Starts the kind's work in the app's own models; false when it could not.
    bool start(const QString &kind, TempHome &home, AppModel *model, Running &running,
               std::shared_ptr<void> &keep)
    {
        keepDecoy(home, running);
        if (kind == "folder backup") {
            MacFolderSyncModel *sync = model->macSync();
            for (const char *name : {"Documents", "Pictures", "Music"})
                home.write(QStringLiteral("%1/%1.txt").arg(QString::fromLatin1(name)), "mine");
            sync->setSources({home.file("Documents"), home.file("Pictures"), home.file("Music")});
            sync->setMirror(false);
            sync->chooseDestination(QUrl::fromLocalFile(home.mkdir("Backup")));
            sync->setRsyncForTesting(home.installFakeTool(QStringLiteral("rsync")));
            auto gate = std::make_shared<RsyncGate>(home);
            keep = gate;
            sync->sync();
            // The first folder is copied; the second is held at its start, and stays so.
            if (!QTest::qWaitFor([&] { return gate->started() >= 1; }, 60000))
                return false;
            gate->answer(true);
            if (!QTest::qWaitFor([&] { return gate->started() >= 2; }, 60000))
                return false;
            gate->answer(false);
            if (!sync->progress().contains(QStringLiteral("(2 of 3)")))
                return false;
            running.ended = [sync] { return !sync->isSyncing(); };
            running.said = [sync] { return sync->status(); };
            running.reached = QRegularExpression(QStringLiteral(
                "^Backup stopped\\. Documents was copied\\. Pictures was stopped partway: its "
                "copy on the drive holds what was copied before the stop\\. Music was not "
                "started\\.$"));
            return true;
        }
        if (kind == "phone backup") {
            auto fakes = std::make_shared<FakeDevices>(home);
            keep = fakes;
            const QString drive = home.mkdir(QStringLiteral("Storage"));
            SettingsStore::setValue(QStringLiteral("vxArchiveDrive"), drive);
            setMountTestForTesting([drive](const QString &p) { return p == drive; });
            DeviceModel *devices = model->deviceModel();
            devices->setToolFolders({fakes->folder()});
            home.write(QStringLiteral("fakedevice/backup/1"), "Backup started\n@wait\n");
            (void)devices->startBackup(FakePhones::anna());
            if (!QTest::qWaitFor([&] { return devices->backupProcess() != nullptr; }, 60000))
                return false;
            running.ended = [devices] { return !devices->isBackingUp(); };
            running.said = [devices] { return devices->status(); };
            running.reached = QRegularExpression(QStringLiteral("\\S"));
            return true;
        }
        if (kind == "decryption" || kind == "extraction") {
            const QString folder = home.file(QStringLiteral("Backup/00008110-AAAA"));
            SyntheticBackup backup(kPassword);
            backup.addFile({"HomeDomain", "Library/SMS/sms.db", "messages"});
            for (int i = 0; i < 400; ++i)
                backup.addFile({"AppDomain-com.example.notes",
                                QStringLiteral("Documents/note%1.txt").arg(i), "a note"});
            if (!backup.write(folder))
                return false;
            if (kind == "decryption" && !SyntheticBackup::slowDown(folder))
                return false;
            DeviceModel *devices = model->deviceModel();
            if (!waitFor(devices->openBackup(DeviceModel::readBackupInfo(folder))))
                return false;
            if (kind == "decryption") {
                (void)devices->decrypt(kPassword);
                running.ended = [devices] { return !devices->isDecrypting(); };
                running.said = [devices] { return devices->status(); };
                running.reached = QRegularExpression(QStringLiteral("^Decryption cancelled\\.$"));
                return devices->isDecrypting();
            }
            if (!waitFor(devices->decrypt(kPassword)) || !devices->nativeManifestDB())
                return false;
            (void)devices->extractAppData(QStringLiteral("AppDomain-com.example.notes"),
                                          home.file(QStringLiteral("Extracted/Notes")));
            running.ended = [devices] { return !devices->isWorking(); };
            running.said = [devices] { return devices->status(); };
            running.reached = QRegularExpression(QStringLiteral(
                "^(Stopped after extracting|Extracted) \\d+ files? from AppDomain-com\\.example"
                "\\.notes"));
            return true;
        }
        if (kind == "save of a file from a backup") {
            // A gathered video saved from a plain backup, held on its worker before its file is
            // written until the quit stops it.
            const QString backup = home.mkdir(QStringLiteral("Backup/plain"));
            DeviceModel *devices = model->deviceModel();
            devices->setBackupPath(backup);
            DeviceModelMediaFile file;
            file.id = QStringLiteral("clip");
            file.name = QStringLiteral("clip.mov");
            file.directPath = home.write(QStringLiteral("Backup/plain/Media/clip.mov"),
                                         QByteArray(1 << 20, 'v'));
            file.kind = QStringLiteral("Video");
            const QString saved = home.mkdir(QStringLiteral("Saved"));
            running.decoy << home.write(QStringLiteral("Saved/decoy.txt"), "decoy");
            auto gate = std::make_shared<QSemaphore>();
            auto entered = std::make_shared<QSemaphore>();
            auto media = std::make_shared<GatheredMedia>();
            media->setVm(devices);
            auto message = std::make_shared<QString>();
            QObject::connect(media.get(), &GatheredMedia::failed,
                             [message](bool, const QString &text) { *message = text; });
            keep = std::shared_ptr<void>(nullptr, [gate, media](void *) {
                gate->release(1000);
                GatheredMedia::setBeforeWriteForTesting({});
            });
            GatheredMedia::setBeforeWriteForTesting([gate, entered] {
                entered->release();
                gate->acquire();
            });
            running.onStopping = [gate] { gate->release(1000); };
            media->save(file, QUrl::fromLocalFile(saved + QStringLiteral("/clip.mov")));
            running.ended = [media] { return !media->busy(); };
            running.said = [message] { return *message; };
            running.reached = QRegularExpression(
                QStringLiteral("^The save of “clip\\.mov” was stopped; nothing of it was kept\\.$"));
            return QTest::qWaitFor([&] { return entered->available() > 0; }, kTryLimitMs) &&
                   running.ended && !running.ended();
        }
        if (kind == "save of a backup's photos" || kind == "archive of a backup") {
            const QString folder = home.file(QStringLiteral("Backup/00008110-BBBB"));
            SyntheticBackup backup(kPassword);
            QList<DeviceModel::BackupPhoto> photos;
            for (int i = 0; i < 400; ++i) {
                DeviceModel::BackupPhoto photo;
                photo.domain = QStringLiteral("CameraRollDomain");
                photo.relativePath = QStringLiteral("Media/DCIM/100APPLE/IMG_%1.MOV").arg(i);
                photo.name = QStringLiteral("IMG_%1.MOV").arg(i);
                photo.id = backup.addFile({photo.domain, photo.relativePath, "a clip"});
                photos.append(photo);
            }
            if (!backup.write(folder))
                return false;
            DeviceModel *devices = model->deviceModel();
            if (!waitFor(devices->openBackup(DeviceModel::readBackupInfo(folder))) ||
                !waitFor(devices->decrypt(kPassword)) || !devices->nativeManifestDB())
                return false;
            const QString saved = home.mkdir(QStringLiteral("Saved"));
            running.decoy << home.write(QStringLiteral("Saved/decoy.txt"), "decoy");
            // Held before its first photo until the quit stops it, so the run is cut short
            // whatever the machine's speed.
            auto gate = std::make_shared<QSemaphore>();
            auto entered = std::make_shared<QSemaphore>();
            keep = std::shared_ptr<void>(nullptr, [gate](void *) {
                gate->release(1000);
                BackupPhotoFiles::setBeforeEachForTesting({});
            });
            BackupPhotoFiles::setBeforeEachForTesting([gate, entered] {
                entered->release();
                gate->acquire();
            });
            running.onStopping = [gate] { gate->release(1000); };
            if (kind == "save of a backup's photos") {
                (void)devices->savePhotos(photos, saved);
                running.ended = [devices] { return !devices->isWorking(); };
                running.said = [devices] { return devices->status(); };
                running.reached = QRegularExpression(
                    QStringLiteral("^Saved 0 of 400 photos to .*Saved; stopped before the rest$"));
            } else {
                devices->setArchiveDest(saved);
                devices->setArchiveSelection({DeviceModel::ArchiveCategory::Photos});
                (void)devices->runArchive();
                running.ended = [devices] { return !devices->isArchiving(); };
                running.said = [devices] { return devices->archiveStatus(); };
                running.reached = QRegularExpression(
                    QStringLiteral("^Archived 0 categories to .* Stopped before the rest\\.$"));
            }
            return QTest::qWaitFor([&] { return entered->available() > 0; }, kTryLimitMs) &&
                   running.ended && !running.ended();
        }
        if (kind == "wipe") {
            SecureWipeModel *wipe = model->secureWipe();
            for (int i = 0; i < 3; ++i)
                home.write(QStringLiteral("old/f%1.txt").arg(i), "draft");
            auto gate = std::make_shared<QSemaphore>();
            auto entered = std::make_shared<QSemaphore>();
            keep = std::shared_ptr<void>(nullptr, [gate, wipe](void *) {
                gate->release(1000);
                (void)QTest::qWaitFor([wipe] { return !wipe->isBusy(); }, 60000);
                wipe->setBeforeEntryForTesting({});
            });
            wipe->setBeforeEntryForTesting([gate, entered](const std::string &) {
                entered->release();
                gate->acquire();
            });
            QSignalSpy checked(wipe, &SecureWipeModel::addChecked);
            wipe->add({QUrl::fromLocalFile(home.file(QStringLiteral("old")))});
            if (checked.isEmpty() && !checked.wait(kTryLimitMs))
                return false;
            wipe->wipe();
            if (!QTest::qWaitFor([&] { return entered->available() > 0; }, kTryLimitMs))
                return false;
            // The file being wiped is done with as the quit stops the run.
            running.onStopping = [gate] { gate->release(1000); };
            running.ended = [wipe] { return !wipe->isBusy(); };
            running.said = [wipe] { return wipe->verdict().value_or(QString()); };
            running.reached = QRegularExpression(QStringLiteral("\\S"));
            return wipe->isBusy();
        }
        if (kind == "drive erase") {
            // The administrator runner is never reached: the drive is no longer there when the
            // erase looks again.
            setAdminBackendForTesting([](const QString &) { return ShellResult{1, QString()}; });
            keep = std::shared_ptr<void>(nullptr, [](void *) { setAdminBackendForTesting({}); });
            DriveEraseModel *drives = model->drives();
            VolumeInfo stick;
            stick.name = QStringLiteral("STICK");
            stick.mountPoint = home.file(QStringLiteral("media/STICK"));
            stick.device = QStringLiteral("/dev/sdz1");
            stick.wholeDisk = QStringLiteral("/dev/sdz");
            drives->setConfirmName(stick.name);
            drives->erase(stick);
            running.ended = [drives] { return !drives->isBusy(); };
            running.said = [drives] { return drives->status(); };
            running.reached = QRegularExpression(QStringLiteral("no longer the drive"));
            return drives->isBusy();
        }
        if (kind == "carving") {
            MacRecoveryModel *recovery = model->macRecovery();
            // Large on paper and nothing on disk: read for long enough to be stopped.
            recovery->setCarveSource(
                home.writeSparse(QStringLiteral("disk.img"), qint64(64) << 30));
            recovery->setCarveOutput(home.mkdir(QStringLiteral("Recovered")));
            recovery->startCarving();
            running.ended = [recovery] { return !recovery->isCarving(); };
            running.said = [recovery] { return recovery->carveStatus(); };
            running.reached = QRegularExpression(QStringLiteral("\\S"));
            return recovery->isCarving();
        }
        if (kind == "clean that empties the Trash" || kind == "duplicates removal") {
            ScanListModel *list =
                kind == "duplicates removal" ? model->duplicates() : model->system();
            // A row whose command runs until it is ended, then a file not reached.
            ScanItem slow;
            slow.id = QStringLiteral("slow");
            slow.title = QStringLiteral("Slow");
            slow.action = ScanItem::Action::Command;
            slow.command = QStringLiteral("sleep 300");
            const QString later = home.write(QStringLiteral("Junk/later.log"), "later");
            ScanItem file;
            file.id = later;
            file.title = QStringLiteral("later.log");
            file.path = later;
            file.action = ScanItem::Action::Trash;
            QList<ScanItem> rows{slow, file};
            if (kind != "duplicates removal") {
                // The Trash, emptied for good: not reached, so what it holds is still there.
                const QString trashed =
                    home.write(QStringLiteral(".local/share/Trash/files/old.txt"), "in the Trash");
                ScanItem empty;
                empty.id = emptyTrashRowId();
                empty.title = QStringLiteral("Empty the Trash");
                empty.path = trashFolder();
                empty.action = ScanItem::Action::Command;
                empty.permanent = true;
                rows.append(empty);
                running.decoy << trashed;
            }
            QSet<QString> ticked;
            for (const ScanItem &row : std::as_const(rows))
                ticked.insert(row.id);
            list->setItems(rows);
            list->setSelected(ticked);
            (void)list->clean();
            running.decoy << later;
            running.ended = [list] { return !list->isBusy(); };
            running.said = [list] { return list->status(); };
            running.reached = QRegularExpression(
                kind == "duplicates removal" ? QStringLiteral("^Stopped\\. .* 1 not reached")
                                             : QStringLiteral("^Stopped\\. .* 2 not reached"));
            return list->isBusy();
        }
        if (kind == "Homebrew command") {
            auto prefix = std::make_shared<HomebrewPrefix>(home.mkdir(QStringLiteral("brew")));
            keep = prefix;
            prefix->installTool(QStringLiteral("brew"), "#!/bin/sh\nexec sleep 300\n");
            BrewModel *brew = model->brew();
            HomebrewPackage package;
            package.name = QStringLiteral("wget");
            (void)brew->install(package);
            running.ended = [brew] { return brew->working().isEmpty(); };
            running.said = [brew] { return brew->status(); };
            running.reached = QRegularExpression(QStringLiteral("^Installing wget did not work"));
            return !brew->working().isEmpty();
        }
        if (kind == "malware scan") {
            MalwareModel *malware = model->malware();
            (void)malware->scan();
            running.ended = [malware] { return !malware->isScanning(); };
            // A scan cut short clears nothing: it says it has not scanned.
            running.said = [malware] {
                return malware->hasScanned() ? QStringLiteral("scanned")
                                             : QStringLiteral("not scanned");
            };
            running.reached = QRegularExpression(QStringLiteral("scanned"));
            return malware->isScanning();
        }
        if (kind == "model archive run" || kind == "daily clean") {
            home.installSorvick("#!/bin/zsh\nexec sleep 300\n");
            if (kind == "model archive run") {
                TaskPane *pane = model->models();
                pane->run(true);
                running.ended = [pane] { return !pane->isBusy(); };
                running.said = [pane] { return pane->log().join(u'\n'); };
                running.reached = QRegularExpression(QStringLiteral("relocate-models --apply"));
                return pane->isBusy();
            }
            ScheduleModel *schedule = model->schedule();
            (void)schedule->runNow();
            running.ended = [schedule] { return !schedule->isRunning(); };
            running.said = [schedule] { return schedule->status(); };
            running.reached = QRegularExpression(QStringLiteral("\\S"));
            return schedule->isRunning();
        }
        if (kind == "move of pictures to the Trash") {
            PicturesModel *pictures = model->pictures();
            for (int i = 0; i < 40; ++i)
                home.write(QStringLiteral("Pictures/holiday%1.jpg").arg(i),
                           QByteArray(30 * 1024, 'j'));
            pictures->setMinKB(20);
            pictures->scan();
            if (!QTest::qWaitFor([&] { return pictures->hasScanned() && !pictures->isBusy(); },
                                 60000) ||
                pictures->pictureCount() != 40) {
                qInfo() << "the pictures search ended with" << pictures->pictureCount()
                        << "pictures:" << pictures->status();
                return false;
            }
            QStringList all;
            for (const auto &picture : pictures->pictures())
                all << picture.id();
            pictures->setSelectedList(all);
            pictures->trashSelected();
            running.ended = [pictures] { return !pictures->isBusy(); };
            running.said = [pictures] { return pictures->status(); };
            running.reached = QRegularExpression(QStringLiteral("^(Stopped\\. )?Moved "));
            return pictures->isBusy();
        }
        if (kind == "update") {
            UpdatesModel *updates = model->updates();
            UpdatesModelUpdate entry;
            entry.id = QStringLiteral("wget");
            entry.name = QStringLiteral("wget");
            entry.command = QStringLiteral("sleep 300");
            (void)updates->update(entry);
            running.ended = [updates] { return !updates->isBusy(); };
            running.said = [updates] { return updates->status(); };
            running.reached = QRegularExpression(QStringLiteral("\\S"));
            return updates->isBusy();
        }
        return false;
    }

private slots:
    void quittingStopsTheWorkAndLeavesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("way");
        for (const Kind &kind : kinds()) {
            for (const QString &way : kWays)
                QTest::addRow("%s, %s", kind.row, qPrintable(way))
                    << QString::fromLatin1(kind.row) << kind.what << way;
        }
    }

    void quittingStopsTheWorkAndLeavesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, what);
        QFETCH(QString, way);
        TempHome home;
        QuitWatch quit;
        // Every run has a stop that ends its tools: the waits are only bounds far above what
        // a stop takes on a loaded machine, and no run may be left to them.
        AppExit::instance()->setGraceForTesting(120000, 120000);
        QString relaunched;
        PermissionsModel::setRelauncherForTesting(
            [&relaunched](const QString &program, const QStringList &) { relaunched = program; });
        const auto undoRelauncher =
            qScopeGuard([] { PermissionsModel::setRelauncherForTesting({}); });
        const auto undoMounts = qScopeGuard([] { setMountTestForTesting({}); });
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(1200, 800)));
        KorvaneApp::instance()->finishOnboarding();
        AppModel *model = KorvaneApp::instance()->model();
        // As at a start: nothing an earlier row left.
        clearPrivateTempFolder();
        const QString runtime = privateTempFolder();
        const QString disk = privateDiskFolder();
        QVERIFY(!runtime.isEmpty());
        // A row that fails leaves no work running into the next.
        const auto stopLeftovers = qScopeGuard([] {
            // The test's own clean-up, not the app's: not under the app's watchdog.
            const StallWatchdog::Exempt ownCleanUp;
            RunningWork::instance().stopAll();
            stopAllChildren(2000);
        });

        Running running;
        std::shared_ptr<void> keep;
        QVERIFY2(start(kind, home, model, running, keep), "the work did not start");
        const auto decoys = [&running] {
            QStringList unchanged;
            for (const QString &path : std::as_const(running.decoy))
                unchanged << path + u'=' +
                                 QString::fromUtf8(TempHome::readNative(QFile::encodeName(path))
                                                       .value_or("<gone>"));
            return unchanged;
        };
        const QStringList decoysBefore = decoys();
        // Something of the work's own in the private folder, as a run under way holds.
        QVERIFY(writePrivateFile(runtime + QStringLiteral("/vx_gathered.db"), "secret"));
        const QString named = RunningWork::instance().quitQuestion();
        QVERIFY2(named.contains(what + QStringLiteral(" is running")), qPrintable(named));
        if (running.onStopping)
            connect(AppExit::instance(), &AppExit::stopping, this, running.onStopping,
                    Qt::SingleShotConnection);

        // Whether the work had ended when the quit went on.
        bool endedBeforeGoingOn = false;
        const QMetaObject::Connection goingOn = connect(
            AppExit::instance(), &AppExit::isQuittingChanged, this,
            [&running, &endedBeforeGoingOn] { endedBeforeGoingOn = running.ended(); },
            Qt::SingleShotConnection);
        const auto forgetGoingOn = qScopeGuard([goingOn] { disconnect(goingOn); });
        MenuBarItem item(model, nullptr);
        item.setMainWindow(harness.window());
        if (way == "quit key")
            QTest::keySequence(harness.window(), QKeySequence(QStringLiteral("Ctrl+Q")));
        else if (way == "close key")
            QTest::keySequence(harness.window(), QKeySequence(QKeySequence::Close));
        else if (way == "close button")
            harness.window()->close();
        else if (way == "menu bar item's Quit")
            item.quit();
        else if (way == "onboarding's Quit & Reopen")
            model->permissions()->relaunch();
        else
            KorvaneApp::instance()->quitForSignal();

        const bool asks = way != "termination signal";
        auto *question = harness.window()->findChild<QObject *>(QStringLiteral("quitQuestion"));
        QVERIFY(question);
        if (asks) {
            QVERIFY2(AppExit::instance()->question().contains(what + QStringLiteral(" is running")),
                     qPrintable(AppExit::instance()->question()));
            // Work that ends by itself while the user is asked (a short scan) leaves nothing to
            // cut off: the quit asked for goes on without the answer. Otherwise it waits for it.
            const auto wentOn = [] { return AppExit::instance()->isQuitting(); };
            QTRY_VERIFY(wentOn() || question->property("opened").toBool());
            if (!wentOn()) {
                auto *content = question->property("contentItem").value<QQuickItem *>();
                QVERIFY(content);
                QVERIFY(ScreenQuery::clickItem(
                    harness.window(),
                    ScreenQuery::findItem(content->parentItem(), "confirmAction")));
            } else {
                QVERIFY2(endedBeforeGoingOn, "the quit went on unanswered while the work ran");
            }
        } else {
            QVERIFY(AppExit::instance()->question().isEmpty());
        }
        QVERIFY(AppExit::instance()->isQuitting());
        QTRY_COMPARE_WITH_TIMEOUT(quit.exits(), 1, 300000);

        // The work ended before the app went, by its stop, not by the end of the wait for it,
        // and says how far it got.
        QCOMPARE(AppExit::instance()->cutOffForTesting(), QStringList());
        QVERIFY2(running.ended(), "the work was still running when the app exited");
        QVERIFY(!RunningWork::instance().hasRunsToAskAbout());
        // What it reached is said as it ended (a tool's list read again after its command may
        // say its piece first).
        QTRY_VERIFY2(running.reached.match(running.said()).hasMatch(), qPrintable(running.said()));
        // Nothing decrypted or gathered is left, and nothing was made there after.
        QCOMPARE(entriesOf(runtime, disk), QStringList());
        QVERIFY(!writePrivateFile(runtime + QStringLiteral("/vx_late.db"), "late"));
        QCOMPARE(entriesOf(runtime, disk), QStringList());
        QCOMPARE(relaunched.isEmpty(), way != "onboarding's Quit & Reopen");
        QCOMPARE(decoys(), decoysBefore);
        QVERIFY(!asks || !question->property("message").toString().isEmpty());
        keep.reset();
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The table holds a row for every kind of work the app records under a name of its own,
    // but for those whose tools this system has not, listed with why.
    void everyKindOfWorkHasARow()
    {
        const QMap<QString, QString> notHere = {
            {QStringLiteral("A change of security level"),
             QStringLiteral("its controls are read and set by macOS tools alone")},
            {QStringLiteral("A lockdown"),
             QStringLiteral("its switches are read and set by macOS tools alone")},
            {QStringLiteral("A thinning of apps"),
             QStringLiteral("lipo and codesign are macOS tools")},
        };
        static const QRegularExpression named(
            QStringLiteral("RunningWork::begin\\(\\s*\\{\\s*QStringLiteral\\(\"([^\"]+)\"\\)"));
        QStringList missing;
        for (const auto &[path, text] : appSources({QStringLiteral("*.cpp")})) {
            auto match = named.globalMatch(text);
            while (match.hasNext()) {
                const QString what = match.next().captured(1);
                // A name made of a literal and the tool's own title is one of the rows by
                // its whole (as "A run of Model archive").
                if (what.endsWith(u' '))
                    continue;
                const bool covered = notHere.contains(what) ||
                                     std::any_of(kinds().cbegin(), kinds().cend(),
                                                 [&](const Kind &k) { return k.what == what; });
                if (!covered)
                    missing << path + QStringLiteral(": ") + what;
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }
};

QTEST_MAIN(TestQuitWhileWorkRuns)
#include "tst_QuitWhileWorkRuns.moc"
