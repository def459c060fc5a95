#pragma once

#include "DeviceModelDomainSummary.h"
#include "SQLite.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The file list of one backup with only what its readers use: each file's domain, relative
// path and stored-file id, in the order the list gives them. A plain backup's list is the
// "Files" table of its Manifest.db; an unpacked backup's is a walk of its folder, one domain
// per top-level subfolder, with no ids (its files lie at their paths).
//
// It is read once per open backup, off the GUI thread, and never changed afterwards: copies of
// the shared pointer may go to any thread. The texts sit in one buffer, so a list of a few
// hundred thousand files costs tens of megabytes, not hundreds.
class BackupFileList
{
public:
    struct Entry
    {
        QString domain;
        QString relativePath;
        QString fileID; // empty in an unpacked folder
    };

    // The most entries kept; a longer list is cut there (complete() says so).
    static constexpr qsizetype kCap = 1'000'000;

    // A plain Manifest.db, opened so that nothing is written beside it. None when it can't be
    // read or its "Files" table lacks one of "fileID", "domain", "relativePath"; why, when
    // given, then says why in the reader's words. Rows without a domain or a relative path
    // are kept as empty texts.
    [[nodiscard]] static std::shared_ptr<const BackupFileList>
    fromManifest(const QString &manifestDB, qsizetype cap = kCap, QString *why = nullptr,
                 SQLite::Links links = SQLite::Links::Follow);
    // A backup folder's own Manifest.db, reached beneath the folder without a link. None when
    // there is none (why left empty) or it can't be read (why says why).
    [[nodiscard]] static std::shared_ptr<const BackupFileList>
    fromBackupFolder(const QString &folder, QString *why = nullptr, qsizetype cap = kCap);
    // Every regular file below each top-level subfolder of an unpacked backup (hidden ones
    // too; links are neither listed nor followed). None when the folder can't be listed.
    [[nodiscard]] static std::shared_ptr<const BackupFileList> fromFolder(const QString &folder,
                                                                          qsizetype cap = kCap);

    explicit BackupFileList(qsizetype cap = kCap) : m_cap(cap) {}

    [[nodiscard]] qsizetype size() const { return qsizetype(m_entries.size()); }
    // False when the source held more entries than were kept.
    [[nodiscard]] bool complete() const { return m_complete; }
    // Whether a reader limited to its first limit entries misses some of the list.
    [[nodiscard]] bool cutAt(qsizetype limit) const { return size() > limit || !m_complete; }

    [[nodiscard]] Entry entry(qsizetype index) const;
    [[nodiscard]] QString domain(qsizetype index) const;
    [[nodiscard]] QString relativePath(qsizetype index) const;
    [[nodiscard]] QString fileID(qsizetype index) const;
    // The last component of the relative path.
    [[nodiscard]] QString fileName(qsizetype index) const;

    // The first entry (in list order, among the first limit) whose domain and relative path
    // are exactly these.
    [[nodiscard]] std::optional<qsizetype> find(const QString &domain, const QString &relativePath,
                                                qsizetype limit = kCap) const;
    // The entries of one domain (exact), in list order, among the first limit.
    [[nodiscard]] QList<qsizetype> entriesOf(const QString &domain, qsizetype limit = kCap) const;
    // The first entry named name (exact) whose full path, as fullPath() gives it for root,
    // contains hint (empty: any).
    [[nodiscard]] std::optional<qsizetype> findByName(const QString &name, const QString &hint,
                                                      const QString &root) const;
    // root, "/", the domain, "/", the relative path: where an unpacked folder's entry lies.
    [[nodiscard]] QString fullPath(const QString &root, qsizetype index) const;

    // One summary per domain among the first limit entries, by count, largest first (equal
    // counts in first-seen order); bytes 0.
    [[nodiscard]] QList<DeviceModelDomainSummary> domainCounts(qsizetype limit = kCap) const;
    [[nodiscard]] QStringList domains() const { return m_domainNames; }

    // For the readers: appends one entry (texts as UTF-8); false, with nothing added, once the
    // list is full (kCap entries, or kTextCap bytes of text from an outsized list).
    bool append(QByteArrayView domain, QByteArrayView relativePath, QByteArrayView fileID);
    // Builds the lookup order once every entry is in.
    void finish(bool complete);

    static constexpr qsizetype kTextCap = qsizetype(1) << 30;

private:
    struct Slot
    {
        quint32 domain;
        quint32 pathOffset;
        quint32 pathLength;
        quint32 idOffset;
        quint32 idLength;
    };

    quint32 domainIndex(QByteArrayView domain);
    // The lookup order, built on the first lookup (a summary never needs it).
    const std::vector<quint32> &sorted() const;
    [[nodiscard]] QByteArrayView pathBytes(const Slot &slot) const;
    [[nodiscard]] QByteArrayView idBytes(const Slot &slot) const;

    std::vector<Slot> m_entries;
    mutable std::vector<quint32> m_sorted; // indices by (domain, path), list order among equals
    mutable std::once_flag m_sortedOnce;
    QByteArray m_text;
    QStringList m_domainNames;
    QHash<QByteArray, quint32> m_domainIndex; // UTF-8 domain -> index
    QByteArray m_lastDomain;                  // rows come grouped: most repeat the last
    quint32 m_lastDomainIndex = 0;
    qsizetype m_cap = kCap;
    bool m_complete = true;
};
