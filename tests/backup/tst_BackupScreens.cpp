#include "AppModel.h"
#include "AppSettings.h"
#include "BackupModel.h"
#include "ChooserDriver.h"
#include "MacFolderSyncModel.h"
#include "Module.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"
#include "TreeSnapshot.h"

#include "SettingsStore.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using ScreenQuery::clickItem;
using ScreenQuery::findItem;
using ScreenQuery::findShownByProperty;
using ScreenQuery::findVisibleItem;
using ScreenQuery::isShown;
using ScreenQuery::itemsNamed;
using ScreenQuery::shownTexts;

namespace {


QString textOf(QQuickItem *root, const char *name)
{
    auto item = findVisibleItem(root, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

bool enabled(QQuickItem *root, const char *name)
{
    auto item = findVisibleItem(root, QString::fromLatin1(name));
    return item && item->isEnabled();
}

} // namespace

class TestBackupScreens : public QObject
{
    Q_OBJECT

private slots:
    void hubStates_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("textScale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("nothing chosen") << false << 0 << QSize(980, 640);
        QTest::newRow("chosen, largest text") << true << 4 << QSize(980, 640);
        QTest::newRow("chosen, wide") << true << 0 << QSize(1200, 800);
    }
    void hubStates()
    {
        QFETCH(bool, chosen);
        QFETCH(int, textScale);
        QFETCH(QSize, size);
        TempHome home;
        home.mkdir("Documents");
        home.mkdir("Drive");
        home.mkdir("work/Documents");
        home.mkdir("Drive/Loose");
        SettingsStore::setValue("vxSyncSources",
                         QStringList{home.file("Documents"), home.file("gone"),
                                     home.file("work/Documents"), home.file("Drive/Loose")});
        SettingsStore::setValue("vxArchiveDrive", home.file("Storage"));
        AppSettings::instance()->setTextScale(textScale);
        MacFolderSyncModel sync;
        if (chosen) {
            // After a run, the rows say where each copy went and why one was left out.
            sync.setDestination(home.file("Drive"));
            QSignalSpy finished(&sync, &MacFolderSyncModel::syncFinished);
            sync.sync();
            QVERIFY(!finished.isEmpty() || finished.wait(60000));
        }
        BackupModel pane;
        // The page reads the drive and looks for the helper when it shows: its answer comes
        // from a pool thread, and the tiles are read only once it is in.
        QSignalSpy answered(&pane, &BackupModel::helperProblemChanged);
        ScreenHarness harness;
        QVERIFY(harness.load(
            "backup/BackupHubView.qml",
            {{"sync", QVariant::fromValue(&sync)}, {"github", QVariant::fromValue(&pane)}}, size));
        QVERIFY(!answered.isEmpty() || answered.wait(60000));
        harness.settle(200);
        QQuickItem *root = harness.window()->contentItem();
        QCOMPARE(textOf(root, "destinationText"),
                 chosen ? home.file("Drive") : QStringLiteral("Not chosen yet"));
        // No folder chosen names no drive to be connected or not.
        QCOMPARE(textOf(root, "driveLabel"),
                 chosen ? QStringLiteral("Drive connected") : QStringLiteral("No drive chosen"));
        QCOMPARE(enabled(root, "backUpNow"), chosen);
        const QStringList texts = shownTexts(root);
        QVERIFY(texts.contains(home.file("gone") + " (missing)"));
        QVERIFY(texts.contains(home.file("Documents")));
        // The second "Documents" was copied apart, and its row says so.
        QCOMPARE(std::any_of(texts.begin(), texts.end(),
                             [](const QString &t) {
                                 return t.contains("Copied into \u201cDocuments (work)\u201d");
                             }),
                 chosen);
        QCOMPARE(texts.contains("Not backed up: it lies inside the backup folder on the drive."),
                 chosen);
        // The Storage drive is absent: nothing known, snapshots refused, preview allowed.
        QCOMPARE(findItem(root, "driveTile")->property("value").toString(),
                 QStringLiteral("Not connected"));
        QCOMPARE(findItem(root, "freeTile")->property("value").toString(),
                 QStringLiteral("unknown"));
        QCOMPARE(findItem(root, "latestTile")->property("value").toString(),
                 QStringLiteral("none"));
        QCOMPARE(findItem(root, "countTile")->property("value").toString(), QStringLiteral("0"));
        QVERIFY(!findItem(root, "snapshotButton")->isEnabled());
        QVERIFY(findItem(root, "previewButton")->isEnabled());
        // No helper script in this home: the pane says so itself.
        QVERIFY(textOf(root, "helperProblem").startsWith("The helper script was not found at "));
        QVERIFY(!harness
                     .savePng("backup-hub-" + QString::fromLatin1(QTest::currentDataTag())
                                                  .replace(", ", "-")
                                                  .replace(' ', '-'))
                     .isEmpty());
        // The page at no width and then laid out again, as a page loader does with a new page,
        // and narrow: every dialog of the page settles without a binding loop.
        for (const int width : {0, size.width(), 300, size.width()}) {
            harness.rootItem()->setWidth(width);
            harness.settle();
        }
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void wizardSteps()
    {
        TempHome home;
        home.mkdir("Documents");
        SettingsStore::setValue("vxSyncSources", QStringList{home.file("Documents")});
        MacFolderSyncModel sync(QStringList{home.mkdir("media")}, nullptr);
        ScreenHarness harness;
        QVERIFY(harness.load("backup/BackupWizardView.qml", {{"sync", QVariant::fromValue(&sync)}},
                             QSize(580, 560)));
        harness.settle();
        QQuickItem *root = harness.rootItem();
        QSignalSpy done(root, SIGNAL(done()));
        const auto dots = itemsNamed(root, "stepDot");
        QCOMPARE(dots.size(), 4);
        QCOMPARE(textOf(root, "wizardStepTitle"), QStringLiteral("What to back up"));
        QVERIFY(!harness.savePng("backup-wizard-folders").isEmpty());

        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wizardNext")));
        QCOMPARE(textOf(root, "wizardStepTitle"), QStringLiteral("Where to keep it"));
        QCOMPARE(textOf(root, "wizardDestination"), QStringLiteral("No folder chosen yet"));
        QCOMPARE(textOf(root, "wizardDriveLabel"), QStringLiteral("No drive chosen"));
        QVERIFY(!enabled(root, "wizardNext"));
        // A folder on a drive that is not plugged in: Next is enabled at once all the same.
        home.mkdir("media/Backup");
        sync.chooseDestination(QUrl::fromLocalFile(home.file("media/Backup/Mac")));
        harness.settle();
        QVERIFY(enabled(root, "wizardNext"));
        QCOMPARE(textOf(root, "wizardDriveLabel"), QStringLiteral("Drive not connected"));
        QVERIFY(!harness.savePng("backup-wizard-destination").isEmpty());

        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wizardNext")));
        QCOMPARE(textOf(root, "wizardStepTitle"), QStringLiteral("When it runs"));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wizardAutoSwitch")));
        QVERIFY(sync.autoOnConnect());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wizardNext")));
        QCOMPARE(textOf(root, "wizardStepTitle"), QStringLiteral("Review & start"));
        harness.settle();
        const QStringList review = shownTexts(root);
        QVERIFY(review.contains("1 selected"));
        QVERIFY(review.contains("Backs up automatically"));
        QVERIFY(review.contains("Add & update only"));
        QVERIFY(!harness.savePng("backup-wizard-review").isEmpty());

        // The drive is unplugged: the sheet closes at once, the refusal stays in the status.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wizardStart")));
        QCOMPARE(done.count(), 1);
        QVERIFY(sync.status().startsWith("Plug in the backup drive first: "));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // From the app's route: the mirror's destination chosen in the folder panel (the row
    // highlighted there, beside a sibling that sorts first by its bytes), the mirror run from
    // "Back up now" into it and nowhere else, the wizard opens and closes, the snapshot pane's
    // preview runs (the helper script is absent here) and shows its lines.
    void inTheRealWindow()
    {
        TempHome home;
        home.write("Documents/a.txt", "a");
        home.mkdir("Drive/archive");
        home.write("Drive/Photos/Kept by hand/keep.txt", "keep");
        const QMap<QString, QString> decoy = treeState(home.file("Drive/Photos"));
        SettingsStore::setValue("vxSyncSources", QStringList{home.file("Documents")});
        SettingsStore::setValue("vxArchiveDrive", home.file("Storage"));
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(Module::Backup);
        harness.settle(200);
        QQuickItem *root = harness.window()->contentItem();
        auto choose = findVisibleItem(root, "chooseDestination");
        QTRY_VERIFY((ScreenQuery::scrollIntoView(choose), ScreenQuery::centreInWindow(choose)));
        QVERIFY(clickItem(harness.window(), choose));
        auto chooser = ScreenQuery::findByProperty(root, "objectName", "destinationDialog");
        QVERIFY(ChooserDriver::choose(chooser, home.file("Drive"), QStringLiteral("archive")));
        QTRY_COMPARE(app.macSync()->destination().value_or(QString()), home.file("Drive/archive"));
        QVERIFY(findVisibleItem(root, "backUpNow"));
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "backUpNow")));
        QTRY_COMPARE_WITH_TIMEOUT(app.macSync()->status(),
                                  QStringLiteral("Backed up 1 folder to the drive."), 60000);
        harness.settle();
        QCOMPARE(textOf(root, "syncLine"), QStringLiteral("Backed up 1 folder to the drive."));
        QVERIFY(QFileInfo::exists(home.file("Drive/archive/Documents/a.txt")));
        QCOMPARE(treeState(home.file("Drive/Photos")), decoy);
        QVERIFY(!QFileInfo::exists(home.file("Drive/Documents")));
        QVERIFY(textOf(root, "headerLastRun").startsWith("Last backup "));

        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wizardButton")));
        auto wizard = ScreenQuery::awaitShownByProperty(harness.window(), "objectName",
                                                        "wizardCancel");
        QVERIFY(wizard);
        harness.settle(300);
        QVERIFY(!harness.savePng("backup-wizard-in-window").isEmpty());
        QVERIFY(clickItem(harness.window(), wizard));
        QTRY_VERIFY(!findShownByProperty(harness.window(), "objectName", "wizardCancel"));

        auto preview = findVisibleItem(root, "previewButton");
        ScreenQuery::scrollIntoView(preview);
        harness.settle();
        QVERIFY(clickItem(harness.window(), preview));
        QTRY_VERIFY_WITH_TIMEOUT(app.backup()->lastExit().has_value(), kTryLimitMs);
        QTRY_VERIFY(!app.backup()->isBusy());
        harness.settle();
        QVERIFY(shownTexts(root).contains(
            QStringLiteral("Details (%1)").arg(app.backup()->log().size())));
        // Why it did nothing is said on the pane, not only inside the folded lines.
        QVERIFY(textOf(root, "helperProblem").startsWith("The helper script was not found at "));
        QVERIFY(!harness.savePng("backup-hub-in-window").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestBackupScreens)
#include "tst_BackupScreens.moc"
