#pragma once

#include "Module.h"
#include "Sub.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The nine sidebar categories, in sidebar order, each with its fixed list of tool cards.
namespace Categories {
Q_NAMESPACE
QML_NAMED_ELEMENT(Category)

enum class Category : int {
    SmartSweep,
    Reclaim,
    Guardian,
    Boost,
    Apps,
    Tidy,
    SpaceMap,
    Recover,
    Vault,
};
Q_ENUM_NS(Category)

[[nodiscard]] QList<Category> allCases();
[[nodiscard]] QString toRaw(Category category);
// Exact, case-sensitive match of a raw value; nothing for any other text.
[[nodiscard]] std::optional<Category> fromRaw(const QString &raw);
[[nodiscard]] QString title(Category category);
[[nodiscard]] QString symbol(Category category);
[[nodiscard]] QString subtitle(Category category);
[[nodiscard]] QColor color(Category category);
// The category page's tool cards, in display order.
[[nodiscard]] const QList<Sub> &subs(Category category);

// Beside the type, so that every hash container finds it by argument-dependent lookup; one
// declared outside the namespace is not seen from inside Qt's templates.
inline size_t qHash(Category category, size_t seed = 0) noexcept
{
    return ::qHash(int(category), seed);
}

} // namespace Categories

using Category = Categories::Category;
