#include "DataLogsTool.h"

#include "Files.h"
#include "HomeFolder.h"
#include "NativePath.h"
#include "VisibleText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using namespace PrivacyFiles;

namespace DataLogsTool {

QStringList folders(const QString &home, const QString &systemRoot)
{
    return {home + QStringLiteral("/Library/Logs/DiagnosticReports"),
            systemRoot + QStringLiteral("/Library/Logs/DiagnosticReports")};
}

QString kind(const QString &extension)
{
    const QString ext = extension.toLower();
    if (ext == u"crash" || ext == u"ips")
        return QStringLiteral("Crash report");
    if (ext == u"hang" || ext == u"spin")
        return QStringLiteral("Hang report");
    if (ext == u"panic")
        return QStringLiteral("Kernel panic");
    if (ext == u"wakeups" || ext == u"cpu_resource" || ext == u"diag")
        return QStringLiteral("Energy / performance");
    return QStringLiteral("Diagnostic");
}

QString app(const QString &fileName)
{
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    const QStringList pieces = fileName.split(separators, Qt::SkipEmptyParts);
    return pieces.isEmpty() ? fileName : pieces.first();
}

QList<DataLog> list(const QStringList &folders, QStringList *refused)
{
    QList<DataLog> logs;
    for (const QByteArray &path : entriesOf(folders, refused)) {
        // Shown as text with bad bytes written out, acted on by its own bytes.
        const QString name = visibleText(NativePath::shown(fileName(path)));
        const QString extension = QFileInfo(name).suffix();
        if (extension.isEmpty())
            continue;
        const Entry e = entry(path);
        logs.append({freshId(), name, NativePath::shown(path), path, app(name), kind(extension),
                     e.bytes, e.modified, e.listed});
    }
    newestFirst(logs);
    return logs;
}

QList<DataLog> list()
{
    return list(folders(homeFolder()));
}

QString read(const QString &path, qint64 limit)
{
    return read(QFile::encodeName(path), limit);
}

QString read(const QByteArray &path, qint64 limit)
{
    // Only a regular file: a named pipe among the reports would hold the reading thread.
    QFile file;
    if (!openRegularFile(file, path))
        return QStringLiteral("Couldn't read this report.");
    const QByteArray bytes = file.read(std::max<qint64>(0, limit));
    if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
        return QStringLiteral("Couldn't read this report.");
    return QString::fromUtf8(bytes);
}

} // namespace DataLogsTool
