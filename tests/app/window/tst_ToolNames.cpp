#include "AppModel.h"
#include "Category.h"
#include "CategoryAction.h"
#include "Module.h"
#include "Outcome.h"
#include "PageWork.h"
#include "RowShared.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "Sub.h"
#include "TempHome.h"
#include "WindowPages.h"

#include <QQuickItem>
#include <QtTest>

// A tool goes by one name wherever the window shows it: its card on a category page, its tile
// on the Workbench, the frame its page shows while it loads and the page's own header. A
// category likewise: its sidebar row, its loading frame and its page's header.
namespace {

struct NamesWindow
{
    TempHome home;
    AppModel model;
    ScreenHarness harness;
    bool loaded = harness.load(QStringLiteral("app/window/ContentView.qml"),
                               {{QStringLiteral("model"), QVariant::fromValue(&model)}},
                               QSize(1200, 800));
};

// The text of the child named "title" of item; a null string when it has none.
QString titleOf(QQuickItem *item)
{
    auto title = ScreenQuery::findItem(item, QStringLiteral("title"));
    return title ? title->property("text").toString() : QString();
}

// The header title a page shows: the first shown one outside its loading frame.
QString headerOf(QQuickItem *page)
{
    auto frame = ScreenQuery::findItem(page, QStringLiteral("loadingFrame"));
    for (QQuickItem *title : ScreenQuery::itemsNamed(page, QStringLiteral("headerTitle")))
        if (PageWork::shown(title) && !(frame && frame->isAncestorOf(title)))
            return title->property("text").toString();
    return {};
}

QString loadingTitleOf(QQuickItem *page)
{
    auto frame = ScreenQuery::findItem(page, QStringLiteral("loadingFrame"));
    return frame ? frame->property("title").toString() : QString();
}

bool isType(QQuickItem *item, const char *type)
{
    return QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String(type));
}

} // namespace

class TestToolNames : public QObject
{
    Q_OBJECT

    RowShared<NamesWindow> m_window;

    NamesWindow &window()
    {
        return m_window.get(0, [] { return std::make_unique<NamesWindow>(); });
    }

    // Each name the window shows for where, with where it was shown; a missing one is an
    // empty name, which never matches.
    static QStringList mismatches(const QString &name, const QList<std::pair<QString, QString>> &seen)
    {
        QStringList faults;
        for (const auto &[where, shown] : seen)
            if (shown != name)
                faults << QStringLiteral("%1 shows \"%2\", not \"%3\"").arg(where, shown, name);
        return faults;
    }

private slots:
    void init() { m_window.drop(); }

    // One row per tool with a page: every page shows its name in every state (the app list
    // and the inspector once they have read what they list, Homebrew's page without Homebrew).
    void everyToolHasOneName_data()
    {
        QTest::addColumn<Module>("module");
        for (const WindowPages::Page &page : WindowPages::all())
            if (page.module)
                QTest::newRow(qPrintable(page.name)) << *page.module;
    }
    void everyToolHasOneName()
    {
        QFETCH(Module, module);
        NamesWindow &w = window();
        QVERIFY(w.loaded);
        QQuickItem *root = w.harness.rootItem();
        const QString name = Modules::title(module);
        QVERIFY(!name.isEmpty());
        QList<std::pair<QString, QString>> seen;

        // Its cards, on every category page that holds one.
        int cards = 0;
        for (const Category category : Categories::allCases()) {
            const QList<Sub> &subs = Categories::subs(category);
            if (std::none_of(subs.cbegin(), subs.cend(),
                             [&](const Sub &s) { return s.module == module; }))
                continue;
            const WindowPages::Page page{Categories::toRaw(category), Nav::forCategory(category),
                                         std::nullopt};
            QVERIFY2(WindowPages::show(w.model, root, page), qPrintable(page.name));
            for (QQuickItem *card : ScreenQuery::findItems(WindowPages::topPage(root), [&](QQuickItem *i) {
                     return isType(i, "SubFeatureCard") &&
                            i->property("sub").value<Sub>().module == module;
                 })) {
                ++cards;
                seen.append({page.name + QStringLiteral(" card"), titleOf(card)});
            }
        }
        // Every tool but the schedule (the settings sheet's page) and the browsers' (reached
        // from the updates) has a card somewhere.
        if (module != Module::Browsers)
            QVERIFY2(cards > 0, "no card");

        // Its tile on the Workbench.
        QVERIFY(WindowPages::show(w.model, root, {QStringLiteral("toolkit"), Nav::toolkit(), std::nullopt}));
        const QList<QQuickItem *> tiles =
            ScreenQuery::findItems(WindowPages::topPage(root), [&](QQuickItem *i) {
                return isType(i, "ToolCard") && i->property("module").toInt() == int(module);
            });
        QCOMPARE(tiles.size(), 1);
        seen.append({QStringLiteral("tile"), titleOf(tiles.first())});

        // Its page: the frame shown while it loads, and the page's own header.
        QVERIFY(WindowPages::show(w.model, root, {Modules::toRaw(module), Nav::toolkit(), module}));
        auto page = WindowPages::topPage(root);
        seen.append({QStringLiteral("loading frame"), loadingTitleOf(page.get())});
        QString header;
        QTRY_VERIFY_WITH_TIMEOUT(!(header = headerOf(WindowPages::topPage(root).get())).isEmpty(),
                                 kTryLimitMs);
        seen.append({QStringLiteral("page header"), header});
        // And once the page has read what it shows.
        QVERIFY(Outcome::waitFor([&] { return PageWork::atRest(w.model, root); }));
        seen.append({QStringLiteral("page header at rest"),
                     headerOf(WindowPages::topPage(root).get())});

        const QStringList faults = mismatches(name, seen);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(w.harness);
    }

    // The onboarding sends the user to the Smart Sweep by the words of the button that runs
    // it, the Pulse page's.
    void onboardingUsesTheButtonsWords()
    {
        TempHome home;
        ScreenHarness harness;
        QVERIFY(harness.load(QStringLiteral("app/window/Main.qml"), {}, QSize(1200, 800)));
        const QString button = CategoryAction::titleFor(Category::SmartSweep);
        QString hint;
        QVERIFY(WindowPages::walkOnboarding(harness.window(), [&](QQuickItem *inside, int) {
            if (auto found = ScreenQuery::findVisibleItem(inside, QStringLiteral("closingHint")))
                hint = found->property("text").toString();
        }));
        QVERIFY2(hint.contains(u'“' + button + u'”'), qPrintable(hint));
        KORVANE_VERIFY_NO_QML_WARNINGS(harness);
    }

    // One row per category: its sidebar row, loading frame and page header.
    void everyCategoryHasOneName_data()
    {
        QTest::addColumn<Category>("category");
        for (const Category category : Categories::allCases())
            QTest::newRow(qPrintable(Categories::toRaw(category))) << category;
    }
    void everyCategoryHasOneName()
    {
        QFETCH(Category, category);
        NamesWindow &w = window();
        QVERIFY(w.loaded);
        QQuickItem *root = w.harness.rootItem();
        const QString name = Categories::title(category);
        QList<std::pair<QString, QString>> seen;

        const QList<QQuickItem *> rows = ScreenQuery::findItems(root, [&](QQuickItem *i) {
            return isType(i, "SidebarRow") && titleOf(i) == name;
        });
        QCOMPARE(rows.size(), 1);

        QVERIFY(WindowPages::show(w.model, root,
                                  {Categories::toRaw(category), Nav::forCategory(category), std::nullopt}));
        auto page = WindowPages::topPage(root);
        seen.append({QStringLiteral("loading frame"), loadingTitleOf(page.get())});
        auto header = ScreenQuery::findItem(page.get(), QStringLiteral("header"));
        QVERIFY(header);
        seen.append({QStringLiteral("page header"), titleOf(header.get())});

        const QStringList faults = mismatches(name, seen);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        KORVANE_VERIFY_NO_QML_WARNINGS(w.harness);
    }
};

QTEST_MAIN(TestToolNames)
#include "tst_ToolNames.moc"
