#include "AppModel.h"
#include "Files.h"
#include "ScanListModel.h"
#include "ScreenHarness.h"
#include "TempHome.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QtTest>

namespace {

ScanItem row(const QString &id, qint64 bytes, const QString &group,
             ScanItem::Risk risk = ScanItem::Risk::Safe)
{
    ScanItem item;
    item.id = id;
    item.title = id;
    item.subtitle = "~/Library/Caches/" + id;
    item.bytes = bytes;
    item.group = group;
    item.action = ScanItem::Action::Trash;
    item.risk = risk;
    return item;
}

// The texts of every visible Text item under root, to check what the screen shows.
QStringList shownTexts(QQuickItem *root)
{
    QStringList texts;
    const auto walk = [&texts](auto &&self, QQuickItem *item) -> void {
        if (!item->isVisible()) return;
        if (item->inherits("QQuickText")) {
            const QString text = item->property("text").toString();
            if (!text.isEmpty()) texts << text;
        }
        for (QQuickItem *child : item->childItems())
            self(self, child);
    };
    walk(walk, root);
    return texts;
}

QQuickItem *buttonTitled(QQuickItem *root, const QString &text)
{
    if (root->inherits("QQuickAbstractButton") && root->isVisible() &&
        root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = buttonTitled(child, text)) return found;
    }
    return nullptr;
}

QQuickItem *rowShowing(QQuickItem *root, const QString &id)
{
    const QVariant item = root->property("item");
    if (item.metaType() == QMetaType::fromType<ScanItem>() && item.value<ScanItem>().id == id)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = rowShowing(child, id)) return found;
    }
    return nullptr;
}

} // namespace

class TestScanListView : public QObject
{
    Q_OBJECT

private slots:
    void showsEachStateWithoutWarnings()
    {
        TempHome home;
        int scans = 0;
        QList<ScanItem> found;
        ScanListModel list("Tool caches", "Caches kept by your tools.",
                           {{"global", "Include global caches", true}},
                           [&scans, &found](const ScanOptionsMap &) {
                               ++scans;
                               return QtFuture::makeReadyFuture(QList<ScanItem>(found));
                           });
        list.setSymbol("wrench.and.screwdriver");

        {
            // Drawn to an image before any scan: "-" tiles and no scan of its own.
            ScreenHarness harness;
            QVERIFY(harness.load("scan/ScanListView.qml",
                                 {{"vm", QVariant::fromValue(&list)}, {"renderMode", true}},
                                 QSize(1000, 600)));
            harness.settle();
            QCOMPARE(scans, 0);
            QCOMPARE(shownTexts(harness.window()->contentItem()).count("-"), 3);
            QVERIFY(!harness.savePng("scan-list-unscanned").isEmpty());
            KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        }
        {
            // Opening it scans once; an empty result shows the empty state.
            ScreenHarness harness;
            QVERIFY(harness.load("scan/ScanListView.qml", {{"vm", QVariant::fromValue(&list)}},
                                 QSize(1000, 600)));
            QTRY_VERIFY(list.hasScanned());
            harness.settle();
            QCOMPARE(scans, 1);
            const QStringList texts = shownTexts(harness.window()->contentItem());
            QVERIFY(texts.contains("Nothing here"));
            QVERIFY(texts.contains("This area is already clean."));
            QVERIFY(!harness.savePng("scan-list-empty").isEmpty());
            KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        }
        found = {row("npm", 3'000'000, "Package managers"),
                 row("pip", 1'000'000, "Package managers", ScanItem::Risk::Caution),
                 row("DerivedData", 9'000'000, "Xcode")};
        QVERIFY(QTest::qWaitFor([&] { return list.scan().isFinished(); }));
        QTRY_VERIFY(!list.isBusy());
        {
            // Opening it again starts no scan; the rows show in their group cards.
            ScreenHarness harness;
            QVERIFY(harness.load("scan/ScanListView.qml", {{"vm", QVariant::fromValue(&list)}},
                                 QSize(1000, 700)));
            harness.settle();
            QCOMPARE(scans, 2);
            const QStringList texts = shownTexts(harness.window()->contentItem());
            for (const char *expected : {"Package managers", "Xcode", "npm", "pip", "DerivedData",
                                         "Remove ticked", "2 ticked · "})
                QVERIFY2(std::any_of(texts.cbegin(), texts.cend(),
                                     [&](const QString &t) { return t.startsWith(expected); }),
                         expected);
            QVERIFY(!harness.savePng("scan-list-scanned").isEmpty());

            // A click on a row ticks it through the model.
            QQuickItem *pip = rowShowing(harness.window()->contentItem(), "pip");
            QVERIFY(pip);
            QTest::mouseClick(
                harness.window(), Qt::LeftButton, {},
                pip->mapToScene(QPointF(pip->width() / 2, pip->height() / 2)).toPoint());
            QTRY_VERIFY(list.isSelected("pip"));

            list.setActionVerb("Run");
            harness.settle();
            QVERIFY(shownTexts(harness.window()->contentItem()).contains("Run ticked"));
            list.setActionVerb("Remove");

            // A filter that hides a ticked row: the dialog says so.
            list.setSearch("pip");
            list.selectAll();
            harness.root()->setProperty("confirm", true);
            harness.settle(200);
            const QStringList dialog = shownTexts(harness.window()->contentItem());
            QVERIFY(dialog.contains("Remove 3 ticked items?"));
            QVERIFY(dialog.contains("2 of them are hidden by the filter and are included."));
            QVERIFY(dialog.contains("DerivedData"));
            QVERIFY(!harness.savePng("scan-list-confirm").isEmpty());

            // Ticks that change under the open dialog are shown again, not cleaned.
            const QString before = list.status();
            list.setSearch(QString());
            list.setSelected({"DerivedData"});
            QQuickItem *confirm = buttonTitled(harness.window()->contentItem(), "Remove");
            QVERIFY(confirm);
            QMetaObject::invokeMethod(confirm, "clicked");
            harness.settle(100);
            QCOMPARE(list.status(), before);
            QCOMPARE(list.itemCount(), 3);
            QVERIFY(shownTexts(harness.window()->contentItem()).contains("Remove 1 ticked items?"));
            QMetaObject::invokeMethod(confirm, "clicked");
            QTRY_COMPARE(list.itemCount(), 2);
            QTRY_VERIFY(!harness.root()->property("confirm").toBool());
            KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        }
    }

    void deepCleanEndToEnd()
    {
        TempHome home;
        home.write("Library/Caches/com.example.big/blob", QByteArray(6'000'000, 'x'));
        home.write("Library/Caches/com.example.small/blob", QByteArray(1000, 'x'));
        home.write("Library/Saved Application State/com.example.savedState/windows", "w");
        home.write("Downloads/notes.txt", "keep");
        AppModel app;
        ScanListModel *list = app.system();
        QCOMPARE(list->title(), QStringLiteral("Deep clean"));

        ScreenHarness harness;
        QVERIFY(
            harness.load("scan/ScanListView.qml",
                         {{"vm", QVariant::fromValue(list)}, {"model", QVariant::fromValue(&app)}},
                         QSize(1000, 700)));
        QTRY_VERIFY_WITH_TIMEOUT(list->hasScanned() && !list->isBusy(), 20000);
        harness.settle();
        QStringList titles;
        for (const ScanItem &item : list->items())
            titles << item.title;
        QCOMPARE(titles, (QStringList{"com.example.big", "Saved application state"}));
        QCOMPARE(list->selectedCount(), 2);
        QVERIFY(shownTexts(harness.window()->contentItem()).contains("com.example.big"));
        QVERIFY(!harness.savePng("deep-clean-scanned").isEmpty());

        const qint64 ticked = list->selectedBytes();
        QVERIFY(ticked > 6'000'000);
        QMetaObject::invokeMethod(list, "startClean");
        QTRY_VERIFY_WITH_TIMEOUT(list->status().startsWith("Reclaimed"), 20000);
        harness.settle();
        QCOMPARE(list->reclaimedTotal(), ticked);
        QCOMPARE(list->status(), "Reclaimed " + formatBytes(ticked));
        QCOMPARE(list->itemCount(), 0);
        QVERIFY(QFileInfo::exists(trashFolder() + "/com.example.big/blob"));
        QVERIFY(QFileInfo::exists(home.file("Library/Caches/com.example.small/blob")));
        QVERIFY(QFileInfo::exists(home.file("Downloads/notes.txt")));
        QVERIFY(shownTexts(harness.window()->contentItem()).contains("Nothing here"));
        QVERIFY(!harness.savePng("deep-clean-cleaned").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestScanListView)
#include "tst_ScanListView.moc"
