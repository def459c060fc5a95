#include "SearchSources.h"

#include "Files.h"
#include "LinkFreePath.h"
#include "NativePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace SearchSources {

QStringList entriesOf(const QString &folder, bool hidden, QList<QByteArray> *leftOut,
                      QString *refused)
{
    // Read as bytes: QDir would hand over a name that is not text with U+FFFD in it.
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    QStringList paths;
    for (const QByteArray &name : LinkFreePath::namesIn(QFile::encodeName(folder), refused)) {
        if (!hidden && name.startsWith('.'))
            continue;
        if (!NativePath::isText(name)) {
            if (leftOut)
                leftOut->append(name);
            continue;
        }
        paths.append(prefix + QFile::decodeName(name));
    }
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
    return utf8Text(QFile::encodeName(path));
}

QString utf8Text(const QByteArray &nativePath)
{
    // Only regular files: a named pipe where a profile is expected would block the search.
    QFile file;
    if (!openRegularFile(file, nativePath))
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    return decoder.hasError() ? QString() : text;
}

} // namespace SearchSources
