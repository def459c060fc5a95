#pragma once

#include <QList>
#include <QMutex>

// A list that concurrent code appends to; readers take a copy.
template<typename T> class Collector
{
public:
    void append(const T &item)
    {
        QMutexLocker locker(&m_lock);
        m_items.append(item);
    }

    [[nodiscard]] QList<T> items() const
    {
        QMutexLocker locker(&m_lock);
        return m_items;
    }

private:
    mutable QMutex m_lock;
    QList<T> m_items;
};
