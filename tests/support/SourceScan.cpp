#include "SourceScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>

namespace {

QStringList linesMatching(const QDir &src, const QStringList &nameFilters,
                          const QRegularExpression &pattern, const QStringList &skipped)
{
    QStringList found;
    QDirIterator files(src.path(), nameFilters, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = src.relativeFilePath(path);
        if (skipped.contains(relative))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            found << relative + QStringLiteral(": can't be read");
            continue;
        }
        int number = 0;
        while (!file.atEnd()) {
            ++number;
            const QString line = QString::fromUtf8(file.readLine());
            if (line.section(QStringLiteral("//"), 0, 0).contains(pattern))
                found << QStringLiteral("%1:%2: %3").arg(relative).arg(number).arg(line.trimmed());
        }
    }
    found.sort();
    return found;
}

} // namespace

QStringList sourceLinesMatching(const QStringList &nameFilters, const QRegularExpression &pattern,
                                const QStringList &skipped)
{
    return linesMatching(QDir(QStringLiteral(KORVANE_TESTS_DIR "/../src")), nameFilters, pattern,
                         skipped);
}

QStringList testSourceLinesMatching(const QStringList &nameFilters,
                                    const QRegularExpression &pattern, const QStringList &skipped)
{
    return linesMatching(QDir(QStringLiteral(KORVANE_TESTS_DIR)), nameFilters, pattern, skipped);
}

QStringList benchSourceLinesMatching(const QStringList &nameFilters,
                                     const QRegularExpression &pattern, const QStringList &skipped)
{
    return linesMatching(QDir(QStringLiteral(KORVANE_TESTS_DIR "/../bench")), nameFilters, pattern,
                         skipped);
}

namespace {

QList<QPair<QString, QString>> sourcesBelow(const QDir &root, const QStringList &nameFilters)
{
    QList<QPair<QString, QString>> sources;
    QDirIterator files(root.path(), nameFilters, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sources.append({root.relativeFilePath(path), QString::fromUtf8(file.readAll())});
    }
    std::sort(sources.begin(), sources.end());
    return sources;
}

} // namespace

QList<QPair<QString, QString>> testSources(const QStringList &nameFilters)
{
    return sourcesBelow(QDir(QStringLiteral(KORVANE_TESTS_DIR)), nameFilters);
}

QList<QPair<QString, QString>> appSources(const QStringList &nameFilters)
{
    return sourcesBelow(QDir(QStringLiteral(KORVANE_TESTS_DIR "/../src")), nameFilters);
}

QStringList linesNotExcepted(const QStringList &lines,
                             const QList<QPair<QString, QString>> &exceptions)
{
    QStringList left;
    for (const QString &line : lines) {
        const QString file = line.section(u':', 0, 0);
        const QString text = line.section(u':', 2);
        const bool excepted = std::any_of(exceptions.cbegin(), exceptions.cend(),
                                          [&](const QPair<QString, QString> &exception) {
                                              return exception.first == file &&
                                                     text.contains(exception.second);
                                          });
        if (!excepted)
            left << line;
    }
    return left;
}
