#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRandomGenerator>
#include <QString>

#include <optional>

// Builds a small encrypted phone backup folder from a known password, the way the phone
// writes one: "Manifest.plist" with "BackupKeyBag" and "ManifestKey", an encrypted
// "Manifest.db" whose "Files" table holds each file's archived encryption record, and the
// stored files, each encrypted under a key of its own, at <folder>/<first two of id>/<id>.
//
// It does its own key derivation, wrapping and encryption with OpenSSL (not through the
// app's decryption code), so decrypting what it writes is an honest round trip.
class SyntheticBackup
{
public:
    struct File
    {
        QString domain;
        QString relativePath;
        QByteArray content;
        quint32 protectionClass = 3;
        qint64 modified = 0;
        qint64 birth = 0;
        bool keyInNsData = true; // else the 44 key bytes sit directly in "$objects"
        // The size the record gives, when it is not the content's (a record that lies).
        std::optional<qint64> recordedSize = std::nullopt;
        bool sizeInRecord = true; // else the record has no "Size" at all
    };

    explicit SyntheticBackup(QString password, quint32 seed = 1);

    // Keybag settings. Low round counts keep tests fast; dpIterations 0 writes an older
    // single-step keybag (no "DPSL", no "DPIC").
    quint32 iterations = 10;
    quint32 dpIterations = 100;
    QList<quint32> classes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    quint32 manifestClass = 4;
    QByteArray manifestKeyTail; // bytes appended after the 44 of "ManifestKey"

    // Adds a file; returns its id (SHA-1 of "<domain>-<relativePath>" in hex).
    QString addFile(const File &file);

    // Writes the whole backup into folder (created when missing).
    bool write(const QString &folder);

    [[nodiscard]] QByteArray keybag() const;
    [[nodiscard]] QByteArray classKey(quint32 protectionClass) const
    {
        return m_classKeys.value(protectionClass);
    }
    [[nodiscard]] QByteArray fileKey(const QString &fileID) const
    {
        return m_fileKeys.value(fileID);
    }
    [[nodiscard]] QByteArray wrappedFileKey(const QString &fileID) const; // 40 bytes
    [[nodiscard]] QByteArray record(const QString &fileID) const { return m_records.value(fileID); }
    [[nodiscard]] const QList<File> &files() const { return m_files; }
    [[nodiscard]] QByteArray passwordKey() const; // the key that wraps the class keys

    // Building blocks for crafted cases.
    static QByteArray tlv(const char tag[4], const QByteArray &value);
    static QByteArray uint32BE(quint32 value);
    static QByteArray uint32LE(quint32 value);
    static QByteArray wrap(const QByteArray &kek, const QByteArray &key); // RFC 3394
    // AES-CBC with a zero initial value; pad adds PKCS#7 padding as the phone does for
    // stored files, otherwise the plaintext must be whole blocks.
    static QByteArray encrypt(const QByteArray &key, const QByteArray &plain, bool pad);
    // The reverse, with OpenSSL's own PKCS#7 check: none for a padding that is not valid.
    static std::optional<QByteArray> decryptPadded(const QByteArray &key, const QByteArray &stored);
    // A keyed archive of a file's attributes with the 44-byte key (class, then wrapped key).
    // No size: the record has no "Size".
    static QByteArray archivedRecord(quint32 protectionClass, const QByteArray &key44,
                                     std::optional<qint64> size, qint64 modified, qint64 birth,
                                     bool keyInNsData);
    static QString fileIdOf(const QString &domain, const QString &relativePath);
    // Rewrites the keybag of a backup written in folder to ask for so many derivation rounds
    // that a decryption of it runs until it is stopped; false when it could not.
    static bool slowDown(const QString &folder);

private:
    QByteArray randomBytes(int count);

    QString m_password;
    QRandomGenerator m_random;
    QByteArray m_salt;
    QByteArray m_dpsl;
    QByteArray m_uuid;
    QMap<quint32, QByteArray> m_classKeys;
    QByteArray m_manifestKey;
    QList<File> m_files;
    QMap<QString, QByteArray> m_fileKeys;
    QMap<QString, QByteArray> m_records;
};
