#pragma once

#include <QByteArray>
#include <QString>

// Runs SQL on a database file, creating the file and its folders when missing: how tests
// build the databases other programs would have written. False, with SQLite's message
// printed, when a statement fails.
bool execSql(const QString &path, const QByteArray &sql);
