#pragma once

#include "SQLResult.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <algorithm>

// One query result as QML holds it: what the result table, the map card and the exports are
// given. Rows are read one at a time, so a screen copies only those it shows.
struct QueryResult
{
    Q_GADGET
    QML_VALUE_TYPE(queryResult)
    Q_PROPERTY(QStringList columns READ columns)
    Q_PROPERTY(int rowCount READ rowCount)
    Q_PROPERTY(QString error READ error)
    Q_PROPERTY(bool failed READ failed)

public:
    SQLResult result;

    QueryResult() = default;
    explicit QueryResult(SQLResult r) : result(std::move(r)) {}

    [[nodiscard]] QStringList columns() const { return result.columns; }
    [[nodiscard]] int rowCount() const { return int(result.rows.size()); }
    [[nodiscard]] QString error() const { return result.error; }
    [[nodiscard]] bool failed() const { return !result.ok(); }
    // The cells of one row (as many as it holds); empty past the end.
    Q_INVOKABLE [[nodiscard]] QStringList row(int index) const
    {
        return index >= 0 && index < result.rows.size() ? result.rows[index] : QStringList();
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
