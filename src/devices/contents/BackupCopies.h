#pragma once

#include "BackupCrypto.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

// Private copies of the open backup's files, for the viewers and the apps that open them. A
// copy is streamed in bounded pieces (a stored file of gigabytes never sits in memory, nor is
// it decrypted there), and made once per stored file: opening the same one again reuses its
// copy while that is still there as it was written. Shared by the model and its workers, so
// every call is safe from any thread; the model drops it with the backup it belongs to.
class BackupCopies
{
public:
    // A file of the backup as it is read: a path beneath a root (the plain or unpacked folder,
    // or the folder of a natively decrypted backup's stored files) and, for the last, the
    // record that decrypts it.
    struct Source
    {
        QString root;
        QString relative;
        std::optional<BackupCrypto::FileInfo> info;
    };

    // A copy named prefix, a new UUID, "_" and name in the private folder, or the one made
    // before of the same stored file under the same name. None when the source is no regular
    // file reached without a link, or it can't be read, decrypted or written.
    std::optional<QString> copy(const Source &source,
                                const std::optional<BackupCrypto::Keybag> &keybag,
                                const QString &prefix, const QString &name);
    // The same as a file called name in a new private folder of its own ("prefix" and six
    // characters), for apps that show a file's name.
    std::optional<QString> copyInFolder(const Source &source,
                                        const std::optional<BackupCrypto::Keybag> &keybag,
                                        const QString &folderPrefix, const QString &name);
    // A companion (a database's "-wal" or "-shm") written beside a copy of ours as copy +
    // suffix; false when it isn't.
    static bool companion(const Source &source, const std::optional<BackupCrypto::Keybag> &keybag,
                          const QString &copy, const QString &suffix);

    // The backup the copies were made of is no longer open: what to remove for every copy made
    // (the copy, or the private folder made for it), and from now on a copy is removed as
    // soon as it is made instead of kept (its caller gets none).
    [[nodiscard]] QStringList close();

private:
    struct Made
    {
        QString path;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        QString removed; // what goes with it: the copy, or the folder made for it
    };
    // What identifies the stored file: its place and its state when it was opened.
    static QString keyOf(const Source &source, const struct stat &st, const QString &name);
    std::optional<QString> reuse(const QString &key);
    // False, having removed it, once closed.
    bool remember(const QString &key, const QString &path, const QString &removed);

    QMutex m_lock;
    QHash<QString, Made> m_made;
    bool m_closed = false;
};
