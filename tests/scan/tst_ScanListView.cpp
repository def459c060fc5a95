#include "AppModel.h"
#include "Files.h"
#include "ScanListModel.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "StallWatchdog.h"
#include "TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QQuickItem>
#include <QtTest>

using ScreenQuery::shownTexts;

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

Found<QQuickItem> buttonTitled(QQuickItem *root, const QString &text)
{
    if (root->inherits("QQuickAbstractButton") && root->isVisible() &&
        root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = buttonTitled(child, text))
            return found;
    }
    return nullptr;
}

// The row that shows the finding, innermost first: a list row sits inside the slice of its
// group card, which carries the same finding.
Found<QQuickItem> rowShowing(QQuickItem *root, const QString &id)
{
    if (!root->isVisible())
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = rowShowing(child, id))
            return found;
    }
    const QVariant item = root->property("item");
    if (item.metaType() == QMetaType::fromType<ScanItem>() && item.value<ScanItem>().id == id)
        return root;
    return nullptr;
}

// The rows that have a delegate right now: ScanItemRow instances anywhere on screen.
int rowDelegates(QQuickItem *root)
{
    int count = QString::fromLatin1(root->metaObject()->className()).startsWith("ScanItemRow");
    for (QQuickItem *child : root->childItems())
        count += rowDelegates(child);
    return count;
}

Found<QQuickItem> firstOfClass(QQuickItem *root, const char *className)
{
    if (root->inherits(className))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = firstOfClass(child, className))
            return found;
    }
    return nullptr;
}

// The delegate a list view has made for a row; nullptr when it has none right now. Rows
// scrolled away may be kept for reuse, so the item tree alone can't say which are live.
Found<QQuickItem> delegateAt(QQuickItem *list, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item),
                              Q_ARG(int, index));
    return item;
}

Found<QQuickItem> scrolledTo(ScreenHarness &harness, QQuickItem *list, int index)
{
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index),
                              Q_ARG(int, 1 /* ListView.Beginning */));
    harness.settle(0);
    return delegateAt(list, index);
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
        ScanListModel list(Module::DevTools, "Caches kept by your tools.",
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
        {
            const QFuture<void> scanned = list.scan();
            QVERIFY(QTest::qWaitFor([&] { return scanned.isFinished(); }, kTryLimitMs));
        }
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
            auto pip = rowShowing(harness.window()->contentItem(), "pip");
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
            auto confirm = buttonTitled(harness.window()->contentItem(), "Remove");
            QVERIFY(confirm);
            QMetaObject::invokeMethod(confirm, "clicked");
            harness.settle(100);
            QCOMPARE(list.status(), before);
            QCOMPARE(list.itemCount(), 3);
            QVERIFY(shownTexts(harness.window()->contentItem()).contains("Remove 1 ticked item?"));
            QMetaObject::invokeMethod(confirm, "clicked");
            QTRY_COMPARE(list.itemCount(), 2);
            QTRY_VERIFY(!harness.root()->property("confirm").toBool());
            KORVANE_VERIFY_NO_QML_WARNINGS(harness);
        }
    }

    void aHugeListCreatesRowsOnlyNearTheViewport()
    {
        // Not yet built a part at a time (StallWatchdog.h lists it with its figures): each
        // grouping of the list, allowed where it is made.
        const char *const grouping = "a scan list of 20,000 rows grouped on the GUI thread";
        TempHome home;
        constexpr int groupCount = 5;
        constexpr int perGroup = 4000;
        QList<ScanItem> found;
        QList<qint64> sums(groupCount, 0);
        for (int i = 0; i < groupCount * perGroup; ++i) {
            const int group = i % groupCount;
            // Review rows, so the scan ticks none of them by itself.
            found.append(row(QStringLiteral("file-%1").arg(i), 1000 + qint64(i) * 7,
                             QStringLiteral("Group %1").arg(group), ScanItem::Risk::Caution));
            sums[group] += found.last().bytes;
        }
        ScanListModel list(Module::LargeFiles, "Big files.", {}, [&found](const ScanOptionsMap &) {
            return QtFuture::makeReadyFuture(QList<ScanItem>(found));
        });
        {
            const QFuture<void> scanned = list.scan();
            QVERIFY(QTest::qWaitFor([&] { return scanned.isFinished(); }, kTryLimitMs));
        }
        QTRY_VERIFY(!list.isBusy());
        QCOMPARE(list.selectedCount(), 0);

        ScreenHarness harness;
        QElapsedTimer timer;
        timer.start();
        {
            const StallWatchdog::Allowance listBuild(grouping, StallWatchdog::kListAllowance);
            QVERIFY(harness.load("scan/ScanListView.qml", {{"vm", QVariant::fromValue(&list)}},
                                 QSize(1000, 700)));
            harness.settle(0);
        }
        auto first = rowShowing(harness.window()->contentItem(), "file-19995");
        const qint64 loadMs = timer.elapsed();
        qInfo("20000 rows in 5 groups: loaded in %lld ms with %d row delegates", loadMs,
              rowDelegates(harness.window()->contentItem()));
        QVERIFY(first);
        QVERIFY(rowDelegates(harness.window()->contentItem()) < 200);

        // Each group's card shows the sum of all its rows, also far down the list, and
        // jumping there still creates only the rows around the viewport.
        auto rows = firstOfClass(harness.window()->contentItem(), "QQuickListView");
        QVERIFY(rows);
        for (int group = groupCount - 1; group >= 0; --group) {
            auto slice = scrolledTo(harness, rows, group * perGroup);
            QVERIFY(slice);
            QCOMPARE(slice->property("bytes").toDouble(), double(sums[group]));
            const QStringList texts = shownTexts(slice);
            QVERIFY(texts.contains(QStringLiteral("Group %1").arg(group)));
            QVERIFY2(texts.contains(formatBytes(sums[group])),
                     qPrintable(formatBytes(sums[group])));
            QVERIFY(rowDelegates(harness.window()->contentItem()) < 200);
        }

        // A click ticks one row: the counts follow, and the other rows are left as they were.
        first = rowShowing(delegateAt(rows, 0), "file-19995");
        QPointer<QQuickItem> neighbour(delegateAt(rows, 1));
        QVERIFY(first && neighbour);
        timer.restart();
        QTest::mouseClick(
            harness.window(), Qt::LeftButton, {},
            first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint());
        QTRY_COMPARE(list.selectedCount(), 1);
        harness.settle(0);
        qInfo("ticking one row took %lld ms", timer.elapsed());
        QVERIFY(list.isSelected("file-19995"));
        QVERIFY(first->property("isOn").toBool());
        QCOMPARE(delegateAt(rows, 1), neighbour.data());
        QVERIFY(!neighbour->property("isOn").toBool());
        QVERIFY(shownTexts(harness.window()->contentItem())
                    .contains("1 ticked · " + formatBytes(found.at(19995).bytes)));
        QVERIFY(shownTexts(harness.window()->contentItem()).contains("1 of 20000 selected"));

        // A filter takes rows out of the cards that stay: each card keeps one header, its
        // rows in order and the sum of the rows that pass.
        QList<qint64> filteredSums(groupCount, 0);
        QList<int> filteredSizes(groupCount, 0);
        for (const ScanItem &item : std::as_const(found)) {
            if (!item.title.contains("file-1999"))
                continue;
            filteredSums[item.group.back().digitValue()] += item.bytes;
            ++filteredSizes[item.group.back().digitValue()];
        }
        {
            const StallWatchdog::Allowance listBuild(grouping, StallWatchdog::kListAllowance);
            list.setSearch("file-1999");
            QTRY_COMPARE(rows->property("count").toInt(), 11);
        }
        QList<int> seen(groupCount, 0);
        for (int index = 0; index < 11; ++index) {
            auto slice = scrolledTo(harness, rows, index);
            QVERIFY(slice);
            const int group = slice->property("title").toString().back().digitValue();
            QCOMPARE(slice->property("rowIndex").toInt(), seen[group]++);
            QCOMPARE(slice->property("rowCount").toInt(), filteredSizes[group]);
            QCOMPARE(slice->property("bytes").toDouble(), double(filteredSums[group]));
        }
        QCOMPARE(seen, filteredSizes);

        // A row that goes (a clean) leaves the rest of its card in place: here the card's
        // first row goes, so the next one takes over the header, with one row less summed.
        // Group 4 comes first (file-1999 is the first row that passes), so group 0 is rows
        // 3 (file-19995) and 4 (file-19990).
        QPointer<QQuickItem> kept(scrolledTo(harness, rows, 4));
        QVERIFY(kept && rowShowing(kept, "file-19990"));
        QCOMPARE(kept->property("rowIndex").toInt(), 1);
        QList<ScanItem> fewer = found;
        fewer.removeAt(19995);
        {
            const StallWatchdog::Allowance listBuild(grouping, StallWatchdog::kListAllowance);
            list.setItems(fewer);
            QTRY_COMPARE(rows->property("count").toInt(), 10);
            harness.settle(0);
        }
        QCOMPARE(delegateAt(rows, 3), kept.data());
        QCOMPARE(kept->property("rowIndex").toInt(), 0);
        QCOMPARE(kept->property("rowCount").toInt(), 1);
        QCOMPARE(kept->property("bytes").toDouble(), double(found.at(19990).bytes));
        QVERIFY(shownTexts(kept).contains("Group 0"));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void statusLineShowsWholeWhenThereIsRoom_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<bool>("whileShown");
        for (bool whileShown : {false, true}) {
            const char *when = whileShown ? ", scanned while shown" : "";
            QTest::addRow("one row%s", when) << QList<qint64>{3'000'000} << whileShown;
            QTest::addRow("two rows%s", when) << QList<qint64>{3'000'000, 3'000'000} << whileShown;
            QTest::addRow("hundreds of megabytes%s", when)
                << QList<qint64>{130'000'000} << whileShown;
            QTest::addRow("kilobytes%s", when) << QList<qint64>{400'000, 400'000} << whileShown;
            QTest::addRow("fraction of a megabyte%s", when)
                << QList<qint64>{6'500'000, 2'000'000} << whileShown;
        }
    }

    void statusLineShowsWholeWhenThereIsRoom()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(bool, whileShown);
        TempHome home;
        QList<ScanItem> found;
        for (qsizetype i = 0; i < sizes.size(); ++i)
            found << row(QStringLiteral("cache-%1").arg(i), sizes.at(i), "Caches");
        // Finished by the test once the screen shows the scan running.
        auto promise = std::make_shared<QPromise<QList<ScanItem>>>();
        ScanListModel list(Module::DevTools, "b", {},
                           [found, promise, whileShown](const ScanOptionsMap &) {
                               if (!whileShown)
                                   return QtFuture::makeReadyFuture(QList<ScanItem>(found));
                               promise->start();
                               return promise->future();
                           });
        ScreenHarness harness;
        QVERIFY(harness.load("scan/ScanListView.qml", {{"vm", QVariant::fromValue(&list)}},
                             QSize(1200, 700)));
        if (whileShown) {
            QTRY_VERIFY(list.isBusy());
            harness.settle();
            promise->addResult(found);
            promise->finish();
        }
        QTRY_VERIFY(list.hasScanned() && !list.isBusy());
        harness.settle();
        auto status = ScreenQuery::findItem(harness.window()->contentItem(), "statusText");
        QVERIFY(status);
        QCOMPARE(status->property("text").toString(), list.status());
        QVERIFY2(!status->property("truncated").toBool(), qPrintable(list.status()));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void wipeForGoodFromARowOpensTheWipeTool()
    {
        TempHome home;
        AppModel app;
        const QString path = home.write("Downloads/old.dmg", "x");
        ScanItem found = row("old.dmg", 1, "Installers");
        found.path = path;
        ScanListModel list(Module::System, "b", {},
                           [found](const ScanOptionsMap &) -> QFuture<QList<ScanItem>> {
                               return QtFuture::makeReadyFuture(QList<ScanItem>{found});
                           });
        ScreenHarness harness;
        QVERIFY(
            harness.load("scan/ScanListView.qml",
                         {{"vm", QVariant::fromValue(&list)}, {"model", QVariant::fromValue(&app)}},
                         QSize(1000, 700)));
        QTRY_VERIFY(list.hasScanned() && !list.isBusy());
        harness.settle();
        auto shown = rowShowing(harness.window()->contentItem(), "old.dmg");
        QVERIFY(shown);
        // What the row's "Wipe for good…" entry sends.
        QVERIFY(QMetaObject::invokeMethod(shown, "wipeRequested", Q_ARG(QString, path)));
        QTRY_COMPARE(app.secureWipe()->targets().size(), 1);
        QCOMPARE(app.secureWipe()->targets().constFirst().path(), path);
        QCOMPARE(app.path(), QList<Module>{Module::SecureWipe});
        QVERIFY(QFileInfo::exists(path));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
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
