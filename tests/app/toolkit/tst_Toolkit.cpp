#include "AppSettings.h"
#include "Appearance.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TempHome.h"
#include "ToolkitFilter.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#ifdef Q_OS_MACOS
constexpr bool kOnMac = true;
#else
constexpr bool kOnMac = false;
#endif

// Stands in for the root model: only the navigation path is read and written here.
class FakeRootModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList path MEMBER path NOTIFY pathChanged)

public:
    QVariantList path;

signals:
    void pathChanged();
};

using ScreenQuery::findItem;
using ScreenQuery::itemsOfType;
using ScreenQuery::typeText;

namespace {

QStringList cardTitles(QQuickItem *root)
{
    QStringList list;
    for (QQuickItem *card : itemsOfType(root, "ToolCard"))
        list.append(Modules::title(Module(card->property("module").toInt())));
    return list;
}

QStringList titles(const QList<Module> &modules)
{
    QStringList list;
    for (Module module : modules)
        list.append(Modules::title(module));
    return list;
}

} // namespace

class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
    void emptyQueryListsEveryToolButTheScheduleInScalarOrder()
    {
        QStringList expected = {"Apple Watch",
                                "Apps & Packages",
                                "Background services",
                                "Backup",
                                "Browsers",
                                "Deep clean",
                                "Drives",
                                "Duplicates",
                                "Inspector",
                                "Install receipts",
                                "Installed apps",
                                "Large files",
                                "Leftovers",
                                "Location map",
                                "Logs",
                                "Malware scan",
                                "Messages",
                                "Model archive",
                                "Models & caches",
                                "Phone Recovery",
                                "Pictures",
                                "Privacy",
                                "Project caches",
                                "Recovery on this computer",
                                "Running Apps",
                                "Security Level",
                                "Siri & AI",
                                "Storage Map",
                                "Tool caches",
                                "Trace search",
                                "Trash watch",
                                "Tune-up",
                                "Universal binaries",
                                "Updates",
                                "What your computer knows about you",
                                "What your Mac knows about you",
                                "Wipe for good",
                                "macOS recovery"};
        // The recovery of this computer's files, and what it knows, are named for the system.
        if (kOnMac)
            expected.removeAll(QStringLiteral("Recovery on this computer"));
        else
            expected.removeAll(QStringLiteral("macOS recovery"));
        expected.removeAll(kOnMac ? QStringLiteral("What your computer knows about you")
                                  : QStringLiteral("What your Mac knows about you"));
        const QList<Module> tools = ToolkitFilter::tools(QString());
        QCOMPARE(titles(tools), expected);
        QVERIFY(!tools.contains(Module::Schedule));
    }

    void filterByTitle_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");

        const QStringList caches = {"Models & caches", "Project caches", "Tool caches"};
        QTest::newRow("word") << "cache" << caches;
        QTest::newRow("word in capitals") << "CACHE" << caches;
        const QStringList ry = kOnMac ? QStringList{"Phone Recovery", "macOS recovery"}
                                      : QStringList{"Phone Recovery", "Recovery on this computer"};
        QTest::newRow("two letters, small") << "ry" << ry;
        QTest::newRow("two letters, capitals") << "RY" << ry;
        QTest::newRow("two letters, mixed") << "rY" << ry;
        QTest::newRow("trailing blank is kept") << "Logs " << QStringList();
        QTest::newRow("leading blank is kept") << " Logs" << QStringList();
        QTest::newRow("blank inside") << "p c" << QStringList{"Deep clean"};
        QTest::newRow("no match") << "zzz" << QStringList();
        QTest::newRow("the schedule never shows") << "Daily" << QStringList();
        QTest::newRow("ampersand")
            << "&" << QStringList{"Apps & Packages", "Models & caches", "Siri & AI"};
    }

    void filterByTitle()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QCOMPARE(titles(ToolkitFilter::tools(query)), expected);
    }

    void loneBlankKeepsTheTitlesWithABlank()
    {
        const QStringList kept = titles(ToolkitFilter::tools(QStringLiteral(" ")));
        QCOMPARE(kept.size(), 24);
        for (const QString &title : kept)
            QVERIFY2(title.contains(QLatin1Char(' ')), qPrintable(title));
        // Still in the full list's order.
        QStringList all = titles(ToolkitFilter::tools(QString()));
        all.removeIf([](const QString &t) { return !t.contains(QLatin1Char(' ')); });
        QCOMPARE(kept, all);
    }

    void titleOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");

        QTest::newRow("capital before small") << "Zebra"
                                              << "apple";
        QTest::newRow("blank before letter") << "Tool caches"
                                             << "Toolbox";
        QTest::newRow("ampersand before letter") << "Models & caches"
                                                 << "Modelsa";
        QTest::newRow("prefix first") << "Log"
                                      << "Logs";
        // UTF-16 order would put U+1F600 (surrogates) before U+FF21.
        QTest::newRow("scalars, not UTF-16 units")
            << QString(QChar(0xFF21)) << QString::fromUcs4(U"\U0001F600");
        // A precomposed and a decomposed é compare equal after normalisation.
        QTest::newRow("normalised")
            << QString::fromUtf8("e\xCC\x81") << QString::fromUtf8("\xC3\xA9z");
    }

    void titleOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(ToolkitFilter::titleLess(a, b));
        QVERIFY(!ToolkitFilter::titleLess(b, a));
    }

    void pageLoads_data()
    {
        QTest::addColumn<bool>("still");
        QTest::newRow("live") << false;
        QTest::newRow("still") << true;
    }

    void pageLoads()
    {
        QFETCH(bool, still);
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.setRenderMode(still));
        FakeRootModel model;
        QVERIFY(harness.load(QStringLiteral("app/toolkit/ToolkitView.qml"),
                             {{"model", QVariant::fromValue<QObject *>(&model)}},
                             QSize(1200, 800)));
        harness.settle();
        auto *root = qobject_cast<QQuickItem *>(harness.root());
        QCOMPARE(cardTitles(root), titles(ToolkitFilter::tools(QString())));
        QCOMPARE(findItem(root, QStringLiteral("scrollForm"))->isVisible(), !still);
        for (QQuickItem *card : itemsOfType(root, "ToolCard"))
            QCOMPARE(card->property("interactive").toBool(), !still);
        QVERIFY(
            !harness.savePng(still ? QStringLiteral("toolkit-still") : QStringLiteral("toolkit"))
                 .isEmpty());
        QVERIFY(harness.setRenderMode(false));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void typingFiltersTheGrid()
    {
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/toolkit/ToolkitView.qml"), {}, QSize(1200, 800)));
        harness.settle();
        auto *root = qobject_cast<QQuickItem *>(harness.root());
        auto field = findItem(root, QStringLiteral("searchField"));
        QVERIFY(field);
        field->forceActiveFocus();
        typeText(harness.window(), "CACHE");
        QCOMPARE(harness.root()->property("query").toString(), QStringLiteral("CACHE"));
        harness.settle();
        QCOMPARE(cardTitles(root),
                 (QStringList{"Models & caches", "Project caches", "Tool caches"}));
        QVERIFY(!harness.savePng(QStringLiteral("toolkit-search")).isEmpty());

        // No match: an empty grid and nothing else.
        typeText(harness.window(), "zz");
        harness.settle();
        QVERIFY(itemsOfType(root, "ToolCard").isEmpty());
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void cardPushesItsToolAndKeepsTheGrid()
    {
        TempHome home;
        ScreenHarness harness;
        FakeRootModel model;
        QVERIFY(harness.load(QStringLiteral("app/toolkit/ToolkitView.qml"),
                             {{"model", QVariant::fromValue<QObject *>(&model)}},
                             QSize(1200, 800)));
        harness.settle();
        QQuickItem *first = itemsOfType(harness.rootItem(), "ToolCard").value(0);
        QVERIFY(first);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                          first->mapToScene(QPointF(40, 30)).toPoint());
        QCOMPARE(model.path.size(), 1);
        QCOMPARE(model.path.first().value<Module>(), Module::RecoveryWatch); // "Apple Watch"
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    void hoverFeedbackAndSizes()
    {
        TempHome home;
        AppSettings::instance()->setTextScale(int(Appearance::TextScale::Huge));
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/toolkit/ToolkitView.qml"), {}, QSize(1200, 800)));
        harness.settle();
        QQuickItem *card = itemsOfType(harness.rootItem(), "ToolCard").value(0);
        QVERIFY(card);
        QCOMPARE(card->property("hoverMs").toInt(), 150);
        // The largest text scale grows the cards' texts (16 x 1.75) and leaves their icons.
        auto pixelSize = [](QQuickItem *item) {
            return item->property("font").value<QFont>().pixelSize();
        };
        QCOMPARE(pixelSize(findItem(card, QStringLiteral("title"))), 28);
        QCOMPARE(pixelSize(findItem(card, QStringLiteral("tileSymbol"))), 22);

        QTest::mouseMove(harness.window(), QPoint(2, 2));
        QTest::mouseMove(harness.window(), card->mapToScene(QPointF(40, 30)).toPoint());
        QTRY_VERIFY(card->property("hovering").toBool());
        QTRY_COMPARE(card->scale(), 1.02);
        auto border = findItem(card, QStringLiteral("hoverBorder"));
        const QColor edge =
            border->property("border").value<QObject *>()->property("color").value<QColor>();
        QTRY_COMPARE(border->property("border")
                         .value<QObject *>()
                         ->property("color")
                         .value<QColor>()
                         .alpha(),
                     qRound(0.5 * 255));
        QCOMPARE(edge.rgb(), Modules::color(Module(card->property("module").toInt())).rgb());
        QTest::mouseMove(harness.window(), QPoint(2, 2));
        QTRY_COMPARE(card->scale(), 1.0);
        AppSettings::instance()->setTextScale(0);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestToolkit)
#include "tst_Toolkit.moc"
