#include "Navigation.h"

QVariantList Navigation::modules() const
{
    QVariantList list;
    for (const Module module : Modules::allCases())
        list.append(QVariant::fromValue(module));
    return list;
}

QVariantList Navigation::categories() const
{
    QVariantList list;
    for (const Category category : Categories::allCases())
        list.append(QVariant::fromValue(category));
    return list;
}

QString Navigation::moduleRaw(Module module) const
{
    return Modules::toRaw(module);
}

QVariant Navigation::moduleFromRaw(const QString &raw) const
{
    const std::optional<Module> module = Modules::fromRaw(raw);
    return module ? QVariant::fromValue(*module) : QVariant();
}

QString Navigation::moduleTitle(Module module) const
{
    return Modules::title(module);
}

QString Navigation::moduleSymbol(Module module) const
{
    return Modules::symbol(module);
}

QColor Navigation::moduleColor(Module module) const
{
    return Modules::color(module);
}

Category Navigation::moduleCategory(Module module) const
{
    return Modules::category(module);
}

QString Navigation::categoryRaw(Category category) const
{
    return Categories::toRaw(category);
}

QVariant Navigation::categoryFromRaw(const QString &raw) const
{
    const std::optional<Category> category = Categories::fromRaw(raw);
    return category ? QVariant::fromValue(*category) : QVariant();
}

QString Navigation::categoryTitle(Category category) const
{
    return Categories::title(category);
}

QString Navigation::categorySymbol(Category category) const
{
    return Categories::symbol(category);
}

QString Navigation::categorySubtitle(Category category) const
{
    return Categories::subtitle(category);
}

QColor Navigation::categoryColor(Category category) const
{
    return Categories::color(category);
}

QVariantList Navigation::categorySubs(Category category) const
{
    QVariantList list;
    for (const Sub &card : Categories::subs(category))
        list.append(QVariant::fromValue(card));
    return list;
}

Nav Navigation::categoryNav(Category category) const
{
    return Nav::forCategory(category);
}
