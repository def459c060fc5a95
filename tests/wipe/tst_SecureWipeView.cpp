#include "AdminCommand.h"
#include "AppModel.h"
#include "AppSettings.h"
#include "DriveEraseModel.h"
#include "Module.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "SecureWipeModel.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using ScreenQuery::clickItem;
using ScreenQuery::findShownByProperty;
using ScreenQuery::findVisibleItem;
using ScreenQuery::itemsNamed;
using ScreenQuery::shownTexts;

namespace {

QString textOf(QQuickItem *root, const char *name)
{
    QQuickItem *item = findVisibleItem(root, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

bool addAndWait(SecureWipeModel &model, const QList<QUrl> &urls)
{
    QSignalSpy changed(&model, &SecureWipeModel::targetsChanged);
    model.add(urls);
    return !changed.isEmpty() || changed.wait(30000);
}

} // namespace

class TestSecureWipeView : public QObject
{
    Q_OBJECT

private slots:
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
        QVERIFY(harness.load(
            "wipe/SecureWipeView.qml",
            {{"vm", QVariant::fromValue(&model)}, {"drives", QVariant::fromValue(&drives)}},
            QSize(980, 640)));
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
        QVERIFY(textOf(root, "dropTitle").startsWith("2 item(s) \u00b7 "));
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

    // From the app's route: add an item, wipe it, read the report and the verdict.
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
        const QString file = home.write("old/draft.txt", "draft");
        QVERIFY(addAndWait(*app.secureWipe(), {QUrl::fromLocalFile(file)}));
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "wipeButton")));
        QObject *confirm = findShownByProperty(harness.window(), "objectName", "wipeConfirmButton");
        QTRY_VERIFY(confirm);
        QSignalSpy finished(app.secureWipe(), &SecureWipeModel::wipeFinished);
        QVERIFY(clickItem(harness.window(), confirm));
        QVERIFY(finished.wait(60000));
        harness.settle(200);
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(findVisibleItem(root, "stepReport"));
        QVERIFY(textOf(root, "verdictText").startsWith("Removed, but with some gaps"));
        QCOMPARE(textOf(root, "dropTitle"), QStringLiteral("Drop files or folders here"));
        ScreenQuery::scrollIntoView(findVisibleItem(root, "verdictText"));
        harness.settle(100);
        QVERIFY(!harness.savePng("wipe-in-window").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "refreshDrives")));
        setAdminBackendForTesting({});
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestSecureWipeView)
#include "tst_SecureWipeView.moc"
