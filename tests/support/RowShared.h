#pragma once

#include <QByteArray>
#include <QTest>

#include <memory>

// A fixture kept from one row of a test function to the next: a walk over every page, as a
// row per page, shares one window (and what it took to fill it) instead of making it again
// for each row, so each row is light. Made by the first row that asks (or the first after a
// row asked with another key, a window's size), and dropped when a row of another function
// begins (drop() from the class's init()) or the class ends.
template<typename Fixture, typename Key = int> class RowShared
{
public:
    // The fixture for this row, made by make() when there is none for this function and key.
    template<typename Make> Fixture &get(const Key &key, Make &&make)
    {
        const QByteArray function = QTest::currentTestFunction();
        if (!m_fixture || m_function != function || !(m_key == key)) {
            m_fixture.reset();
            m_fixture = make();
            m_function = function;
            m_key = key;
        }
        return *m_fixture;
    }

    // Drops the fixture unless it is the running function's.
    void drop()
    {
        if (m_function != QTest::currentTestFunction())
            m_fixture.reset();
    }

private:
    std::unique_ptr<Fixture> m_fixture;
    QByteArray m_function;
    Key m_key{};
};
