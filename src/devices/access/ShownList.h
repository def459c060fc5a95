#pragma once

#include <QList>
#include <QVariant>
#include <QVariantList>

#include <optional>

// A list of items that QML reads as a QVariantList property, made into that list once per
// change of the items: QML reads a list property again for every element it takes from it, so
// a list made afresh on each read costs the square of its length.
template<typename T> class ShownList
{
public:
    [[nodiscard]] const QList<T> &items() const { return m_items; }

    [[nodiscard]] QVariantList value() const
    {
        if (!m_value) {
            QVariantList made;
            made.reserve(m_items.size());
            for (const T &item : m_items)
                made.append(QVariant::fromValue(item));
            m_value = std::move(made);
        }
        return *m_value;
    }

    // False when the items are the ones held already.
    bool set(const QList<T> &items)
    {
        if (m_items == items)
            return false;
        m_items = items;
        m_value.reset();
        return true;
    }

private:
    QList<T> m_items;
    mutable std::optional<QVariantList> m_value;
};
