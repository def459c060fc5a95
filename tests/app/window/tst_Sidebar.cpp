#include "AppModel.h"
#include "AppSettings.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QtTest>

using Status = PermissionsModel::Status;

namespace {

// Repeated rows have no QObject parent, so the search walks the item tree; a missing
// name stops the run here rather than as a crash on a null item further on.
Found<QQuickItem> child(QObject *root, const QString &name)
{
    auto found = ScreenQuery::findItem(qobject_cast<QQuickItem *>(root), name);
    if (!found)
        qFatal("no item %s", qPrintable(name));
    return found;
}

bool loadSidebar(ScreenHarness &harness, AppModel &model)
{
    return harness.load(QStringLiteral("app/window/Sidebar.qml"),
                        {{QStringLiteral("model"), QVariant::fromValue(&model)}}, QSize(256, 760));
}

} // namespace

class TestSidebar : public QObject
{
    Q_OBJECT

private slots:
    void healthLabel_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<bool>("measured");
        QTest::addColumn<QString>("label");
        QTest::newRow("before the first sample")
            << 100 << false << QStringLiteral("Not measured yet");
        QTest::newRow("100") << 100 << true << QStringLiteral("Excellent");
        QTest::newRow("85") << 85 << true << QStringLiteral("Excellent");
        QTest::newRow("84") << 84 << true << QStringLiteral("Good");
        QTest::newRow("70") << 70 << true << QStringLiteral("Good");
        QTest::newRow("69") << 69 << true << QStringLiteral("Fair");
        QTest::newRow("50") << 50 << true << QStringLiteral("Fair");
        QTest::newRow("49") << 49 << true << QStringLiteral("Needs care");
        QTest::newRow("0") << 0 << true << QStringLiteral("Needs care");
    }
    void healthLabel()
    {
        QFETCH(int, score);
        QFETCH(bool, measured);
        QFETCH(QString, label);
        TempHome home;
        AppModel model;
        SystemSnapshot snapshot;
        snapshot.healthScore = score;
        snapshot.memTotal = measured ? 8LL << 30 : 0;
        model.stats()->setSnapshot(snapshot);
        ScreenHarness harness;
        QVERIFY(loadSidebar(harness, model));
        auto card = child(harness.root(), QStringLiteral("healthCard"));
        QCOMPARE(card->property("label").toString(), label);
        // The arc never disappears: a score of 0 still draws 1 %.
        QCOMPARE(child(card, QStringLiteral("healthRing"))->property("fraction").toDouble(),
                 qMax(score, 1) / 100.0);
        QVERIFY(
            !harness.savePng(QStringLiteral("sidebar-score-") + QTest::currentDataTag()).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void bottomBar_data()
    {
        QTest::addColumn<Status>("fullDisk");
        QTest::addColumn<bool>("permissionsButton");
        QTest::newRow("denied") << Status::Denied << true;
        QTest::newRow("unknown") << Status::Unknown << false;
        QTest::newRow("granted") << Status::Granted << false;
    }
    void bottomBar()
    {
        QFETCH(Status, fullDisk);
        QFETCH(bool, permissionsButton);
        TempHome home;
        AppModel model;
        model.permissions()->setFullDisk(fullDisk);
        ScreenHarness harness;
        QVERIFY(loadSidebar(harness, model));
        QCOMPARE(child(harness.root(), QStringLiteral("permissionsButton"))->isVisible(),
                 permissionsButton);
        // Nothing reclaimed yet: no freed line.
        QVERIFY(!child(harness.root(), QStringLiteral("freedLabel"))->isVisible());
        QVERIFY(child(harness.root(), QStringLiteral("settingsButton"))->isVisible());

        if (permissionsButton) {
            QMetaObject::invokeMethod(child(harness.root(), QStringLiteral("permissionsButton")),
                                      "clicked");
            QVERIFY(model.showOnboarding());
        }
        QMetaObject::invokeMethod(child(harness.root(), QStringLiteral("settingsButton")),
                                  "clicked");
        QVERIFY(model.showSettings());
        QVERIFY(!harness.savePng(QStringLiteral("sidebar-") + QTest::currentDataTag()).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void rowsSelectDestinations()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadSidebar(harness, model));
        QVERIFY(
            child(harness.root(), QStringLiteral("row-smartSweep"))->property("selected").toBool());

        model.open(Module::Storage);
        QMetaObject::invokeMethod(child(harness.root(), QStringLiteral("row-dashboard")),
                                  "clicked");
        QCOMPARE(model.nav(), Nav::dashboard());
        QVERIFY(model.path().isEmpty());
        QVERIFY(
            child(harness.root(), QStringLiteral("row-dashboard"))->property("selected").toBool());
        QVERIFY(!child(harness.root(), QStringLiteral("row-smartSweep"))
                     ->property("selected")
                     .toBool());

        QMetaObject::invokeMethod(child(harness.root(), QStringLiteral("row-vault")), "clicked");
        QCOMPARE(model.nav(), Nav::forCategory(Category::Vault));
        QMetaObject::invokeMethod(child(harness.root(), QStringLiteral("row-toolkit")), "clicked");
        QCOMPARE(model.nav(), Nav::toolkit());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void rowsGrowWithTextScale()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadSidebar(harness, model));
        auto row = child(harness.root(), QStringLiteral("row-reclaim"));
        const qreal standard = row->implicitHeight();
        const qreal header = child(harness.root(), QStringLiteral("healthCard"))->implicitHeight();
        AppSettings::instance()->setTextScale(4);
        harness.settle();
        QVERIFY(row->implicitHeight() > standard * 1.3);
        // The health card's texts and its ring grow too.
        QVERIFY(child(harness.root(), QStringLiteral("healthCard"))->implicitHeight() >
                header * 1.3);
        QVERIFY(!harness.savePng(QStringLiteral("sidebar-extra-large")).isEmpty());
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // At the largest text size in the shortest window: long titles end in an ellipsis inside
    // their row, and the last row, reached from the keyboard, shows whole above the bar.
    void extraLargeTitlesFitAndNothingHidesUnderTheBar()
    {
        TempHome home;
        AppModel model;
        AppSettings::instance()->setTextScale(4);
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Sidebar.qml"),
                             {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                             QSize(256, 640)));
        for (const char *name : {"row-guardian", "row-apps", "row-recover"}) {
            auto row = child(harness.root(), QLatin1String(name));
            auto title = child(row, QStringLiteral("title"));
            QVERIFY2(title->property("truncated").toBool(), name);
            QVERIFY2(title->mapToItem(row, QPointF(title->width(), 0)).x() <= row->width(), name);
        }
        QVERIFY(child(harness.root(), QStringLiteral("sidebarScrollBar"))->isVisible());

        auto vitals = child(harness.root(), QStringLiteral("row-dashboard"));
        model.select(Nav::dashboard());
        vitals->forceActiveFocus(Qt::TabFocusReason);
        harness.settle();
        const qreal barTop = child(harness.root(), QStringLiteral("settingsButton"))
                                 ->mapToItem(harness.rootItem(), QPointF(0, 0))
                                 .y();
        QVERIFY(vitals->mapToItem(harness.rootItem(), QPointF(0, vitals->height())).y() < barTop);
        QVERIFY(!harness.savePng(QStringLiteral("sidebar-extra-large-short")).isEmpty());
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // The list is one Tab stop at its selected row; the arrows walk and select, Return and
    // Space press the focused row, and the walk stops at both ends.
    void keyboardWalksTheRows()
    {
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadSidebar(harness, model));
        auto first = child(harness.root(), QStringLiteral("row-smartSweep"));
        QVERIFY(first->activeFocusOnTab());
        QVERIFY(!child(harness.root(), QStringLiteral("row-reclaim"))->activeFocusOnTab());
        first->forceActiveFocus(Qt::TabFocusReason);

        QTest::keyClick(harness.window(), Qt::Key_Up);
        QVERIFY(first->hasActiveFocus());
        QCOMPARE(model.nav(), Nav::forCategory(Category::SmartSweep));
        QTest::keyClick(harness.window(), Qt::Key_Down);
        QVERIFY(child(harness.root(), QStringLiteral("row-reclaim"))->hasActiveFocus());
        QCOMPARE(model.nav(), Nav::forCategory(Category::Reclaim));
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(harness.window(), Qt::Key_Down);
        QVERIFY(child(harness.root(), QStringLiteral("row-dashboard"))->hasActiveFocus());
        QCOMPARE(model.nav(), Nav::dashboard());

        // Return and Space press the focused row: with a tool open, back to its root page.
        model.select(Nav::dashboard());
        model.setPath({Module::Storage});
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QCOMPARE(model.nav(), Nav::dashboard());
        QVERIFY(model.path().isEmpty());
        model.setPath({Module::Logs});
        QTest::keyClick(harness.window(), Qt::Key_Space);
        QCOMPARE(model.nav(), Nav::dashboard());
        QVERIFY(model.path().isEmpty());
        QVERIFY(!harness.savePng(QStringLiteral("sidebar-keyboard-focus")).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // A link elsewhere that moves the destination while a row holds the keyboard leaves one
    // row marked: the focus goes along to the newly selected row, so its ring and the
    // highlight are on the same row, and Return there presses that row.
    void oneRowMarkedAfterALink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("a tool opened") << QStringLiteral("open");
        QTest::newRow("a korvane link") << QStringLiteral("url");
        QTest::newRow("Smart Sweep's action") << QStringLiteral("dashboard");
    }
    void oneRowMarkedAfterALink()
    {
        QFETCH(QString, link);
        TempHome home;
        AppModel model;
        ScreenHarness harness;
        QVERIFY(loadSidebar(harness, model));
        auto first = child(harness.root(), QStringLiteral("row-smartSweep"));
        first->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(first->hasActiveFocus());
        if (link == u"open")
            model.open(Module::Storage);
        else if (link == u"url")
            model.handle(QUrl(QStringLiteral("korvane://module/updates")));
        else
            model.select(Nav::dashboard());
        QVERIFY(model.nav() != Nav::forCategory(Category::SmartSweep));
        harness.settle();
        const QList<QQuickItem *> rows = ScreenQuery::findItems(
            harness.rootItem(), [](QQuickItem *i) { return i->objectName().startsWith("row-"); });
        QStringList marked;
        for (QQuickItem *row : rows) {
            auto ring = ScreenQuery::findItem(row, QStringLiteral("focusRing"));
            if (row->property("selected").toBool() || (ring && ring->isVisible()))
                marked << row->objectName();
        }
        QVERIFY2(marked.size() == 1, qPrintable(marked.join(QStringLiteral(", "))));
        auto selected = child(harness.root(), marked.constFirst());
        QVERIFY(selected->property("selected").toBool());
        QVERIFY(selected->hasActiveFocus());
        const Nav there = model.nav();
        QTest::keyClick(harness.window(), Qt::Key_Return);
        QCOMPARE(model.nav(), there);
        QVERIFY(model.path().isEmpty());
        QVERIFY(!harness.savePng(QStringLiteral("sidebar-after-link-") + link).isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestSidebar)
#include "tst_Sidebar.moc"
