#include "AdminCommand.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "ChooserDriver.h"
#include "ChooserPanel.h"
#include "DriveEraseModel.h"
#include "Module.h"
#include "NativePath.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SecureWipeModel.h"
#include "TempHome.h"
#include "TreeSnapshot.h"

#include <QQuickItem>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

using ScreenQuery::awaitShownByProperty;
using ScreenQuery::clickItem;
using ScreenQuery::findShownByProperty;
using ScreenQuery::findVisibleItem;
using ScreenQuery::itemsNamed;
using ScreenQuery::shownTexts;

namespace {

QString textOf(QQuickItem *root, const char *name)
{
    auto item = findVisibleItem(root, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

bool addAndWait(SecureWipeModel &model, const QList<QUrl> &urls)
{
    QSignalSpy changed(&model, &SecureWipeModel::targetsChanged);
    model.add(urls);
    return !changed.isEmpty() || changed.wait(kTryLimitMs);
}

// "Choose…", then "A folder…"; in the folder panel, taken to folder, the row showing
// highlight is highlighted (none: the folder itself), then Add: what the panel shows as chosen
// is added as a target.
bool chooseFolder(ScreenHarness &harness, SecureWipeModel &model, const QString &folder,
                  const QString &highlight = {})
{
    QQuickItem *root = harness.window()->contentItem();
    if (!clickItem(harness.window(), findVisibleItem(root, "chooseTargets")))
        return false;
    auto item = awaitShownByProperty(harness.window(), "objectName", "chooseFolder");
    if (harness.savePng("wipe-choose-menu").isEmpty() || !item ||
        !clickItem(harness.window(), item))
        return false;
    auto panel = ScreenQuery::findByProperty(root, "objectName", "folderChooser");
    if (!panel)
        return false;
    QSignalSpy checked(&model, &SecureWipeModel::addChecked);
    if (!ChooserDriver::choose(panel, folder, highlight))
        return false;
    return !checked.isEmpty() || checked.wait(kTryLimitMs);
}

// The screen on its own, at the smallest window size.
bool loadView(ScreenHarness &harness, SecureWipeModel &model, DriveEraseModel &drives)
{
    return harness.load(
        "wipe/SecureWipeView.qml",
        {{"vm", QVariant::fromValue(&model)}, {"drives", QVariant::fromValue(&drives)}},
        QSize(980, 640));
}

} // namespace

class TestSecureWipeView : public QObject
{
    Q_OBJECT

private slots:
    // The chips tell a fact only once the environment was read: before, each says it is
    // being checked, in grey; then what was found, green only where it reassures.
    void chipsWaitForTheirReading()
    {
        TempHome home;
        SecureWipeModel model;
        DriveEraseModel drives;
        auto gate = std::make_shared<QSemaphore>();
        model.setEnvironmentProbeForTesting([gate](const QString &) {
            gate->acquire();
            SecureWipeModel::Environment found;
            found.fileVaultOn = true;
            found.localSnapshots = QStringList();
            found.destinations = 0;
            return found;
        });
        const auto release = qScopeGuard([gate] { gate->release(); });
        QVERIFY(!drives.volumesRead());
        ScreenHarness harness;
        QVERIFY(loadView(harness, model, drives));
        QQuickItem *root = harness.rootItem();
        const auto chip = [&](const char *name) {
            auto item = findVisibleItem(root, QString::fromLatin1(name));
            return item ? std::make_pair(textOf(item, "chipText"),
                                         item->property("checked").toBool())
                        : std::make_pair(QStringLiteral("<none>"), true);
        };
        QVERIFY(!model.environmentLoaded());
        QCOMPARE(chip("fileVaultChip"),
                 std::make_pair(QStringLiteral("checking encryption…"), false));
        QCOMPARE(chip("snapshotsChip"),
                 std::make_pair(QStringLiteral("checking snapshots…"), false));
        QCOMPARE(chip("timeMachineChip"),
                 std::make_pair(QStringLiteral("checking backups…"), false));
        QVERIFY(!harness.savePng("wipe-environment-being-read").isEmpty());

        gate->release();
        QTRY_VERIFY(model.environmentLoaded());
        harness.settle();
        QCOMPARE(chip("fileVaultChip"), std::make_pair(QStringLiteral("Disk encryption on"), true));
        QCOMPARE(chip("snapshotsChip"), std::make_pair(QStringLiteral("no local snapshots"), true));
        QCOMPARE(chip("timeMachineChip"), std::make_pair(QStringLiteral("no Time Machine"), true));

        // The drives alike: none mounted is said once they were read, not while they are.
        QTRY_VERIFY(drives.volumesRead());
        QCOMPARE(textOf(root, "noVolumes"), QStringLiteral("No external volumes are mounted."));
        drives.refresh();
        QVERIFY(!drives.volumesRead());
        QCOMPARE(textOf(root, "noVolumes"), QStringLiteral("Looking for external volumes…"));
        QTRY_VERIFY(drives.volumesRead());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void emptyAndListed_data()
    {
        QTest::addColumn<int>("textScale");
        QTest::newRow("standard") << 0;
        QTest::newRow("largest text") << 4;
    }
    void emptyAndListed()
    {
        QFETCH(int, textScale);
        TempHome home;
        AppSettings::instance()->setTextScale(textScale);
        SecureWipeModel model;
        DriveEraseModel drives;
        ScreenHarness harness;
        QVERIFY(loadView(harness, model, drives));
        QTRY_VERIFY(model.environmentLoaded());
        harness.settle();
        QQuickItem *root = harness.rootItem();
        QCOMPARE(textOf(root, "dropTitle"), QStringLiteral("Drop files or folders here"));
        QVERIFY(findVisibleItem(root, "dropHint"));
        QVERIFY(!findVisibleItem(root, "clearTargets"));
        QVERIFY(!findVisibleItem(root, "wipeButton")->isEnabled());
        // Snapshots and backups can't be asked here: the chips say so instead of reassuring.
        const QStringList chips = [&] {
            QStringList texts;
            for (QQuickItem *chip : itemsNamed(root, "chipText"))
                texts.append(chip->property("text").toString());
            return texts;
        }();
        QVERIFY(chips.contains("snapshots not checked"));
        QVERIFY(chips.contains("backups not checked"));
        QTRY_VERIFY(findVisibleItem(root, "noVolumes"));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        QVERIFY(!harness.savePng("wipe-empty-" + tag).isEmpty());

        const QString file = home.write("Documents/tax return 2025.pdf", QByteArray(5000, 'x'));
        const QString icloud =
            home.write("Library/Mobile Documents/com~apple~CloudDocs/note.txt", "n");
        QVERIFY(addAndWait(model, {QUrl::fromLocalFile(file), QUrl::fromLocalFile(icloud)}));
        harness.settle();
        QVERIFY(textOf(root, "dropTitle").startsWith("2 items \u00b7 "));
        QVERIFY(findVisibleItem(root, "clearTargets"));
        QVERIFY(findVisibleItem(root, "wipeButton")->isEnabled());
        QVERIFY(shownTexts(root).contains("iCloud"));
        QVERIFY(shownTexts(root).contains(home.file("Documents")));
        QVERIFY(!harness.savePng("wipe-listed-" + tag).isEmpty());

        // The confirmation names every path it will wipe.
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wipeButton")));
        harness.settle(200);
        QStringList paths;
        for (QQuickItem *item : itemsNamed(harness.window()->contentItem(), "confirmPath"))
            paths.append(item->property("text").toString());
        QCOMPARE(paths, (QStringList{file, icloud}));
        QVERIFY(!harness.savePng("wipe-confirm-" + tag).isEmpty());
        QVERIFY(clickItem(harness.window(),
                          findShownByProperty(harness.window(), "objectName", "wipeCancel")));
        harness.settle(200);
        QCOMPARE(model.targetCount(), 2);
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A name is shown as the bytes it is made of: markup in a file name neither breaks the
    // line nor hides a part of it, so what the list and the confirmation show is what goes.
    void namesShownAsWritten()
    {
        TempHome home;
        SecureWipeModel model;
        DriveEraseModel drives;
        ScreenHarness harness;
        QVERIFY(loadView(harness, model, drives));
        const QString file = home.write("notes<br>tax<font color=\"transparent\">.txt", "n");
        QVERIFY(addAndWait(model, {QUrl::fromLocalFile(file)}));
        harness.settle();
        QQuickItem *root = harness.rootItem();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wipeButton")));
        harness.settle(200);
        QList<QQuickItem *> labels = itemsNamed(root, "targetName");
        labels += itemsNamed(harness.window()->contentItem(), "confirmPath");
        QCOMPARE(labels.size(), 2);
        for (QQuickItem *label : std::as_const(labels)) {
            QVERIFY(
                label->property("text").toString().endsWith("<font color=\"transparent\">.txt"));
            QCOMPARE(label->property("lineCount").toInt(), 1);
            QVERIFY(!label->property("truncated").toBool());
        }
        QVERIFY(clickItem(harness.window(),
                          findShownByProperty(harness.window(), "objectName", "wipeCancel")));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A drive's label is outside text too: markup in it does not break or restyle the erase
    // confirmation's title.
    void eraseTitleShowsTheLabelAsWritten()
    {
        TempHome home;
        SecureWipeModel model;
        DriveEraseModel drives;
        ScreenHarness harness;
        QVERIFY(loadView(harness, model, drives));
        VolumeInfo volume;
        volume.name = QStringLiteral("USB<br>stick");
        harness.rootItem()->setProperty("confirmErase", QVariant::fromValue(volume));
        auto title = awaitShownByProperty(harness.window(), "objectName", "eraseTitle");
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Erase \u201c") + volume.name +
                                                         QStringLiteral("\u201d completely?"));
        QCOMPARE(title->property("lineCount").toInt(), 1);
        QVERIFY(!harness.savePng("wipe-erase-confirm").isEmpty());
        QVERIFY(clickItem(harness.window(),
                          findShownByProperty(harness.window(), "objectName", "eraseCancel")));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // While a run goes on the list is fixed: nothing can be added, cleared or removed, and the
    // run can be stopped; what it had not reached is kept.
    void duringARun()
    {
        TempHome home;
        setAdminBackendForTesting([](const QString &) { return ShellResult{1, QString()}; });
        const auto restore = qScopeGuard([] { setAdminBackendForTesting({}); });
        SecureWipeModel model;
        DriveEraseModel drives;
        for (int i = 0; i < 4; ++i)
            home.write(QStringLiteral("old/f%1.txt").arg(i), "draft");
        auto gate = std::make_shared<QSemaphore>();
        auto entered = std::make_shared<QSemaphore>();
        model.setBeforeEntryForTesting([gate, entered](const std::string &) {
            entered->release();
            gate->acquire();
        });
        ScreenHarness harness;
        QVERIFY(loadView(harness, model, drives));
        QVERIFY(addAndWait(model, {QUrl::fromLocalFile(home.file("old"))}));
        harness.settle();
        QQuickItem *root = harness.rootItem();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wipeButton")));
        QVERIFY(clickItem(harness.window(), awaitShownByProperty(harness.window(), "objectName",
                                                                 "wipeConfirmButton")));
        // The walk waits at its first entry until the test lets it go on.
        QTRY_VERIFY_WITH_TIMEOUT(entered->available() > 0, kTryLimitMs);
        harness.settle();
        QVERIFY(model.isBusy());
        for (const char *name : {"chooseTargets", "clearTargets", "removeTarget", "wipeButton"})
            QVERIFY2(!findVisibleItem(root, name)->isEnabled(), name);
        QVERIFY(!ScreenQuery::findItem(root, "dropArea")->isEnabled());
        QVERIFY(!harness.savePng("wipe-running").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "stopWipe")));
        QVERIFY(model.stopRequested());
        QSignalSpy finished(&model, &SecureWipeModel::wipeFinished);
        gate->release(1000);
        QVERIFY(!finished.isEmpty() || finished.wait(60000));
        harness.settle();
        QVERIFY(!findVisibleItem(root, "stopWipe"));
        QVERIFY(textOf(root, "verdictText").contains("stopped before it reached everything"));
        // Three of the four files were never reached: they are there as they were.
        int left = 0;
        for (int i = 0; i < 4; ++i)
            left += home.lines(QStringLiteral("old/f%1.txt").arg(i)) == QStringList{"draft"};
        QVERIFY(left >= 3);
        QCOMPARE(model.targetCount(), 1);
        QVERIFY(!harness.savePng("wipe-stopped").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // From the app's route: add a folder with "Choose…" (the row highlighted in the folder
    // panel, beside a sibling that sorts first by its bytes), wipe it, read the report and the
    // verdict; the sibling is untouched.
    void inTheRealWindow()
    {
        TempHome home;
        setAdminBackendForTesting([](const QString &) { return ShellResult{0, QString()}; });
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(Module::SecureWipe);
        harness.settle(200);
        const QString file = home.write("Projects/alpha-junk/draft.txt", "draft");
        home.write("Projects/Zeta-keep/notes.txt", "kept");
        const QMap<QString, QString> decoy = treeState(home.file("Projects/Zeta-keep"));
        QVERIFY(chooseFolder(harness, *app.secureWipe(), home.file("Projects"),
                             QStringLiteral("alpha-junk")));
        harness.settle();
        QCOMPARE(app.secureWipe()->targetCount(), 1);
        QVERIFY(app.secureWipe()->targets().first().isDirectory);
        QCOMPARE(app.secureWipe()->targets().first().path(), home.file("Projects/alpha-junk"));
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wipeButton")));
        auto confirm = awaitShownByProperty(harness.window(), "objectName", "wipeConfirmButton");
        QVERIFY(confirm);
        QSignalSpy finished(app.secureWipe(), &SecureWipeModel::wipeFinished);
        QVERIFY(clickItem(harness.window(), confirm));
        QVERIFY(finished.wait(60000));
        harness.settle(200);
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(home.file("Projects/alpha-junk")));
        QCOMPARE(treeState(home.file("Projects/Zeta-keep")), decoy);
        QVERIFY(findVisibleItem(root, "stepReport"));
        QVERIFY(shownTexts(root).contains(
            QStringLiteral("Overwrote 1 file three times before deleting")));
        QVERIFY(shownTexts(root).contains(QStringLiteral("Removed 1 file and 1 folder")));
        QVERIFY(textOf(root, "verdictText").startsWith("Removed, but with some gaps"));
        QCOMPARE(textOf(root, "dropTitle"), QStringLiteral("Drop files or folders here"));
        ScreenQuery::scrollIntoView(findVisibleItem(root, "verdictText"));
        harness.settle(100);
        QVERIFY(!harness.savePng("wipe-in-window").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "refreshDrives")));
        setAdminBackendForTesting({});
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Secure Wipe › Choose… › Files…: a file whose name is not UTF-8 clicked, then another
    // Ctrl+clicked, Add: both are listed by their own bytes, and wiping them leaves the file
    // whose bytes are the text the first one shows (its look-alike) as it was.
    void filesChosenTogetherAreWipedAsThemselves()
    {
        TempHome home;
        setAdminBackendForTesting([](const QString &) { return ShellResult{0, QString()}; });
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(980, 640)));
        app.open(Module::SecureWipe);
        harness.settle(200);
        const QByteArray notText("caf\xE9.mov");
        const QByteArray lookAlike("caf\xEF\xBF\xBD"
                                   "E9.mov");
        const QByteArray chosen = home.writeNative("Movies/" + notText, "not text");
        const QByteArray lookAlikePath = home.writeNative("Movies/" + lookAlike, "look-alike");
        const QString holiday = home.write("Movies/Holiday video.mov", "holiday");

        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "chooseTargets")));
        auto item = awaitShownByProperty(harness.window(), "objectName", "chooseFiles");
        QVERIFY(item);
        QVERIFY(clickItem(harness.window(), item));
        auto chooser = ScreenQuery::findByProperty(root, "objectName", "fileChooser");
        QVERIFY(chooser);
        ChooserPanel *panel = ChooserDriver::shownPanel(chooser);
        QVERIFY(panel);
        const QString shown = NativePath::shown('/' + notText).mid(1);
        QVERIFY(ChooserDriver::goTo(panel, home.file("Movies"), {shown}));
        QVERIFY(ChooserDriver::clickRow(panel, shown));
        QVERIFY(ChooserDriver::clickRow(panel, QStringLiteral("Holiday video.mov"), 0,
                                        Qt::ControlModifier));
        QSignalSpy checked(app.secureWipe(), &SecureWipeModel::addChecked);
        QVERIFY(ChooserDriver::pressAccept(panel));
        QVERIFY(!checked.isEmpty() || checked.wait(kTryLimitMs));
        harness.settle();
        QList<QByteArray> targets;
        for (const WipeTarget &target : app.secureWipe()->targets())
            targets << target.nativePath();
        std::sort(targets.begin(), targets.end());
        QCOMPARE(targets, (QList<QByteArray>{QFile::encodeName(holiday), chosen}));

        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wipeButton")));
        auto confirm = awaitShownByProperty(harness.window(), "objectName", "wipeConfirmButton");
        QVERIFY(confirm);
        QSignalSpy finished(app.secureWipe(), &SecureWipeModel::wipeFinished);
        QVERIFY(clickItem(harness.window(), confirm));
        QVERIFY(finished.wait(60000));
        QVERIFY(!TempHome::readNative(chosen));
        QVERIFY(!QFileInfo::exists(holiday));
        QCOMPARE(TempHome::readNative(lookAlikePath).value_or("<gone>"), QByteArray("look-alike"));
        setAdminBackendForTesting({});
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestSecureWipeView)
#include "tst_SecureWipeView.moc"
