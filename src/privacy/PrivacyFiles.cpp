#include "PrivacyFiles.h"

#include "Files.h"
#include "ScannerSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace PrivacyFiles {

Entry entry(const QString &path)
{
    const QFileInfo info(path);
    Entry e{path, 0, {}};
    e.bytes = info.exists() ? info.size() : diskUsageBytes(path);
    e.modified = info.lastModified();
    if (!e.modified.isValid())
        e.modified = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return e;
}

QString freshId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {

bool sameFolder(const QString &a, const QString &b)
{
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(QFile::encodeName(a).toStdString()),
                                       std::filesystem::path(QFile::encodeName(b).toStdString()),
                                       error) &&
           !error;
}

} // namespace

QStringList entriesOf(const QStringList &folders)
{
    QStringList seen;
    QStringList paths;
    for (const QString &folder : folders) {
        if (!QFileInfo(folder).isDir())
            continue;
        if (std::any_of(seen.cbegin(), seen.cend(),
                        [&](const QString &other) { return sameFolder(folder, other); }))
            continue;
        seen.append(folder);
        paths += shallowEntries(folder);
    }
    return paths;
}

} // namespace PrivacyFiles
