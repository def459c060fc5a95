#include "LargeFilesScanner.h"

#include "DescriptorWalk.h"
#include "Files.h"
#include "HomeFolder.h"
#include "LinkFreePath.h"
#include "ScannerSupport.h"
#include "UserFolders.h"
#include "VisibleText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

constexpr int kPerFolder = 600;

struct Found
{
    QByteArray path; // the file's own bytes: its name need not be text
    qint64 bytes = 0;
    std::optional<QDateTime> modified;
};

// Regular files above the threshold anywhere under a folder, hidden ones included, and the
// file systems mounted inside it, which are not entered: a share at ~/Movies/nas is not the
// Movies folder, and its files, moved to the Trash, would only go to the share's own.
class LargeFileCollector : public DescriptorWalk::Visitor
{
public:
    explicit LargeFileCollector(qint64 minBytes) : m_minBytes(minBytes) {}

    QList<Found> found;
    QList<QByteArray> mounts;

    bool enterFolder(const DescriptorWalk::Entry &, int) override { return true; }
    void leaveFolder(const DescriptorWalk::Entry &, int) override {}
    void visitItem(const DescriptorWalk::Entry &entry) override
    {
        if (!entry.stat.isRegular() || qint64(entry.stat.size) <= m_minBytes)
            return;
        const QByteArray path = QByteArray::fromStdString(entry.path);
        // The date is read by the same bytes: a lookup by the shown name could read a
        // look-alike's.
        found.append({path, qint64(entry.stat.size), nativeModificationDate(path)});
    }
    void otherFileSystem(const DescriptorWalk::Entry &entry) override
    {
        mounts.append(QByteArray::fromStdString(entry.path));
    }
    void unreached(const std::string &, DescriptorWalk::Unreached, int) override {}

private:
    qint64 m_minBytes;
};

// The folder (checked by LinkFreePath beforehand) walked by descriptor from the folder that
// holds it.
LargeFileCollector filesAbove(const QString &folder, qint64 minBytes)
{
    LargeFileCollector collector(minBytes);
    QByteArray name;
    const QByteArray native = QFile::encodeName(folder);
    const LinkFreePath::Opened parent = LinkFreePath::openParent(native, &name);
    int error = 0;
    const auto start = parent.usable()
                           ? DescriptorWalk::statEntry(parent.fd.get(), name.toStdString(), &error)
                           : std::nullopt;
    if (start && start->isFolder())
        DescriptorWalk::walk(parent.fd.get(), name.toStdString(), native.toStdString(), *start,
                             collector);
    return collector;
}

} // namespace

QStringList personalFolders(const QString &home, const QString &shared)
{
    using enum UserFolder;
    return UserFolders::paths({Downloads, Documents, Desktop, Videos, Music, Pictures}, home) +
           QStringList{shared};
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
        LargeFileCollector walked = filesAbove(folder, minBytes);
        for (const QByteArray &mount : std::as_const(walked.mounts))
            addRefused(refusedRows, QStringLiteral("Folders left alone"), QFile::decodeName(mount),
                       LinkFreePath::mountedThere(mount));
        QList<Found> &found = walked.found;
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
