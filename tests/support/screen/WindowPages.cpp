#include "WindowPages.h"

#include "AppModel.h"
#include "Category.h"
#include "ModuleRoutes.h"
#include "ScreenHarness.h"
#include "ScreenQuery.h"
#include "TestBatch.h"
#include "TryLimit.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace WindowPages {

namespace {

// A row whose tag names a page ("dashboard", "980x640 storage") is that page's: a long program
// of them runs in parts with each page's rows together (TestBatch.h). Any other row is a group
// of its own.
QString pageOfRow(const QString &row)
{
    const QString tag = row.section(u':', 1);
    QString page;
    for (const Page &known : all())
        if ((tag == known.name || tag.endsWith(u' ' + known.name)) &&
            known.name.size() > page.size())
            page = known.name;
    return page.isEmpty() ? row : QStringLiteral("page ") + page;
}

const bool g_rowsByPage = [] {
    TestBatch::setRowGroup(&pageOfRow);
    return true;
}();

} // namespace

QList<Page> all()
{
    QList<Page> pages{{QStringLiteral("dashboard"), Nav::dashboard(), std::nullopt},
                      {QStringLiteral("toolkit"), Nav::toolkit(), std::nullopt}};
    for (const Category category : Categories::allCases())
        pages.append({Categories::toRaw(category), Nav::forCategory(category), std::nullopt});
    for (const Module module : Modules::allCases())
        if (!ModuleRoutes::moduleUrl(module).isEmpty())
            pages.append({Modules::toRaw(module), Nav::toolkit(), module});
    return pages;
}

Found<QQuickItem> topPage(QQuickItem *root)
{
    auto stack = ScreenQuery::findItem(root, QStringLiteral("stack"));
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

bool show(AppModel &model, QQuickItem *root, const Page &page)
{
    model.select(page.nav);
    if (page.module)
        model.open(*page.module);
    const int wanted = page.module ? int(*page.module) : -1;
    if (!QTest::qWaitFor(
            [&] {
                auto top = topPage(root);
                // A root page is the one asked for only once it stands for that destination:
                // the page of the last category is a root page too until the new one comes.
                return top && top->property("module").toInt() == wanted &&
                       (page.module || top->property("destination").value<Nav>() == page.nav);
            },
            kTryLimitMs))
        return false;
    // With its screen made: its files are compiled while the window answers, as long as
    // that takes.
    ScreenHarness::waitForScreens(topPage(root));
    return true;
}

QList<QObject *> sheetsOf(QQuickItem *page)
{
    QList<QObject *> sheets;
    ScreenQuery::walkObjects(page, [&](QObject *o) {
        if (o->inherits("QQuickPopup") && !o->inherits("QQuickToolTip") &&
            !o->inherits("QQuickMenu") && !sheets.contains(o))
            sheets.append(o);
        return true;
    });
    return sheets;
}

bool walkOnboarding(QQuickWindow *window,
                    const std::function<void(QQuickItem *inside, int step)> &visit)
{
    QObject *sheet = window->findChild<QObject *>(QStringLiteral("onboardingSheet"));
    if (!sheet || !QTest::qWaitFor([sheet] { return sheet->property("opened").toBool(); }, kTryLimitMs))
        return false;
    QQuickItem *inside = sheet->property("contentItem").value<QQuickItem *>();
    if (!inside)
        return false;
    constexpr int kLastStep = 4;
    for (int step = 0; step <= kLastStep; ++step) {
        if (step > 0)
            QTest::keyClick(window, Qt::Key_Return);
        QObject *bar = inside->findChild<QObject *>(QStringLiteral("navBar"));
        QObject *pages = inside->findChild<QObject *>(QStringLiteral("pages"));
        if (!bar || !pages ||
            !QTest::qWaitFor(
                [&] {
                    return bar->property("step").toInt() == step &&
                           !pages->property("busy").toBool();
                },
                kTryLimitMs))
            return false;
        visit(inside, step);
    }
    return true;
}

} // namespace WindowPages
