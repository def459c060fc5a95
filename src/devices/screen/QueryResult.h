#pragma once

#include "SQLResult.h"
#include "VisibleText.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <memory>

// One query result as QML holds it: what the result table, the map card and the exports are
// given. Rows are read one at a time, so a screen copies only those it shows; what a screen
// shows of a cell or a column name is cut to a few hundred characters (shownRow,
// shownColumns), while the exports and copies take the whole value.
//
// Copies share one table, which the one that made the result lets go of when its view closes
// (release): QML keeps a copy for every binding that read a result until its garbage collector
// runs, and each view of a table with a long cell held the cell's size again until then.
struct QueryResult
{
    Q_GADGET
    QML_VALUE_TYPE(queryResult)
    Q_PROPERTY(QStringList columns READ columns)
    Q_PROPERTY(QStringList shownColumns READ shownColumns)
    Q_PROPERTY(int rowCount READ rowCount)
    Q_PROPERTY(QString error READ error)
    Q_PROPERTY(bool failed READ failed)

public:
    QueryResult() = default;
    explicit QueryResult(SQLResult r) : m_table(std::make_shared<SQLResult>(std::move(r))) {}

    // The table; empty once released.
    [[nodiscard]] const SQLResult &table() const
    {
        static const SQLResult none;
        return m_table ? *m_table : none;
    }
    // Empties the table for every copy of this result.
    void release() const
    {
        if (m_table)
            *m_table = SQLResult();
    }

    [[nodiscard]] QStringList columns() const { return table().columns; }
    [[nodiscard]] QStringList shownColumns() const { return shownParts(table().columns); }
    [[nodiscard]] int rowCount() const { return int(table().rows.size()); }
    [[nodiscard]] QString error() const { return table().error; }
    [[nodiscard]] bool failed() const { return !table().ok(); }
    // The cells of one row (as many as it holds); empty past the end.
    Q_INVOKABLE [[nodiscard]] QStringList row(int index) const
    {
        const SQLResult &t = table();
        return index >= 0 && index < t.rows.size() ? t.rows[index] : QStringList();
    }

    // The cells of one row as a text item may show them.
    Q_INVOKABLE [[nodiscard]] QStringList shownRow(int index) const
    {
        return shownParts(row(index));
    }
    // One whole cell; empty past the end of its row.
    Q_INVOKABLE [[nodiscard]] QString cell(int index, int column) const
    {
        return row(index).value(column);
    }

    // The most cells any of the first rows holds.
    Q_INVOKABLE [[nodiscard]] int widestRow(int rows) const
    {
        const SQLResult &t = table();
        qsizetype widest = 0;
        for (qsizetype i = 0; i < std::min<qsizetype>(rows, t.rows.size()); ++i)
            widest = std::max(widest, t.rows[i].size());
        return int(widest);
    }

    friend bool operator==(const QueryResult &a, const QueryResult &b)
    {
        return a.m_table == b.m_table || a.table() == b.table();
    }

private:
    std::shared_ptr<SQLResult> m_table;
};
