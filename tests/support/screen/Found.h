#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <source_location>

// The row ends here: what a test used was not there. Thrown after the row is failed (by its
// name), caught where the test program runs its rows (TestBatch.h).
class MissingItem : public std::exception
{
public:
    [[nodiscard]] const char *what() const noexcept override
    {
        return "a test used an item that was not there";
    }
};

namespace FoundDetail {
// Fails the running row: nothing answered `query`, asked for at `where`; then throws
// MissingItem.
[[noreturn]] void failMissing(const QString &query, const std::source_location &where);
} // namespace FoundDetail

// What a query of a screen answered: an object, or none (not there yet, or gone). Tested like
// a pointer (QTRY_VERIFY(findItem(root, "x"))) and passed wherever a pointer is taken, but
// used through -> or * only once it is there: otherwise the row fails naming what was looked
// for and where, instead of a crash that names nothing and ends every later row. An object
// deleted meanwhile (a page rebuilt) reads as none.
//
// Keep it as it is (`auto item = findItem(...)`): a raw pointer taken from it is unchecked
// again, and a check over the test sources names any.
template<typename T> class Found
{
public:
    Found() = default;
    Found(T *object, QString query,
          std::source_location where = std::source_location::current())
        : m_object(object), m_query(std::move(query)), m_where(where)
    {
    }
    // The answer of a test's own helper that looks something up: named by that helper.
    Found(T *object, std::source_location where = std::source_location::current())
        : Found(object, QStringLiteral("what %1 looks for").arg(QString::fromUtf8(where.function_name())),
                where)
    {
    }
    // The same answer as another type (an item found as an object): none when it isn't one.
    template<typename Other>
    [[nodiscard]] static Found cast(const Found<Other> &other)
    {
        return Found(qobject_cast<T *>(other.get()), other.query(), other.where());
    }

    // For a function that takes a pointer and deals with none itself (isShown, clickItem).
    operator T *() const { return m_object.data(); }
    [[nodiscard]] T *get() const { return m_object.data(); }

    T *operator->() const { return checked(); }
    T &operator*() const { return *checked(); }

    [[nodiscard]] const QString &query() const { return m_query; }
    [[nodiscard]] const std::source_location &where() const { return m_where; }

private:
    T *checked() const
    {
        T *object = m_object.data();
        if (!object)
            FoundDetail::failMissing(m_query, m_where);
        return object;
    }

    QPointer<T> m_object;
    QString m_query;
    std::source_location m_where;
};
