#include "AdaptiveColumns.h"
#include "AppSettings.h"
#include "Appearance.h"
#include "Category.h"
#include "CategoryAction.h"
#include "Nav.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <optional>

// Stands in for the root model: records what the page asks of it.
class FakeRootModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList path MEMBER path NOTIFY pathChanged)

public:
    QVariantList path;
    QList<Nav> selected;
    QList<Module> opened;
    int smartScans = 0;

    Q_INVOKABLE void select(const Nav &nav)
    {
        selected.append(nav);
        path.clear();
        emit pathChanged();
    }
    Q_INVOKABLE void open(Module module) { opened.append(module); }
    Q_INVOKABLE void startSmartScan() { ++smartScans; }

signals:
    void pathChanged();
};

using ScreenQuery::findItem;
using ScreenQuery::itemsNamed;
using ScreenQuery::itemsOfType;

class TestCategoryLanding : public QObject
{
    Q_OBJECT

private slots:
    void headerActionByCategory_data()
    {
        QTest::addColumn<Category>("category");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("tool"); // -1: Smart Sweep instead

        QTest::newRow("smartSweep") << Category::SmartSweep << "Run Smart Sweep"
                                    << "sparkles" << -1;
        QTest::newRow("reclaim") << Category::Reclaim << "Scan now"
                                 << "arrow.right" << int(Module::System);
        QTest::newRow("guardian") << Category::Guardian << "Scan now"
                                  << "arrow.right" << int(Module::Malware);
        QTest::newRow("boost") << Category::Boost << "Scan now"
                               << "arrow.right" << int(Module::TuneUp);
        QTest::newRow("apps") << Category::Apps << "Open first tool"
                              << "arrow.right" << int(Module::Uninstaller);
        QTest::newRow("tidy") << Category::Tidy << "Open first tool"
                              << "arrow.right" << int(Module::LargeFiles);
        QTest::newRow("spaceMap") << Category::SpaceMap << "Open first tool"
                                  << "arrow.right" << int(Module::Storage);
        QTest::newRow("recover") << Category::Recover << "Open first tool"
                                 << "arrow.right" << int(Module::RecoveryMac);
        QTest::newRow("vault") << Category::Vault << "Open first tool"
                               << "arrow.right" << int(Module::SecureWipe);
    }

    void headerActionByCategory()
    {
        QFETCH(Category, category);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(int, tool);

        QCOMPARE(CategoryAction::titleFor(category), title);
        QCOMPARE(CategoryAction::symbolFor(category), symbol);
        QCOMPARE(CategoryAction::runsSmartSweep(category), tool < 0);
        const std::optional<Module> expected =
            tool < 0 ? std::nullopt : std::optional<Module>(Module(tool));
        QCOMPARE(CategoryAction::toolFor(category), expected);
    }

    void adaptiveColumns_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("width");

        // Category cards: at least 250, at most 360, 16 apart.
        QTest::newRow("too narrow for two") << 515.0 << 1 << 360.0;
        QTest::newRow("exactly two") << 516.0 << 2 << 250.0;
        QTest::newRow("two, grown") << 700.0 << 2 << 342.0;
        QTest::newRow("three") << 800.0 << 3 << (800.0 - 32) / 3;
        QTest::newRow("wide window: more columns, capped width")
            << 2000.0 << 7 << (2000.0 - 96) / 7;
        QTest::newRow("narrower than one column") << 200.0 << 1 << 250.0;
        QTest::newRow("nothing laid out yet") << 0.0 << 1 << 250.0;
    }

    void adaptiveColumns()
    {
        QFETCH(double, available);
        QFETCH(int, count);
        QFETCH(double, width);
        QCOMPARE(AdaptiveColumns::countFor(available, 250, 16), count);
        QCOMPARE(AdaptiveColumns::widthFor(available, 250, 360, 16), width);
    }

    void columnsNeverWiderThanTheMaximum()
    {
        // 1100: four columns of 250 fit, each could be 263; a single column is capped at 360.
        QCOMPARE(AdaptiveColumns::widthFor(1100, 250, 360, 16), (1100.0 - 48) / 4);
        QCOMPARE(AdaptiveColumns::widthFor(400, 250, 360, 16), 360.0);
    }

    void everyCategoryPageLoads_data()
    {
        QTest::addColumn<Category>("category");
        QTest::addColumn<bool>("still");
        for (Category category : Categories::allCases()) {
            const QByteArray raw = Categories::toRaw(category).toUtf8();
            QTest::newRow(raw.constData()) << category << false;
            QTest::newRow((raw + " still").constData()) << category << true;
        }
    }

    void everyCategoryPageLoads()
    {
        QFETCH(Category, category);
        QFETCH(bool, still);
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.setRenderMode(still));
        FakeRootModel model;
        QVERIFY(harness.load(
            QStringLiteral("app/categories/CategoryLandingView.qml"),
            {{"category", int(category)}, {"model", QVariant::fromValue<QObject *>(&model)}},
            QSize(1200, 800)));
        harness.settle();
        auto *root = qobject_cast<QQuickItem *>(harness.root());
        QVERIFY(root);

        QCOMPARE(itemsOfType(root, "SubFeatureCard").size(), Categories::subs(category).size());
        const QList<QQuickItem *> scroll = itemsNamed(root, QStringLiteral("scrollForm"));
        QCOMPARE(scroll.size(), 1);
        QCOMPARE(scroll.first()->isVisible(), !still);

        const QString name = QStringLiteral("category-") + Categories::toRaw(category) +
                             (still ? QStringLiteral("-still") : QString());
        QVERIFY(!harness.savePng(name).isEmpty());
        QVERIFY(harness.setRenderMode(false));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void headerButtonRunsTheAction()
    {
        TempHome home;
        ScreenHarness harness;
        FakeRootModel model;
        model.path = {QVariant::fromValue(Module::Privacy)};

        // Smart Sweep: the dashboard, then one more scan for every press.
        QVERIFY(harness.load(QStringLiteral("app/categories/CategoryHeader.qml"),
                             {{"category", int(Category::SmartSweep)},
                              {"model", QVariant::fromValue<QObject *>(&model)}},
                             QSize(900, 200)));
        QVERIFY(QMetaObject::invokeMethod(harness.root(), "runAction"));
        QVERIFY(QMetaObject::invokeMethod(harness.root(), "runAction"));
        QCOMPARE(model.smartScans, 2);
        QCOMPARE(model.selected.size(), 2);
        QCOMPARE(model.selected.first(), Nav::dashboard());
        QVERIFY(model.path.isEmpty());
        QVERIFY(model.opened.isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void headerButtonOpensTheFirstTool()
    {
        TempHome home;
        ScreenHarness harness;
        FakeRootModel model;
        QVERIFY(harness.load(QStringLiteral("app/categories/CategoryHeader.qml"),
                             {{"category", int(Category::Reclaim)},
                              {"model", QVariant::fromValue<QObject *>(&model)}},
                             QSize(900, 200)));
        QCOMPARE(harness.root()->property("actionTitle").toString(), QStringLiteral("Scan now"));
        QVERIFY(QMetaObject::invokeMethod(harness.root(), "runAction"));
        // Through open(), so the model can switch to the tool's own category; no scan.
        QCOMPARE(model.opened, QList<Module>{Module::System});
        QCOMPARE(model.smartScans, 0);
        QVERIFY(model.selected.isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void cardPushesItsToolOntoThePath()
    {
        TempHome home;
        ScreenHarness harness;
        FakeRootModel model;
        model.path = {QVariant::fromValue(Module::System)};
        QVERIFY(harness.load(
            QStringLiteral("app/categories/CategoryLandingView.qml"),
            {{"category", int(Category::Boost)}, {"model", QVariant::fromValue<QObject *>(&model)}},
            QSize(1200, 800)));
        harness.settle();
        const QList<QQuickItem *> found = itemsOfType(harness.rootItem(), "SubFeatureCard");
        QVERIFY(!found.isEmpty());
        QVERIFY(QMetaObject::invokeMethod(found.first(), "activated"));
        QCOMPARE(model.path.size(), 2);
        QCOMPARE(model.path.at(1).value<Module>(), Module::TuneUp);
        // A card never goes through open() or changes the sidebar.
        QVERIFY(model.opened.isEmpty());
        QVERIFY(model.selected.isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void stillCardsAreNotLinks()
    {
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.setRenderMode(true));
        FakeRootModel model;
        QVERIFY(harness.load(
            QStringLiteral("app/categories/CategoryLandingView.qml"),
            {{"category", int(Category::Apps)}, {"model", QVariant::fromValue<QObject *>(&model)}},
            QSize(1200, 800)));
        harness.settle();
        const QList<QQuickItem *> found = itemsOfType(harness.rootItem(), "SubFeatureCard");
        QVERIFY(!found.isEmpty());
        for (QQuickItem *card : found)
            QCOMPARE(card->property("interactive").toBool(), false);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                          found.first()->mapToScene(QPointF(20, 20)).toPoint());
        QVERIFY(model.path.isEmpty());
        QVERIFY(harness.setRenderMode(false));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void hoverFeedback()
    {
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/categories/CategoryLandingView.qml"),
                             {{"category", int(Category::Guardian)}}, QSize(1200, 800)));
        harness.settle();
        const QList<QQuickItem *> found = itemsOfType(harness.rootItem(), "SubFeatureCard");
        QVERIFY(!found.isEmpty());
        QQuickItem *card = found.first();
        QCOMPARE(card->property("hovering").toBool(), false);
        QCOMPARE(card->property("hoverMs").toInt(), 160);

        QTest::mouseMove(harness.window(), QPoint(2, 2));
        QTest::mouseMove(harness.window(), card->mapToScene(QPointF(30, 30)).toPoint());
        QTRY_VERIFY(card->property("hovering").toBool());
        QTRY_COMPARE(card->scale(), 1.015);
        const QColor tint = Categories::color(Category::Guardian);
        auto border = findItem(card, QStringLiteral("hoverBorder"));
        QVERIFY(border);
        QTRY_COMPARE(border->property("border")
                         .value<QObject *>()
                         ->property("color")
                         .value<QColor>()
                         .alpha(),
                     qRound(0.5 * 255));
        QCOMPARE(
            border->property("border").value<QObject *>()->property("color").value<QColor>().rgb(),
            tint.rgb());

        QTest::mouseMove(harness.window(), QPoint(2, 2));
        QTRY_VERIFY(!card->property("hovering").toBool());
        QTRY_COMPARE(card->scale(), 1.0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void cardTextsFollowTheTextScale()
    {
        TempHome home;
        AppSettings::instance()->setTextScale(int(Appearance::TextScale::Huge));
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/categories/CategoryLandingView.qml"),
                             {{"category", int(Category::SmartSweep)}}, QSize(1200, 800)));
        harness.settle();
        auto *root = qobject_cast<QQuickItem *>(harness.root());
        QQuickItem *card = itemsOfType(root, "SubFeatureCard").value(0);
        QVERIFY(card);
        const double factor = Appearance::factor(Appearance::TextScale::Huge);
        auto pixelSize = [](QQuickItem *item) {
            return item->property("font").value<QFont>().pixelSize();
        };
        QCOMPARE(pixelSize(findItem(card, "title")), qRound(17 * factor));
        QCOMPARE(pixelSize(findItem(card, "blurb")), qRound(12.5 * factor));
        QCOMPARE(pixelSize(findItem(card, "tileSymbol")), qRound(22 * factor));
        QCOMPARE(findItem(card, "tileSymbol")->parentItem()->width(), 50.0);
        // The header's title grows by the same factor.
        auto header = findItem(root, "header");
        QCOMPARE(pixelSize(findItem(header, "title")), qRound(34 * factor));
        QVERIFY(!harness.savePng(QStringLiteral("category-smartSweep-huge-text")).isEmpty());
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestCategoryLanding)
#include "tst_CategoryLanding.moc"
