#include "LargeFilesScanner.h"

#include "Files.h"
#include "HomeFolder.h"
#include "LinkFreePath.h"
#include "ScannerSupport.h"
#include "VisibleText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kPerFolder = 600;

struct Found
{
    QByteArray path; // the file's own bytes: its name need not be text
    qint64 bytes = 0;
    std::optional<QDateTime> modified;
};

// Regular files above the threshold anywhere under root, hidden ones included.
QList<Found> filesAbove(const QString &root, qint64 minBytes)
{
    QList<Found> found;
    std::error_code error;
    fs::recursive_directory_iterator it(QFile::encodeName(root).toStdString(),
                                        fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code statError;
        const fs::file_status status = it->symlink_status(statError);
        if (statError || !fs::is_regular_file(status))
            continue;
        const auto size = it->file_size(statError);
        if (statError || qint64(size) <= minBytes)
            continue;
        const QByteArray path = QByteArray::fromStdString(it->path().native());
        // The date is read by the same bytes: a lookup by the shown name could read a
        // look-alike's.
        found.append({path, qint64(size), nativeModificationDate(path)});
    }
    return found;
}

} // namespace

QStringList personalFolders(const QString &home, const QString &shared)
{
    return {home + QStringLiteral("/Downloads"),
            home + QStringLiteral("/Documents"),
            home + QStringLiteral("/Desktop"),
            home + QStringLiteral("/Movies"),
            home + QStringLiteral("/Music"),
            home + QStringLiteral("/Pictures"),
            shared};
}

QStringList LargeFilesRoots::folders() const
{
    return personalFolders(home, shared) + QStringList{home + QStringLiteral("/VirtualBox VMs"),
                                                       home + QStringLiteral("/Parallels")};
}

LargeFilesRoots LargeFilesRoots::current()
{
    return {homeFolder()};
}

QList<ScanItem> scanLargeFiles(qint64 minMB, const LargeFilesRoots &roots)
{
    const qint64 minBytes = minMB * 1024 * 1024;
    QList<ScanItem> rows;
    QSet<QByteArray> listed;
    QList<ScanItem> refusedRows;
    for (const QString &folder : roots.folders()) {
        if (!QFileInfo::exists(folder))
            continue;
        // A personal folder that is a link, or lies below one, is not searched: what it
        // leads to is not the folder the list names.
        if (const QString refused = LinkFreePath::refusal(QFile::encodeName(folder));
            !refused.isEmpty()) {
            addRefused(refusedRows, QStringLiteral("Folders left alone"), folder, refused);
            continue;
        }
        QList<Found> found = filesAbove(folder, minBytes);
        // The cap keeps the largest of a folder, not the first the walk meets.
        std::stable_sort(found.begin(), found.end(),
                         [](const Found &a, const Found &b) { return a.bytes > b.bytes; });
        if (found.size() > kPerFolder)
            found.resize(kPerFolder);
        for (const Found &file : found) {
            if (listed.contains(file.path))
                continue;
            listed.insert(file.path);
            ScanItem row;
            row.setFoundPath(file.path);
            const QString shown = *row.path;
            const QString parent = shown.section(u'/', -2, -2);
            row.title = visibleText(shown.section(u'/', -1));
            row.subtitle = visibleText(prettyPath(shown)) + QStringLiteral("  ·  ") +
                           lastUsedLabel(file.modified);
            row.bytes = file.bytes;
            row.group = parent.isEmpty() ? QStringLiteral("Files")
                                         : QStringLiteral("In ") + visibleText(parent);
            row.action = ScanItem::Action::Trash;
            row.risk = ScanItem::Risk::Caution;
            rows.append(row);
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ScanItem &a, const ScanItem &b) { return a.bytes > b.bytes; });
    return rows + refusedRows;
}
