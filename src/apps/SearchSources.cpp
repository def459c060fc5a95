#include "SearchSources.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace SearchSources {

QStringList entriesOf(const QString &folder, bool hidden)
{
    if (!QFileInfo(folder).isDir())
        return {};
    const QDir dir(folder);
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (hidden)
        filters |= QDir::Hidden;
    QStringList paths;
    for (const QString &name : dir.entryList(filters, QDir::Unsorted))
        paths.append(dir.filePath(name));
    return paths;
}

QStringList outputLines(const QString &output, int limit)
{
    QStringList lines;
    for (QString line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        lines.append(line);
        if (limit > 0 && lines.size() >= limit)
            break;
    }
    return lines;
}

QStringList commaList(const QString &output)
{
    QStringList pieces;
    for (const QString &piece : output.split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    return pieces;
}

QString utf8Text(const QString &path)
{
    // Only regular files: a named pipe where a profile is expected would block the search.
    QFile file;
    if (!openRegularFile(file, path))
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    return decoder.hasError() ? QString() : text;
}

} // namespace SearchSources
