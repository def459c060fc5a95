#include "WindowPages.h"

#include "AppModel.h"
#include "Category.h"
#include "ModuleRoutes.h"
#include "ScreenQuery.h"

#include <QQuickItem>
#include <QTest>

namespace WindowPages {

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

QQuickItem *topPage(QQuickItem *root)
{
    QQuickItem *stack = ScreenQuery::findItem(root, QStringLiteral("stack"));
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

bool show(AppModel &model, QQuickItem *root, const Page &page)
{
    model.select(page.nav);
    if (page.module)
        model.open(*page.module);
    const int wanted = page.module ? int(*page.module) : -1;
    return QTest::qWaitFor([&] {
        QQuickItem *top = topPage(root);
        return top && top->property("module").toInt() == wanted;
    });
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

} // namespace WindowPages
