#include "DeviceModel.h"
#include "FakeMounts.h"
#include "InspectorModel.h"
#include "Outcome.h"
#include "Plist.h"
#include "PicturesModel.h"
#include "PrivacyModel.h"
#include "TempHome.h"
#include "TreeSnapshot.h"
#include "UninstallerModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

// Every screen that lists things and moves one to the Trash at a click minutes later (apart
// from the cleaning lists, whose own test holds them to the same): when another item stands at
// the listed path by then (another one put in its place, a link, a file system mounted there),
// or nothing does (the one listed renamed away), the row is refused and says what changed and
// what to do, and neither what stands there, the one listed (put aside) nor a decoy beside them
// changes. With nothing swapped, the row goes as before.
namespace {

using Swap = std::function<void()>;

bool waitFor(const QFuture<void> &future)
{
    return Outcome::waitFor([&future] { return future.isFinished(); });
}

struct Case
{
    QString item; // below home: what the screen lists and then moves to the Trash
    QString file; // below the item (empty: the item is that file), written with content
    QByteArray content;
    // The screen's own run: lists, calls swap, acts on the item's row; what it then shows.
    std::function<QStringList(const TempHome &, const Swap &swap)> run;
};

QMap<QString, Case> cases()
{
    QMap<QString, Case> all;
    all["pictures"] = {
        "Pictures/trip.jpg", {}, QByteArray(2048, 'p'), [](const TempHome &home, const Swap &swap) {
            PicturesModel model;
            model.setMinKB(0);
            model.scan();
            if (!Outcome::waitFor([&] { return !model.isBusy(); }))
                return QStringList{"the search did not end"};
            model.setSelected(home.file("Pictures/trip.jpg"), true);
            if (model.selectedCount() != 1)
                return QStringList{"the picture was not listed"};
            swap();
            model.trashSelected();
            if (!Outcome::waitFor([&] { return !model.isBusy(); }))
                return QStringList{"the move did not end"};
            return model.trashFailures() << model.status();
        }};
    const auto privacy = [](bool recording) {
        return [recording](const TempHome &home, const Swap &swap) {
            PrivacyModel model;
            model.setRoots({home.path(), home.file("sys")});
            if (!waitFor(model.loadExtras()))
                return QStringList{"the files were not read"};
            const qsizetype listed =
                recording ? model.recordings().size() : model.dataLogs().size();
            if (listed != 1)
                return QStringList{"the file was not listed"};
            swap();
            if (recording)
                model.deleteRecording(model.recordings().first().id);
            else
                model.deleteDataLog(model.dataLogs().first().id);
            if (!Outcome::waitFor([&] {
                    return !model.fileStatus().isEmpty() ||
                           (recording ? model.recordings().isEmpty() : model.dataLogs().isEmpty());
                }))
                return QStringList{"the move did not end"};
            return QStringList{model.fileStatus()};
        };
    };
    all["privacy: a voice recording"] = {
        "Library/Application Support/com.apple.voicememos/Recordings/memo.m4a",
        {},
        "audio\n",
        privacy(true)};
    all["privacy: a diagnostic report"] = {
        "Library/Logs/DiagnosticReports/Safari-2026-12-01-101010.ips",
        {},
        "crash\n",
        privacy(false)};
    all["phone backups"] = {"Library/Application Support/MobileSync/Backup/0123abcd", "Manifest.db",
                            "backup\n", [](const TempHome &, const Swap &swap) {
                                DeviceModel model;
                                if (!waitFor(model.refreshBackups()))
                                    return QStringList{"the backups were not listed"};
                                if (model.existingBackups().size() != 1)
                                    return QStringList{"the backup was not listed"};
                                swap();
                                if (!waitFor(model.trashBackup(model.existingBackups().first())))
                                    return QStringList{"the move did not end"};
                                return QStringList{model.status()};
                            }};
    all["uninstaller: the app itself"] = {
        "Applications/Vendor.app", "Contents/Info.plist",
        Plist::toXml(QVariantMap{{"CFBundleDisplayName", "Vendor"},
                                 {"CFBundleIdentifier", "com.vendor.app"}}),
        [](const TempHome &home, const Swap &swap) {
            UninstallerModel model;
            const QString applications = home.file("Applications");
            model.setSources(
                [applications] { return InstalledApp::scanApplications({applications}); },
                [](const InstalledApp &, int *) { return QList<ScanItem>(); });
            if (!waitFor(model.load()) || model.apps().size() != 1)
                return QStringList{"the app was not listed"};
            model.setSelectedAppIDText(model.apps().first().id());
            if (!waitFor(model.findLeftovers(model.apps().first())))
                return QStringList{"the leftovers were not searched"};
            model.setIncludeApp(true);
            swap();
            if (!waitFor(model.uninstall()))
                return QStringList{"the uninstall did not end"};
            return model.traces()->log() << model.status();
        }};
    all["file viewer"] = {
        "Library/Logs/app.log", {}, "a log line\n", [](const TempHome &home, const Swap &swap) {
            InspectorModel model;
            model.open(home.file("Library/Logs"));
            if (!Outcome::waitFor([&] { return !model.isBusy(); }))
                return QStringList{"the folder was not listed"};
            const QList<InspectorEntry> entries = model.entries();
            const auto entry =
                std::find_if(entries.cbegin(), entries.cend(), [&](const InspectorEntry &e) {
                    return e.path == home.file("Library/Logs/app.log");
                });
            if (entry == entries.cend())
                return QStringList{"the log was not listed"};
            swap();
            if (!waitFor(model.trash(*entry)))
                return QStringList{"the move did not end"};
            return QStringList{model.status()};
        }};
    return all;
}

} // namespace

class TestActsOnWhatWasListed : public QObject
{
    Q_OBJECT

private slots:
    void aRowActsOnlyOnWhatItListed_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("swap"); // what stands at the item's path when it is acted on
        const QMap<QString, Case> all = cases();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            for (const char *swap :
                 {"nothing swapped", "another in its place", "a link in its place",
                  "a file system mounted in its place", "renamed away since the listing"})
                QTest::newRow(qPrintable(it.key() + " · " + swap)) << it.key() << swap;
        }
    }
    void aRowActsOnlyOnWhatItListed()
    {
        QFETCH(QString, tool);
        QFETCH(QString, swap);
        const Case subject = cases().value(tool);
        TempHome home;
        home.installFakeTool("du");
        const bool folder = !subject.file.isEmpty();
        home.write(folder ? subject.item + u'/' + subject.file : subject.item, subject.content);
        const QString item = home.file(subject.item);
        const QString holder = QFileInfo(item).path();
        const QString aside = holder + "/listed one, put aside";
        home.write(QFileInfo(subject.item).path() + "/decoy beside it", "a decoy");

        // With nothing swapped the item goes, and all else there stays.
        const QStringList itself =
            swap == u"nothing swapped" ? QStringList{QFileInfo(item).fileName()} : QStringList();
        QMap<QString, QString> before;
        std::unique_ptr<FakeMounts> mounted;
        const Swap swapNow = [&] {
            if (swap == u"another in its place") {
                QVERIFY(QDir().rename(item, aside));
                if (folder)
                    home.write(subject.item + "/another's.txt", "another's");
                else
                    home.write(subject.item, "another one");
            } else if (swap == u"a link in its place") {
                // To the very one listed: what the link leads to is not what stands there.
                QVERIFY(QDir().rename(item, aside));
                QVERIFY(QFile::link(aside, item));
            } else if (swap == u"renamed away since the listing") {
                QVERIFY(QDir().rename(item, aside));
            } else if (swap == u"a file system mounted in its place") {
                mounted = std::make_unique<FakeMounts>(QList<FakeMounts::Mount>{{item}});
            }
            before = treeState(holder, itself);
        };
        const QStringList shown = subject.run(home, swapNow);
        const QString said = shown.join(u'\n');
        QVERIFY2(!before.isEmpty(), qPrintable("never swapped: " + said));
        // Every refusal says what changed and what to do, in the same words on every screen.
        const QString refusal =
            "“~/" + subject.item +
            (swap == u"renamed away since the listing"
                 ? QStringLiteral("” was moved or deleted since the scan; scan again")
                 : QStringLiteral("” is not the one listed: another stands there now; scan again"));
        if (swap == u"nothing swapped")
            QVERIFY2(!QFileInfo::exists(item) && !said.contains("scan again"), qPrintable(said));
        else
            QVERIFY2(said.contains(refusal), qPrintable(said));
        mounted.reset();
        const QStringList changed = treeDifferences(before, treeState(holder, itself));
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(u'\n') + "\n" + said));
    }
};

QTEST_MAIN(TestActsOnWhatWasListed)
#include "tst_ActsOnWhatWasListed.moc"
