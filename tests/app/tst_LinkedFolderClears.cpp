#include "AICachesScanner.h"
#include "DevToolsScanner.h"
#include "DuplicateFinder.h"
#include "Files.h"
#include "KnowsModel.h"
#include "LargeFilesScanner.h"
#include "LeftoversSearch.h"
#include "LipoModel.h"
#include "LogsModel.h"
#include "OrphansScanner.h"
#include "Plist.h"
#include "PrivacyModel.h"
#include "ProjectCachesScanner.h"
#include "ScanListModel.h"
#include "ScheduleModel.h"
#include "Shell.h"
#include "SqlFixture.h"
#include "StartupItemsScanner.h"
#include "SystemJunkScanner.h"
#include "TempHome.h"
#include "TrashError.h"
#include "TreeSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <QtTest>

#include <functional>
#include <memory>

// Every folder a tool clears, trashes or deletes from, replaced by a link to a decoy folder
// (at the folder itself, or at the folder that holds it): the tool's own clean run leaves the
// decoy byte for byte as it was, and what the tool shows says it refused and why.
namespace {

using Swap = std::function<void()>;

bool waitFor(const QFuture<void> &future)
{
    return QTest::qWaitFor([&] { return future.isFinished(); }, kTryLimitMs);
}

void sized(const TempHome &home, const QString &relative, int kilobytes)
{
    home.mkdir(relative);
    home.write(relative + "/.kb", QByteArray::number(kilobytes));
}

// A file whose modification time lies days in the past.
void agedFile(const TempHome &home, const QString &relative, int days, const QByteArray &bytes)
{
    QFile file(home.write(relative, bytes));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-days),
                             QFileDevice::FileModificationTime));
}

// Everything a list shows and tells: its rows, its status and its log.
QStringList listTexts(const ScanListModel &list)
{
    QStringList texts;
    for (const ScanItem &row : list.items())
        texts << row.title + " · " + row.subtitle;
    texts << list.status() << list.log();
    return texts;
}

// A cleaning list's own run: scan, tick every row that does something (for good too), clean.
// late swaps the folder for the link after the scan, before the clean.
QStringList cleanAll(ScanListModel &list, const Swap &late)
{
    if (!waitFor(list.scan()))
        return {"the scan did not end"};
    if (late)
        late();
    QStringList ids;
    for (const ScanItem &row : list.items()) {
        if (row.isTickable())
            ids << row.id;
    }
    list.setSelectedList(ids);
    if (!waitFor(list.clean()))
        return {"the clean did not end"};
    return listTexts(list);
}

QStringList runList(ScanListModel::Scanner scanner, const Swap &late)
{
    ScanListModel list(Module::System, QString(), {}, std::move(scanner));
    return cleanAll(list, late);
}

template<typename Scan> ScanListModel::Scanner blocking(Scan scan)
{
    return [scan](const ScanOptionsMap &) { return QtConcurrent::run(scan); };
}

struct Case
{
    QString folder; // below home: the folder the tool clears or trashes from
    std::function<void(const TempHome &)> seed; // what the tool would find there
    std::function<QStringList(const TempHome &, const Swap &late)> run;
    bool lateSwap = false; // also swapped between the tool's listing and its clean
};

QMap<QString, Case> cases()
{
    QMap<QString, Case> all;
    const auto junk = [](const TempHome &home) {
        return blocking([roots = SystemJunkRoots{home.path(), home.file("sys/Library"),
                                                 trashFolder(), QDateTime::currentDateTime()}] {
            return scanSystemJunk(roots);
        });
    };

    all["logs: crash reports Clear and raw view"] = {
        "Library/Logs/DiagnosticReports",
        [](const TempHome &home) {
            home.write("Library/Logs/DiagnosticReports/Safari-2026-12-01-101010.ips", "crash\n");
            home.write("Library/Logs/DiagnosticReports/Mail-2026-12-01-101010.crash", "crash\n");
            home.write("Library/Logs/DiagnosticReports/sub/notes.txt", "my notes\n");
        },
        [](const TempHome &, const Swap &) {
            LogsModel model;
            model.selectId("crashes");
            if (!waitFor(model.clear()))
                return QStringList{"the clear did not end"};
            return QStringList{model.property("clearStatus").toString(), model.text()};
        }};
    all["system junk: application caches"] = {
        "Library/Caches",
        [](const TempHome &home) {
            sized(home, "Library/Caches/com.example.big", 6000);
            home.write("Library/Caches/com.example.big/blob", "cache\n");
        },
        [junk](const TempHome &home, const Swap &late) { return runList(junk(home), late); }, true};
    all["system junk: saved application state"] = {
        "Library/Saved Application State",
        [](const TempHome &home) {
            sized(home, "Library/Saved Application State", 40);
            home.write("Library/Saved Application State/com.example.savedState/w.data", "w\n");
        },
        [junk](const TempHome &home, const Swap &late) { return runList(junk(home), late); }};
    all["system junk: installers in Downloads"] = {
        "Downloads",
        [](const TempHome &home) { agedFile(home, "Downloads/old.dmg", 60, "installer\n"); },
        [junk](const TempHome &home, const Swap &late) { return runList(junk(home), late); }, true};
    all["system junk: device backups"] = {
        "Library/Application Support/MobileSync/Backup",
        [](const TempHome &home) {
            home.write("Library/Application Support/MobileSync/Backup/0123abcd/Manifest.db",
                       "backup\n");
        },
        [junk](const TempHome &home, const Swap &late) { return runList(junk(home), late); }};
    all["emptying the Trash"] = {
        ".local/share/Trash/files",
        [](const TempHome &home) { home.write(".local/share/Trash/files/old.txt", "old\n"); },
        [junk](const TempHome &home, const Swap &late) { return runList(junk(home), late); }, true};
    all["AI caches: model hub"] = {
        ".cache/huggingface/hub",
        [](const TempHome &home) {
            sized(home, ".cache/huggingface/hub/models--org--tiny", 900);
            home.write(".cache/huggingface/hub/models--org--tiny/weights.bin", "w\n");
        },
        [](const TempHome &home, const Swap &late) {
            return runList(
                blocking([roots = AICachesRoots{home.path(), {}, QDateTime::currentDateTimeUtc()}] {
                    return scanAICaches(false, roots);
                }),
                late);
        }};
    all["developer tool caches: npm"] = {
        ".npm/_cacache",
        [](const TempHome &home) {
            sized(home, ".npm/_cacache", 300);
            home.write(".npm/_cacache/index", "npm\n");
        },
        [](const TempHome &, const Swap &late) {
            return runList(blocking([] { return DevToolsScanner::scan(); }), late);
        }};
    all["large files"] = {
        "Downloads",
        [](const TempHome &home) { home.write("Downloads/big.iso", "a large file\n"); },
        [](const TempHome &home, const Swap &late) {
            return runList(blocking([roots = LargeFilesRoots{home.path(), home.file("shared")}] {
                               return scanLargeFiles(0, roots);
                           }),
                           late);
        },
        true};
    all["duplicates"] = {
        "Documents",
        [](const TempHome &home) {
            home.write("Documents/a.txt", QByteArray(4096, 'd'));
            home.write("Documents/b.txt", QByteArray(4096, 'd'));
        },
        [](const TempHome &home, const Swap &late) {
            return runList(
                blocking([roots = DuplicateRoots{home.path(), home.file("shared"), trashFolder()}] {
                    return scanDuplicates(0, roots);
                }),
                late);
        }};
    all["library leftovers of removed apps"] = {
        "Library/Preferences",
        [](const TempHome &home) {
            home.mkdir("Applications");
            home.installScript("launchctl", "#!/bin/sh\nexit 0\n");
            home.write("Library/Preferences/com.gone.vendor.app.plist", "prefs\n");
        },
        [](const TempHome &home, const Swap &late) {
            return runList(
                blocking([roots = OrphansRoots{home.path(), {home.file("Applications")}}] {
                    return scanOrphans(roots);
                }),
                late);
        }};
    all["startup items"] = {
        "Library/LaunchAgents",
        [](const TempHome &home) {
            home.installScript("launchctl", "#!/bin/sh\nexit 0\n");
            home.write("Library/LaunchAgents/com.example.agent.plist",
                       Plist::toXml(QVariantMap{{"Label", "com.example.agent"},
                                                {"Program", "/nowhere/agent"}}));
        },
        [](const TempHome &home, const Swap &late) {
            StartupRoots roots;
            roots.folders = {StartupRoots::userFolder(home.file("Library/LaunchAgents"))};
            roots.uid = 501;
            return runList(blocking([roots] { return scanStartupItems(roots); }), late);
        }};
    all["project caches listed by the helper script"] = {
        "work/app",
        [](const TempHome &home) {
            home.write("work/app/dist/bundle.js", "built\n");
            home.installSorvick("#!/bin/zsh\nprint -r -- "
                                "'{\"tier\":\"cache\",\"label\":\"dist\",\"path\":\"'\"$HOME\"'"
                                "/work/app/dist\",\"kb\":4,\"cmd\":\"\"}'\n");
        },
        [](const TempHome &, const Swap &late) { return runList(scanProjectCaches, late); }};
    all["privacy: data stores"] = {
        "Library/Caches/com.apple.ap.adprivacyd",
        [](const TempHome &home) {
            sized(home, "Library/Caches/com.apple.ap.adprivacyd", 20);
            home.write("Library/Caches/com.apple.ap.adprivacyd/attribution.db", "ads\n");
        },
        [](const TempHome &home, const Swap &late) {
            PrivacyModel model;
            model.setRoots({home.path(), home.file("sys")});
            return cleanAll(*model.inventory(), late);
        }};
    all["privacy: diagnostic reports"] = {
        "Library/Logs/DiagnosticReports",
        [](const TempHome &home) {
            home.write("Library/Logs/DiagnosticReports/Safari-2026-12-01-101010.ips", "crash\n");
        },
        [](const TempHome &home, const Swap &) {
            PrivacyModel model;
            model.setRoots({home.path(), home.file("sys")});
            if (!waitFor(model.loadExtras()))
                return QStringList{"the reports were not read"};
            model.clearDataLogs();
            if (!QTest::qWaitFor([&] { return model.property("dataLogs").toList().isEmpty(); },
                                 20000))
                return QStringList{"the reports were not cleared"};
            return QStringList{model.property("fileStatus").toString()};
        }};
    all["privacy: voice recordings"] = {
        "Library/Application Support/com.apple.voicememos/Recordings",
        [](const TempHome &home) {
            home.write("Library/Application Support/com.apple.voicememos/Recordings/memo.m4a",
                       "audio\n");
        },
        [](const TempHome &home, const Swap &) {
            PrivacyModel model;
            model.setRoots({home.path(), home.file("sys")});
            if (!waitFor(model.loadExtras()))
                return QStringList{"the recordings were not read"};
            for (const QVariant &recording : model.property("recordings").toList())
                model.deleteRecording(recording.value<Recording>().id);
            if (!QTest::qWaitFor([&] { return model.property("recordings").toList().isEmpty(); },
                                 20000))
                return QStringList{"the recordings were not trashed"};
            return QStringList{model.property("fileStatus").toString()};
        }};
    all["uninstaller: an app's leftovers"] = {
        "Library/Caches",
        [](const TempHome &home) {
            home.write("Applications/Vendor App.app/Contents/Info.plist",
                       Plist::toXml(QVariantMap{{"CFBundleDisplayName", "Vendor App"},
                                                {"CFBundleIdentifier", "com.vendor.app"}}));
            sized(home, "Library/Caches/com.vendor.app", 8);
            home.write("Library/Caches/com.vendor.app/cache.db", "cache\n");
        },
        [](const TempHome &home, const Swap &late) {
            const InstalledApp app =
                InstalledApp::fromBundle(home.file("Applications/Vendor App.app"));
            LeftoversRoots roots;
            roots.home = home.path();
            roots.isWritable = [](const QString &) { return true; };
            return runList(blocking([app, roots] { return findLeftovers(app, roots); }), late);
        },
        true};
    all["data trail: download history"] = {
        "Library/Preferences",
        [](const TempHome &home) {
            const QString db =
                home.file("Library/Preferences/com.apple.LaunchServices.QuarantineEventsV2");
            QDir().mkpath(QFileInfo(db).path());
            QVERIFY(execSql(db, "CREATE TABLE LSQuarantineEvent (LSQuarantineTimeStamp REAL, "
                                "LSQuarantineAgentName TEXT, LSQuarantineDataURLString TEXT, "
                                "LSQuarantineOriginURLString TEXT);"
                                "INSERT INTO LSQuarantineEvent VALUES (700000000, 'Safari', "
                                "'https://example.com/a.zip', 'https://example.com/');"));
        },
        [](const TempHome &, const Swap &) {
            KnowsModel model;
            if (!waitFor(model.reload()) || !waitFor(model.clearDownloadHistory()))
                return QStringList{"the history was not read and cleared"};
            return QStringList{model.downloadsNotChecked(),
                               model.property("clearStatus").toString()};
        }};
    all["daily wipe: removing the schedule"] = {
        "Library/LaunchAgents",
        [](const TempHome &home) {
            home.installScript("launchctl", "#!/bin/sh\nexit 0\n");
            home.write("Library/LaunchAgents/" + ScheduleModel::label() + ".plist",
                       Plist::toXml(QVariantMap{{"Label", ScheduleModel::label()}}));
        },
        [](const TempHome &, const Swap &) {
            ScheduleModel model;
            if (!waitFor(model.remove()))
                return QStringList{"the schedule was not removed"};
            return QStringList{model.status()};
        }};
    all["any move to the Trash (an app, a phone backup)"] = {
        "Library/Application Support/MobileSync/Backup",
        [](const TempHome &home) {
            home.write("Library/Application Support/MobileSync/Backup/0123abcd/Info.plist",
                       "backup\n");
        },
        [](const TempHome &home, const Swap &) {
            QFuture<void> move = moveBytesToTrash(QFile::encodeName(
                home.file("Library/Application Support/MobileSync/Backup/0123abcd")));
            if (!waitFor(move))
                return QStringList{"the move did not end"};
            try {
                move.waitForFinished();
            } catch (const TrashError &error) {
                return QStringList{error.message()};
            }
            return QStringList{"moved to the Trash"};
        }};
    all["universal binaries: pruning language folders"] = {
        "Applications/Fat.app/Contents/Resources",
        [](const TempHome &home) {
            home.write("Applications/Fat.app/Contents/Info.plist",
                       Plist::toXml(QVariantMap{{"CFBundleDisplayName", "Fat"},
                                                {"CFBundleIdentifier", "org.fat"},
                                                {"CFBundleExecutable", "Fat"}}));
            home.write("Applications/Fat.app/Contents/MacOS/Fat", "code\n");
            home.write("Applications/Fat.app/Contents/Resources/de.lproj/Localizable.strings",
                       "\"a\" = \"b\";\n");
            home.write("Applications/Fat.app/Contents/Resources/en.lproj/Localizable.strings",
                       "\"a\" = \"b\";\n");
        },
        [](const TempHome &home, const Swap &) {
            const InstalledApp app = InstalledApp::fromBundle(home.file("Applications/Fat.app"));
            LipoModel model;
            LipoModel::System system;
            system.apps = [app] { return QList<InstalledApp>{app}; };
            system.query = [](const QString &command) -> QString {
                return command.startsWith("lipo -archs") ? "x86_64 arm64"
                                                         : "architecture x86_64\nsize 100\n";
            };
            system.runScript = [](const QString &script, bool) { return runShellAsync(script); };
            system.isWritable = [](const QString &) { return true; };
            system.preferredLanguages = [] { return QStringList{"en"}; };
            model.setSystem(system);
            if (!waitFor(model.scan()))
                return QStringList{"the scan did not end"};
            model.setTicked(app.path(), true);
            model.setPruneLanguages(true);
            if (!waitFor(model.thinSelected()))
                return QStringList{"the thinning did not end"};
            return model.log() << model.status();
        }};
    return all;
}

// Replaces the folder (below home) by a link to ~/decoy, which then holds what it held.
bool swapForLink(const TempHome &home, const QString &folder)
{
    const QString real = home.file(folder);
    const QString decoy = home.file("decoy");
    return QDir().rename(real, decoy) && QFile::link(decoy, real);
}

} // namespace

class TestLinkedFolderClears : public QObject
{
    Q_OBJECT

private slots:
    void aLinkedFolderIsLeftAloneAndSaidSo_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("level"); // 0: the folder is the link; 1: the folder holding it
        QTest::addColumn<bool>("late"); // swapped after the tool listed it
        const QMap<QString, Case> all = cases();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            const QString &name = it.key();
            QTest::newRow(qPrintable(name + " · the folder is a link")) << name << 0 << false;
            if (it->folder.contains(u'/'))
                QTest::newRow(qPrintable(name + " · the folder holding it is a link"))
                    << name << 1 << false;
            if (it->lateSwap)
                QTest::newRow(qPrintable(name + " · made a link after the listing"))
                    << name << 0 << true;
        }
    }
    void aLinkedFolderIsLeftAloneAndSaidSo()
    {
        QFETCH(QString, tool);
        QFETCH(int, level);
        QFETCH(bool, late);
        const Case subject = cases().value(tool);
        TempHome home;
        home.installFakeTool("du");
        subject.seed(home);
        if (QTest::currentTestFailed())
            return;
        const QString linked =
            level == 0 ? subject.folder : subject.folder.section(u'/', 0, -2 - (level - 1));
        // The decoy's state is what a link put in the folder's place leads to.
        QMap<QString, QString> before;
        const Swap swap = [&] {
            QVERIFY(swapForLink(home, linked));
            before = treeState(home.file("decoy"));
        };
        if (!late)
            swap();
        if (QTest::currentTestFailed())
            return;
        const QStringList shown = subject.run(home, late ? swap : Swap());
        QVERIFY2(!before.isEmpty(), "the decoy holds nothing");
        const QStringList changed = treeDifferences(before, treeState(home.file("decoy")));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join('\n') + "\n" + shown.join('\n')));
        // What the tool shows names the link and where it leads.
        const QString why = QStringLiteral("“~/%1” is a link to “~/decoy”").arg(linked);
        QVERIFY2(shown.join('\n').contains(why), qPrintable(shown.join('\n')));
    }
};

QTEST_MAIN(TestLinkedFolderClears)
#include "tst_LinkedFolderClears.moc"
