#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

// Runs SQL on a database file, creating the file and its folders when missing: how tests
// build the databases other programs would have written. False, with SQLite's message
// printed, when a statement fails.
bool execSql(const QString &path, const QByteArray &sql);
// Runs one statement whose `?` placeholders take values, in order, bound (text, whole numbers,
// bytes as a blob, an invalid value as NULL): how a test puts text of any kind into a
// database without quoting it into SQL.
bool execSqlWith(const QString &path, const QByteArray &sql, const QVariantList &values);
