#pragma once

#include "SQLResult.h"
#include "VisibleText.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>

// One query result as QML holds it: what the result table, the map card and the exports are
// given. Rows are read one at a time, so a screen copies only those it shows; what a screen
// shows of a cell or a column name is cut to a few hundred characters (shownRow,
// shownColumns), while the exports and copies take the whole value.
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
    SQLResult result;

    QueryResult() = default;
    explicit QueryResult(SQLResult r) : result(std::move(r)) {}

    [[nodiscard]] QStringList columns() const { return result.columns; }
    [[nodiscard]] QStringList shownColumns() const { return shownParts(result.columns); }
    [[nodiscard]] int rowCount() const { return int(result.rows.size()); }
    [[nodiscard]] QString error() const { return result.error; }
    [[nodiscard]] bool failed() const { return !result.ok(); }
    // The cells of one row (as many as it holds); empty past the end.
    Q_INVOKABLE [[nodiscard]] QStringList row(int index) const
    {
        return index >= 0 && index < result.rows.size() ? result.rows[index] : QStringList();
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
        qsizetype widest = 0;
        for (qsizetype i = 0; i < std::min<qsizetype>(rows, result.rows.size()); ++i)
            widest = std::max(widest, result.rows[i].size());
        return int(widest);
    }

    friend bool operator==(const QueryResult &, const QueryResult &) = default;
};
