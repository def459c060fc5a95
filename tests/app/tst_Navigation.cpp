#include "Category.h"
#include "Module.h"
#include "Nav.h"
#include "Navigation.h"
#include "ScreenHarness.h"
#include "Sub.h"
#include "SystemWords.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<Module>)

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void rawValueParsing_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<Module>>("expected");
        QTest::newRow("exact") << QStringLiteral("devCaches") << std::optional(Module::DevCaches);
        QTest::newRow("capital first letter")
            << QStringLiteral("DevCaches") << std::optional<Module>();
        QTest::newRow("empty") << QString() << std::optional<Module>();
        QTest::newRow("prefix of recoveryMac")
            << QStringLiteral("recovery") << std::optional<Module>();
        QTest::newRow("trailing blank") << QStringLiteral("geo ") << std::optional<Module>();
        QTest::newRow("siriAI") << QStringLiteral("siriAI") << std::optional(Module::SiriAI);
    }

    void rawValueParsing()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<Module>, expected);
        QCOMPARE(Modules::fromRaw(raw), expected);
    }

    void everyRawValueRoundTrips()
    {
        const QList<Module> all = Modules::allCases();
        QCOMPARE(all.size(), 37);
        QCOMPARE(all.first(), Module::Uninstaller);
        QCOMPARE(all.last(), Module::Schedule);
        QSet<QString> seen;
        for (const Module module : all) {
            const QString raw = Modules::toRaw(module);
            QVERIFY2(raw.at(0).isLower(), qPrintable(raw));
            QCOMPARE(Modules::fromRaw(raw), std::optional(module));
            seen.insert(raw);
        }
        QCOMPARE(seen.size(), 37);
        for (const Category category : Categories::allCases())
            QCOMPARE(Categories::fromRaw(Categories::toRaw(category)), std::optional(category));
        QCOMPARE(Categories::fromRaw(QStringLiteral("SmartSweep")), std::nullopt);
    }

    // The whole category column: the rule must give each tool the first category that lists
    // it, and Pulse for the two tools no category lists.
    void categoryRule_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("category");
        const char *table[][2] = {
            {"uninstaller", "apps"},      {"orphans", "apps"},          {"lipo", "apps"},
            {"receipts", "apps"},         {"services", "boost"},        {"homebrew", "apps"},
            {"devCaches", "reclaim"},     {"devTools", "reclaim"},      {"backup", "vault"},
            {"models", "vault"},          {"system", "smartSweep"},     {"largeFiles", "tidy"},
            {"tuneUp", "smartSweep"},     {"running", "smartSweep"},    {"ai", "reclaim"},
            {"traces", "vault"},          {"sentinel", "vault"},        {"secureWipe", "vault"},
            {"inspector", "spaceMap"},    {"devices", "recover"},       {"pictures", "tidy"},
            {"recoveryMac", "recover"},   {"recoveryWatch", "recover"}, {"privacy", "guardian"},
            {"knows", "guardian"},        {"malware", "guardian"},      {"messages", "recover"},
            {"siriAI", "guardian"},       {"updates", "boost"},         {"geo", "tidy"},
            {"drives", "spaceMap"},       {"storage", "spaceMap"},      {"duplicates", "tidy"},
            {"protection", "smartSweep"}, {"logs", "spaceMap"},         {"browsers", "smartSweep"},
            {"schedule", "smartSweep"},
        };
        for (const auto &row : table)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }

    void categoryRule()
    {
        QFETCH(QString, module);
        QFETCH(QString, category);
        QCOMPARE(Categories::toRaw(Modules::category(*Modules::fromRaw(module))), category);
    }

    void cardLists()
    {
        QHash<Module, int> placements;
        int total = 0;
        QList<int> sizes;
        for (const Category category : Categories::allCases()) {
            sizes.append(int(Categories::subs(category).size()));
            for (const Sub &card : Categories::subs(category)) {
                ++placements[card.module];
                ++total;
            }
        }
        QCOMPARE(total, 39);
        QCOMPARE(sizes, (QList<int>{4, 4, 5, 3, 6, 4, 4, 4, 5}));
        QList<Module> twice;
        for (auto it = placements.cbegin(); it != placements.cend(); ++it) {
            if (it.value() == 2)
                twice.append(it.key());
        }
        std::sort(twice.begin(), twice.end());
        QCOMPARE(twice, (QList<Module>{Module::System, Module::TuneUp, Module::Updates,
                                       Module::Protection}));
        QVERIFY(!placements.contains(Module::Browsers));
        QVERIFY(!placements.contains(Module::Schedule));
        QCOMPARE(placements.size(), 35);
    }

    // A card goes by its tool's one name, on every category page that holds it.
    void cardsCarryTheirToolsName()
    {
        QCOMPARE(Modules::title(Module::System), QStringLiteral("Deep clean"));
        QCOMPARE(Categories::subs(Category::SmartSweep).first().title, QStringLiteral("Deep clean"));
        QCOMPARE(Categories::subs(Category::Reclaim).first().title, QStringLiteral("Deep clean"));
        for (const Category category : Categories::allCases())
            for (const Sub &card : Categories::subs(category))
                QCOMPARE(card.title, Modules::title(card.module));
        const Sub last = Categories::subs(Category::Vault).last();
        QCOMPARE(last.module, Module::Models);
        QCOMPARE(last.blurb, QStringLiteral("Move big model folders off to Storage."));
    }

    void subIdentityAndEquality()
    {
        const Sub quick = Categories::subs(Category::SmartSweep).first();
        const Sub junk = Categories::subs(Category::Reclaim).first();
        QVERIFY(quick != junk);
        QCOMPARE(quick.id(), junk.id());
        QCOMPARE(quick.id(), QStringLiteral("system"));
        Sub copy = quick;
        QCOMPARE(copy, quick);
        QCOMPARE(qHash(copy), qHash(quick));
        copy.blurb += QLatin1Char('.');
        QVERIFY(copy != quick);
    }

    void navEquality()
    {
        const Nav apps = Nav::forCategory(Category::Apps);
        QCOMPARE(apps, Nav::forCategory(Category::Apps));
        QCOMPARE(qHash(apps), qHash(Nav::forCategory(Category::Apps)));
        QVERIFY(apps != Nav::forCategory(Category::Tidy));
        QVERIFY(apps != Nav::toolkit());
        QVERIFY(Nav::dashboard() != Nav::toolkit());
        QCOMPARE(Nav::dashboard(), Nav::dashboard());
        QVERIFY(!Nav::toolkit().isCategory());
    }

    void tableValues()
    {
        QCOMPARE(Modules::title(Module::RecoveryWatch), QStringLiteral("Apple Watch"));
        QCOMPARE(Modules::symbol(Module::Drives),
                 QStringLiteral("externaldrive.connected.to.line.below"));
        QCOMPARE(Modules::color(Module::Uninstaller), QColor::fromRgbF(0.62f, 0.4f, 1.f));
        QCOMPARE(Categories::title(Category::Guardian), QStringLiteral("Privacy & Security"));
        QCOMPARE(Categories::subtitle(Category::Recover),
                 onThisSystem("Bring back files from your Mac, iPhone or Watch.",
                              "Bring back files from your computer, iPhone or Watch."));
        QCOMPARE(Categories::color(Category::Vault), QColor::fromRgbF(1.f, 0.46f, 0.3f));
    }

    void usableFromQml()
    {
        ScreenHarness harness;
        QQmlComponent component(harness.engine());
        ScreenHarness::compile(
            component,
            "import QtQml\nimport Korvane\nQtObject {\n"
            "  property string title: Navigation.moduleTitle(Module.Geo)\n"
            "  property string card: Navigation.categorySubs(Category.Apps)[1].title\n"
            "  property bool parsed: Navigation.moduleFromRaw('geo') === Module.Geo\n"
            "  property bool unparsed: Navigation.moduleFromRaw('Geo') === undefined\n"
            "  property bool ruled: Navigation.moduleCategory(Module.Updates) === Category.Boost\n"
            "  property bool navs: Navigation.categoryNav(Category.Apps).category === "
            "Category.Apps\n"
            "  property int count: Navigation.modules.length\n"
            "}",
            QUrl(QStringLiteral("qrc:/navigation-probe.qml")));
        std::unique_ptr<QObject> probe(component.create());
        QVERIFY2(probe, qPrintable(component.errorString()));
        QCOMPARE(probe->property("title").toString(), QStringLiteral("Location map"));
        QCOMPARE(probe->property("card").toString(), QStringLiteral("Updates"));
        QVERIFY(probe->property("parsed").toBool());
        QVERIFY(probe->property("unparsed").toBool());
        QVERIFY(probe->property("ruled").toBool());
        QVERIFY(probe->property("navs").toBool());
        QCOMPARE(probe->property("count").toInt(), 37);
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }
};

QTEST_MAIN(TestNavigation)
#include "tst_Navigation.moc"
