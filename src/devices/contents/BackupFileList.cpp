#include "BackupFileList.h"

#include "BackupPath.h"
#include "DeviceSorting.h"
#include "SQLite.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

QByteArrayView columnBytes(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    if (!text)
        return {};
    return QByteArrayView(text, sqlite3_column_bytes(statement, column));
}

namespace fs = std::filesystem;

// The names in one folder, in name order, each with whether it is a folder or a regular file
// as the entry itself says (a link is neither).
struct FolderEntry
{
    std::string name;
    bool folder = false;
    bool file = false;
};

std::optional<std::vector<FolderEntry>> listFolder(const fs::path &folder)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return std::nullopt;
    std::vector<FolderEntry> entries;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const fs::file_status status = it->symlink_status(error);
        if (error)
            continue;
        entries.push_back({it->path().filename().native(), fs::is_directory(status),
                           fs::is_regular_file(status)});
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry &a, const FolderEntry &b) { return a.name < b.name; });
    return entries;
}

// Adds every regular file below domainFolder to list, depth first in name order; false once
// the list is full.
bool walkDomain(BackupFileList &list, const fs::path &domainFolder, const std::string &domain)
{
    // An explicit stack: a crafted folder may nest deeper than the thread's stack allows.
    struct Pending
    {
        fs::path folder;
        std::string relative; // "" or "a/b/"
    };
    std::vector<Pending> stack{{domainFolder, {}}};
    while (!stack.empty()) {
        const Pending current = std::move(stack.back());
        stack.pop_back();
        const auto entries = listFolder(current.folder);
        if (!entries)
            continue;
        std::vector<Pending> below;
        for (const FolderEntry &entry : *entries) {
            const std::string relative = current.relative + entry.name;
            if (entry.file) {
                if (!list.append(QByteArrayView(domain.data(), qsizetype(domain.size())),
                                 QByteArrayView(relative.data(), qsizetype(relative.size())), {}))
                    return false;
            } else if (entry.folder) {
                below.push_back({current.folder / entry.name, relative + '/'});
            }
        }
        // Pushed in reverse so that the first folder is walked first.
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            stack.push_back(std::move(*it));
    }
    return true;
}

} // namespace

std::shared_ptr<const BackupFileList> BackupFileList::fromManifest(const QString &manifestDB,
                                                                   qsizetype cap, QString *why,
                                                                   SQLite::Links links)
{
    sqlite3 *db = SQLite::openUntrusted(manifestDB, links);
    if (!db) {
        if (why)
            *why = QStringLiteral("it can't be opened");
        return nullptr;
    }
    std::unique_ptr<sqlite3, void (*)(sqlite3 *)> handle(db, SQLite::close);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fileID, domain, relativePath FROM Files", -1, &statement,
                           nullptr) != SQLITE_OK) {
        // SQLite's own words: "file is not a database", "no such table: Files", ...
        if (why)
            *why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        return nullptr;
    }
    auto list = std::make_shared<BackupFileList>(cap);
    bool complete = true;
    int status = SQLITE_ROW;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!list->append(columnBytes(statement, 1), columnBytes(statement, 2),
                          columnBytes(statement, 0))) {
            complete = false;
            break;
        }
    }
    // A damaged page ends the reading early: what was read is kept, but said to be partial.
    if (status != SQLITE_ROW && status != SQLITE_DONE)
        complete = false;
    sqlite3_finalize(statement);
    list->finish(complete);
    return list;
}

std::shared_ptr<const BackupFileList> BackupFileList::fromBackupFolder(const QString &folder,
                                                                       QString *why, qsizetype cap)
{
    const QString name = QStringLiteral("Manifest.db");
    switch (BackupPath::entry(folder, name)) {
    case BackupPath::Entry::Missing:
        return nullptr;
    case BackupPath::Entry::Unusable:
        if (why)
            *why = QStringLiteral("it is a link or no regular file");
        return nullptr;
    case BackupPath::Entry::Regular:
        break;
    }
    const auto path = BackupPath::realFile(folder, name);
    if (!path) {
        if (why)
            *why = QStringLiteral("it can't be opened");
        return nullptr;
    }
    return fromManifest(*path, cap, why, SQLite::Links::Refuse);
}

std::shared_ptr<const BackupFileList> BackupFileList::fromFolder(const QString &folder,
                                                                 qsizetype cap)
{
    const fs::path root(QFile::encodeName(folder).toStdString());
    const auto top = listFolder(root);
    if (!top)
        return nullptr;
    auto list = std::make_shared<BackupFileList>(cap);
    bool complete = true;
    for (const FolderEntry &entry : *top) {
        if (!entry.folder || entry.name.starts_with('.'))
            continue;
        if (!walkDomain(*list, root / entry.name, entry.name)) {
            complete = false;
            break;
        }
    }
    list->finish(complete);
    return list;
}

quint32 BackupFileList::domainIndex(QByteArrayView domain)
{
    if (!m_domainNames.isEmpty() && domain == QByteArrayView(m_lastDomain))
        return m_lastDomainIndex;
    const QByteArray key = domain.toByteArray();
    auto it = m_domainIndex.constFind(key);
    if (it == m_domainIndex.constEnd()) {
        m_domainNames.append(QString::fromUtf8(key));
        it = m_domainIndex.insert(key, quint32(m_domainNames.size() - 1));
    }
    m_lastDomain = key;
    m_lastDomainIndex = *it;
    return *it;
}

bool BackupFileList::append(QByteArrayView domain, QByteArrayView relativePath,
                            QByteArrayView fileID)
{
    if (size() >= m_cap || m_text.size() + relativePath.size() + fileID.size() > kTextCap)
        return false;
    Slot slot{};
    slot.domain = domainIndex(domain);
    slot.pathOffset = quint32(m_text.size());
    slot.pathLength = quint32(relativePath.size());
    m_text.append(relativePath);
    slot.idOffset = quint32(m_text.size());
    slot.idLength = quint32(fileID.size());
    m_text.append(fileID);
    m_entries.push_back(slot);
    return true;
}

void BackupFileList::finish(bool complete)
{
    m_complete = complete;
    m_text.squeeze();
    m_entries.shrink_to_fit();
}

const std::vector<quint32> &BackupFileList::sorted() const
{
    std::call_once(m_sortedOnce, [this] {
        m_sorted.resize(m_entries.size());
        for (size_t i = 0; i < m_sorted.size(); ++i)
            m_sorted[i] = quint32(i);
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [this](quint32 a, quint32 b) {
            const Slot &x = m_entries[a];
            const Slot &y = m_entries[b];
            if (x.domain != y.domain)
                return x.domain < y.domain;
            return pathBytes(x) < pathBytes(y);
        });
    });
    return m_sorted;
}

QByteArrayView BackupFileList::pathBytes(const Slot &slot) const
{
    return QByteArrayView(m_text.constData() + slot.pathOffset, slot.pathLength);
}

QByteArrayView BackupFileList::idBytes(const Slot &slot) const
{
    return QByteArrayView(m_text.constData() + slot.idOffset, slot.idLength);
}

BackupFileList::Entry BackupFileList::entry(qsizetype index) const
{
    return {domain(index), relativePath(index), fileID(index)};
}

QString BackupFileList::domain(qsizetype index) const
{
    return m_domainNames.at(m_entries.at(size_t(index)).domain);
}

QString BackupFileList::relativePath(qsizetype index) const
{
    return QString::fromUtf8(pathBytes(m_entries.at(size_t(index))));
}

QString BackupFileList::fileID(qsizetype index) const
{
    return QString::fromUtf8(idBytes(m_entries.at(size_t(index))));
}

QString BackupFileList::fileName(qsizetype index) const
{
    const QByteArrayView path = pathBytes(m_entries.at(size_t(index)));
    const qsizetype slash = path.lastIndexOf('/');
    return QString::fromUtf8(slash < 0 ? path : path.sliced(slash + 1));
}

std::optional<qsizetype> BackupFileList::find(const QString &domain, const QString &relativePath,
                                              qsizetype limit) const
{
    const auto it = m_domainIndex.constFind(domain.toUtf8());
    if (it == m_domainIndex.constEnd())
        return std::nullopt;
    const quint32 wantedDomain = *it;
    const QByteArray wantedPath = relativePath.toUtf8();
    // Equal keys keep list order, so the lower bound is the first such entry in the list.
    const std::vector<quint32> &order = sorted();
    const auto found = std::lower_bound(order.begin(), order.end(), 0, [&](quint32 index, int) {
        const Slot &slot = m_entries[index];
        if (slot.domain != wantedDomain)
            return slot.domain < wantedDomain;
        return pathBytes(slot) < QByteArrayView(wantedPath);
    });
    if (found == order.end())
        return std::nullopt;
    const Slot &slot = m_entries[*found];
    if (slot.domain != wantedDomain || pathBytes(slot) != QByteArrayView(wantedPath) ||
        qsizetype(*found) >= limit)
        return std::nullopt;
    return qsizetype(*found);
}

QList<qsizetype> BackupFileList::entriesOf(const QString &domain, qsizetype limit) const
{
    QList<qsizetype> indices;
    const auto it = m_domainIndex.constFind(domain.toUtf8());
    if (it == m_domainIndex.constEnd())
        return indices;
    const qsizetype end = std::min(limit, size());
    for (qsizetype i = 0; i < end; ++i) {
        if (m_entries[size_t(i)].domain == *it)
            indices.append(i);
    }
    return indices;
}

std::optional<qsizetype> BackupFileList::findByName(const QString &name, const QString &hint,
                                                    const QString &root) const
{
    const QByteArray wanted = name.toUtf8();
    for (qsizetype i = 0; i < size(); ++i) {
        const QByteArrayView path = pathBytes(m_entries[size_t(i)]);
        const qsizetype slash = path.lastIndexOf('/');
        if ((slash < 0 ? path : path.sliced(slash + 1)) != QByteArrayView(wanted))
            continue;
        if (hint.isEmpty() || fullPath(root, i).contains(hint))
            return i;
    }
    return std::nullopt;
}

QString BackupFileList::fullPath(const QString &root, qsizetype index) const
{
    return root + u'/' + domain(index) + u'/' + relativePath(index);
}

QList<DeviceModelDomainSummary> BackupFileList::domainCounts(qsizetype limit) const
{
    std::vector<int> counts(size_t(m_domainNames.size()), 0);
    std::vector<quint32> firstSeen;
    const qsizetype end = std::min(limit, size());
    for (qsizetype i = 0; i < end; ++i) {
        const quint32 domain = m_entries[size_t(i)].domain;
        if (counts[domain]++ == 0)
            firstSeen.push_back(domain);
    }
    QList<DeviceModelDomainSummary> summaries;
    summaries.reserve(qsizetype(firstSeen.size()));
    for (const quint32 domain : firstSeen)
        summaries.append({m_domainNames.at(domain), counts[domain], 0});
    DeviceSorting::sortDomainSummaries(summaries);
    return summaries;
}
