#include "CategoryAction.h"

QString CategoryAction::titleFor(Category category)
{
    switch (category) {
    case Category::SmartSweep:
        return QStringLiteral("Run Smart Sweep");
    case Category::Reclaim:
    case Category::Guardian:
    case Category::Boost:
        return QStringLiteral("Scan now");
    case Category::Apps:
    case Category::Tidy:
    case Category::SpaceMap:
    case Category::Recover:
    case Category::Vault:
        break;
    }
    return QStringLiteral("Open first tool");
}

QString CategoryAction::symbolFor(Category category)
{
    return runsSmartSweep(category) ? QStringLiteral("sparkles") : QStringLiteral("arrow.right");
}

bool CategoryAction::runsSmartSweep(Category category)
{
    return category == Category::SmartSweep;
}

std::optional<Module> CategoryAction::toolFor(Category category)
{
    if (runsSmartSweep(category))
        return std::nullopt;
    const QList<Sub> &subs = Categories::subs(category);
    if (subs.isEmpty())
        return std::nullopt;
    return subs.first().module;
}

QVariant CategoryAction::tool(Category category) const
{
    const std::optional<Module> module = toolFor(category);
    return module ? QVariant::fromValue(*module) : QVariant();
}
