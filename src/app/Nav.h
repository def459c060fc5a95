#pragma once

#include "Category.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QtQml/qqmlregistration.h>

// A top-level destination of the main window: a category page, the dashboard or the tool
// grid. The category only counts for a category page.
struct Nav
{
    Q_GADGET
    QML_VALUE_TYPE(nav)

    Q_PROPERTY(Kind kind READ kind)
    Q_PROPERTY(Category category READ category)
    Q_PROPERTY(bool isCategory READ isCategory)

public:
    enum class Kind { Category, Dashboard, Toolkit };
    Q_ENUM(Kind)

    Nav() = default;

    [[nodiscard]] static Nav forCategory(Category category)
    {
        return Nav(Kind::Category, category);
    }
    [[nodiscard]] static Nav dashboard() { return Nav(Kind::Dashboard, Category::SmartSweep); }
    [[nodiscard]] static Nav toolkit() { return Nav(Kind::Toolkit, Category::SmartSweep); }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] Category category() const { return m_category; }
    [[nodiscard]] bool isCategory() const { return m_kind == Kind::Category; }

    Q_INVOKABLE [[nodiscard]] bool equals(const Nav &other) const { return *this == other; }

    friend bool operator==(const Nav &a, const Nav &b)
    {
        return a.m_kind == b.m_kind && (a.m_kind != Kind::Category || a.m_category == b.m_category);
    }

private:
    Nav(Kind kind, Category category) : m_kind(kind), m_category(category) {}

    Kind m_kind = Kind::Category;
    Category m_category = Category::SmartSweep;
};

inline size_t qHash(const Nav &nav, size_t seed = 0) noexcept
{
    return nav.isCategory() ? qHashMulti(seed, int(nav.kind()), int(nav.category()))
                            : qHashMulti(seed, int(nav.kind()));
}
