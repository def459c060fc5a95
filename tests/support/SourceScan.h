#pragma once

#include <QRegularExpression>
#include <QStringList>

// The lines of the app's own sources (every file below src/ whose name matches one of
// nameFilters) where pattern matches what is left of the line before a "//" comment, each as
// "relative/path:line: text". Files whose path relative to src/ is in skipped are not read.
// For tests that hold a rule over every place in the code, not over a list of places.
[[nodiscard]] QStringList sourceLinesMatching(const QStringList &nameFilters,
                                              const QRegularExpression &pattern,
                                              const QStringList &skipped = {});

// The same over the tests' own sources (every file below tests/), paths relative to tests/.
[[nodiscard]] QStringList testSourceLinesMatching(const QStringList &nameFilters,
                                                  const QRegularExpression &pattern,
                                                  const QStringList &skipped = {});
// The same over the benches' sources (every file below bench/), paths relative to bench/.
[[nodiscard]] QStringList benchSourceLinesMatching(const QStringList &nameFilters,
                                                   const QRegularExpression &pattern,
                                                   const QStringList &skipped = {});
// Every file below tests/ whose name matches, as (path relative to tests/, whole text).
[[nodiscard]] QList<QPair<QString, QString>> testSources(const QStringList &nameFilters);
// The same below src/, paths relative to src/.
[[nodiscard]] QList<QPair<QString, QString>> appSources(const QStringList &nameFilters);

// Of lines as the functions above give them ("relative/path:line: text"), those no exception
// covers: an exception is a file and a piece of text its line holds there.
[[nodiscard]] QStringList linesNotExcepted(const QStringList &lines,
                                           const QList<QPair<QString, QString>> &exceptions);
