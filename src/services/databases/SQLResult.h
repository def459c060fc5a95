#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// A table of texts read from a database: what screens show and exporters write.
// When error is set, columns and rows are empty (a failed step may leave the rows read
// before it).
struct SQLResult
{
    QStringList columns;
    QList<QStringList> rows;
    QString error;

    [[nodiscard]] bool ok() const { return error.isEmpty(); }
    friend bool operator==(const SQLResult &, const SQLResult &) = default;
};
Q_DECLARE_METATYPE(SQLResult)
