#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Builds a small plain (not encrypted) phone backup folder the way the phone writes one:
// "Info.plist", "Manifest.plist", "Status.plist", a "Manifest.db" whose "Files" table lists
// every file, and the stored files at <folder>/<first two of id>/<id>. The same files can also
// be laid out as the device tool unpacks a backup: <folder>/<domain>/<relative path>.
// The encrypted counterpart is SyntheticBackup.
class PlainBackup
{
public:
    struct File
    {
        QString domain;
        QString relativePath;
        QByteArray content;
    };

    // Info.plist; none of a value leaves its key out. writeInfo false leaves the file out.
    std::optional<QString> deviceName = QStringLiteral("Test Phone");
    std::optional<QString> displayName;
    std::optional<QString> productName = QStringLiteral("iPhone 15 Pro");
    std::optional<QString> productType = QStringLiteral("iPhone16,1");
    std::optional<QString> productVersion = QStringLiteral("17.4");
    std::optional<QDateTime> lastBackup = QDateTime(QDate(2025, 12, 1), QTime(12, 0), Qt::UTC);
    bool writeInfo = true;
    bool encrypted = false; // "IsEncrypted" of Manifest.plist

    // Adds a file with a stored copy; returns its id (as SyntheticBackup names ids).
    QString addFile(const File &file);
    // Adds n files of a domain ("f1", "f2", ... with one byte each).
    void addFiles(const QString &domain, int n);
    // A row of the file list only: no stored file is written for it (crafted ids welcome).
    void addRow(const QString &fileID, const QString &domain, const QString &relativePath);

    bool write(const QString &folder) const;
    bool writeUnpacked(const QString &folder) const;

    [[nodiscard]] const QList<File> &files() const { return m_files; }

    // The bytes of an SQLite database made by running sql on a new file.
    static QByteArray databaseBytes(const QByteArray &sql);

private:
    struct Row
    {
        QString fileID;
        QString domain;
        QString relativePath;
    };
    QList<File> m_files;
    QList<Row> m_rows; // every row, in the order added
};
