#include "SourceScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

QStringList sourceLinesMatching(const QStringList &nameFilters, const QRegularExpression &pattern,
                                const QStringList &skipped)
{
    const QDir src(QStringLiteral(KORVANE_TESTS_DIR "/../src"));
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
