#include "AppModel.h"
#include "AppSettings.h"
#include "DrivesModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "StorageModel.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QtTest>

using ScreenQuery::clickItem;
using ScreenQuery::findVisibleItem;
using ScreenQuery::itemsNamed;

namespace {

QList<StorageSlice> sampleSlices()
{
    return StorageModel::rankedSlices(
        {{"Movies", 48'000'000'000, "/Users/kim/Movies", {}, true},
         {"Library", 31'000'000'000, "/Users/kim/Library", {}, true},
         {"Downloads", 12'500'000'000, "/Users/kim/Downloads", {}, true},
         {"A very long folder name that has to elide somewhere",
          6'100'000'000,
          "/Users/kim/x",
          {},
          true},
         {"Pictures", 3'000'000'000, "/Users/kim/Pictures", {}, true},
         {"backup.zip", 900'000'000, "/Users/kim/backup.zip", {}, false}});
}

QString mountFixture()
{
    return QStringLiteral(KORVANE_FIXTURES_DIR "/proc/mountinfo-desktop.txt");
}

} // namespace

class TestStorageScreens : public QObject
{
    Q_OBJECT

private slots:
    void storageMapLooks_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("textScale");
        QTest::newRow("storage-map") << QSize(1100, 800) << 0;
        QTest::newRow("storage-map-small-huge-text") << QSize(980, 640) << 4;
    }

    void storageMapLooks()
    {
        QFETCH(QSize, size);
        QFETCH(int, textScale);
        TempHome home;
        AppSettings::instance()->setTextScale(textScale);
        StorageModel model;
        model.setEntryList(sampleSlices());
        model.setDrillContainerBytes(101'500'000'000);
        model.setStatus("101.5 GB in your home folder.");
        ScreenHarness harness;
        QVERIFY(
            harness.load("storage/StorageView.qml", {{"vm", QVariant::fromValue(&model)}}, size));
        harness.settle();
        QCOMPARE(itemsNamed(harness.rootItem(), "sliceRow").size(), 6);
        QVERIFY(!harness.savePng(QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void drivesLook_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("textScale");
        QTest::newRow("drives") << QSize(1100, 800) << 0;
        QTest::newRow("drives-small-huge-text") << QSize(980, 640) << 4;
    }

    void drivesLook()
    {
        QFETCH(QSize, size);
        QFETCH(int, textScale);
        TempHome home;
        AppSettings::instance()->setTextScale(textScale);
        DrivesModel model;
        model.setMountInfoPath(mountFixture());
        ScreenHarness harness;
        QVERIFY(
            harness.load("storage/DrivesView.qml", {{"vm", QVariant::fromValue(&model)}}, size));
        QTRY_COMPARE_WITH_TIMEOUT(model.volumeList().size(), 5, 10000);
        harness.settle();
        QCOMPARE(itemsNamed(harness.rootItem(), "volumeRow").size(), 5);
        QVERIFY(!harness.savePng(QString::fromLatin1(QTest::currentDataTag())).isEmpty());
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A folder with nothing in it has been measured all the same: the map says it is empty.
    void emptyFolderSaysSo()
    {
        TempHome home;
        QVERIFY(QDir().mkpath(home.file("Empty")));
        home.write("Movies/trip.mov", QByteArray(4000, 'm'));
        StorageModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("storage/StorageView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        model.drill(home.file("Empty"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy(), 10000);
        harness.settle();
        QVERIFY(model.entryList().isEmpty());
        const QStringList shown = ScreenQuery::shownTexts(harness.rootItem());
        QVERIFY2(shown.contains("This folder is empty."), qPrintable(shown.join(" | ")));
        QVERIFY(!shown.contains("Nothing measured yet."));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Drilling in works from the keyboard: Tab reaches every folder's row, bringing it into
    // view at the largest text, and Return opens it.
    void rowsDrillFromTheKeyboard()
    {
        TempHome home;
        const QStringList folders = {"Alpha", "Bravo",   "Charlie", "Delta",
                                     "Echo",  "Foxtrot", "Golf",    "Hotel"};
        for (int i = 0; i < folders.size(); ++i)
            home.write(folders.at(i) + "/data.bin", QByteArray((folders.size() - i) * 5000, 'x'));
        AppSettings::instance()->setTextScale(4);
        StorageModel model;
        ScreenHarness harness;
        QVERIFY(harness.load("storage/StorageView.qml", {{"vm", QVariant::fromValue(&model)}},
                             QSize(980, 640)));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isBusy() && model.entryList().size() >= 8, 10000);
        harness.settle();
        harness.window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(harness.window()));
        QQuickItem *focused = nullptr;
        for (int i = 0; i < 20 && !(focused && focused->objectName() == "sliceRow" &&
                                    focused->property("modelData").toMap().value("name") ==
                                        QStringLiteral("Hotel"));
             ++i) {
            QTest::keyClick(harness.window(), Qt::Key_Tab);
            focused = harness.window()->activeFocusItem();
        }
        QVERIFY(focused && focused->objectName() == "sliceRow");
        harness.settle();
        const QRectF shown =
            focused->mapRectToScene(QRectF(0, 0, focused->width(), focused->height()));
        QVERIFY2(shown.top() >= 0 && shown.bottom() <= harness.window()->height(),
                 qPrintable(QStringLiteral("row at %1..%2").arg(shown.top()).arg(shown.bottom())));
        QVERIFY(!harness.savePng("storage-map-row-focused").isEmpty());
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QTRY_COMPARE(model.drillPath(), home.file("Hotel"));
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // Opened from the sidebar's route, the map measures the (fixture) home folder; a folder's
    // row drills in, the Overview button comes back.
    void storageMapInTheWindow()
    {
        TempHome home;
        home.write("Movies/trip.mov", QByteArray(400000, 'm'));
        home.write("Movies/clips/a.mov", QByteArray(100000, 'm'));
        home.write("Documents/a.txt", QByteArray(1000, 'd'));
        AppModel app;
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(1200, 800)));
        app.open(Module::Storage);
        StorageModel *storage = app.storage();
        QTRY_VERIFY_WITH_TIMEOUT(!storage->isBusy() && !storage->entryList().isEmpty(), 10000);
        harness.settle();
        QCOMPARE(storage->entryList().first().name, QStringLiteral("Movies"));
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(clickItem(harness.window(), itemsNamed(root, "sliceRow").value(0)));
        QTRY_COMPARE(storage->drillPath(), home.file("Movies"));
        QTRY_VERIFY_WITH_TIMEOUT(!storage->isBusy() && !storage->entryList().isEmpty(), 10000);
        harness.settle();
        QVERIFY(!harness.savePng("storage-map-window-drilled").isEmpty());
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "overviewButton")));
        QTRY_VERIFY(storage->drillPath().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!storage->isBusy(), 10000);
        QVERIFY(harness.rootItem());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void drivesInTheWindow()
    {
        TempHome home;
        AppModel app;
        app.drivesModel()->setMountInfoPath(mountFixture());
        QList<QUrl> opened;
        app.drivesModel()->setUrlOpener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        ScreenHarness harness;
        QVERIFY(harness.load("app/window/ContentView.qml", {{"model", QVariant::fromValue(&app)}},
                             QSize(1200, 800)));
        app.open(Module::Drives);
        QTRY_COMPARE_WITH_TIMEOUT(app.drivesModel()->volumeList().size(), 5, 10000);
        harness.settle();
        QQuickItem *root = harness.window()->contentItem();
        QVERIFY(clickItem(harness.window(), itemsNamed(root, "openButton").value(0)));
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile("/")});
        QVERIFY(clickItem(harness.window(), findVisibleItem(root, "refreshButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!app.drivesModel()->isBusy(), 10000);
        // Only removable volumes offer Eject.
        int ejectable = 0;
        for (QQuickItem *button : itemsNamed(root, "ejectButton"))
            ejectable += button->isVisible() ? 1 : 0;
        QCOMPARE(ejectable, 3);
        QVERIFY(!harness.savePng("drives-window").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestStorageScreens)
#include "tst_StorageScreens.moc"
