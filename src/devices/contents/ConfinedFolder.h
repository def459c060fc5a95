#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// A folder that files are written into and never out of. Paths inside it come from outside
// (a backup's file list, an app's name), so every step below the folder goes through an open
// descriptor: a ".." component is refused, an absolute path counts from the folder, and a link
// met on the way (planted in the backup's copy or already in the user's folder) is never
// followed. Nothing that exists is ever replaced: a file is written to a hidden temporary name
// and then published under its own name only where that name is free, so a reader never sees
// half a file and a user's file of the same name stays as it was.
//
// Blocking; one object per thread.
class ConfinedFolder
{
public:
    enum class Outcome {
        Written,  // a new file holds the bytes
        Exists,   // something of that name was there already and was left as it was
        Unsafe,   // the path leads out of the folder or through a link
        Failed,   // the file or a folder on its way could not be made or written
        NoSource, // copyFrom: the source is missing or no regular file
    };

    // Opens path as the root, making it and its missing parents first when create is set. The
    // root itself is the caller's choice and may be reached through a link.
    explicit ConfinedFolder(const QString &path, bool create = true);
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder &) = delete;
    ConfinedFolder &operator=(const ConfinedFolder &) = delete;

    [[nodiscard]] bool ok() const { return m_root >= 0; }
    [[nodiscard]] const QString &path() const { return m_path; }
    // The system's message for the last failure (why the root or a file could not be made).
    [[nodiscard]] const QString &error() const { return m_error; }

    // A relative path as the names of its components: empty and "." components dropped,
    // leading "/" ignored. None when a component is ".." or holds a NUL, or nothing is left.
    [[nodiscard]] static std::optional<QStringList> components(const QString &relativePath);

    // Makes the subfolder (and the folders on its way) without following links; Exists when
    // it was there already as a real folder.
    Outcome makeFolder(const QStringList &parts);
    // A new folder directly in the root named name, or, when that name is taken, name + " (2)",
    // " (3)", ...; its name, or none when none could be made.
    std::optional<QString> makeNewFolder(const QString &name);
    // A new file at parts (its folders made as needed) holding bytes.
    Outcome writeFile(const QStringList &parts, const QByteArray &bytes);
    // A new file at parts holding a copy of the regular file the caller opened as source (it
    // stays open), read in pieces; NoSource when source is no regular file. A stop set
    // meanwhile is heard between pieces: the copy fails and nothing of it is published.
    Outcome copyFrom(const QStringList &parts, int source, const std::atomic<bool> *stop = nullptr);
    // A new file at parts that fill writes through the descriptor it is given; fill answers
    // Written, or Failed (with errno set when a write failed) and nothing is published.
    Outcome writeWith(const QStringList &parts, const std::function<Outcome(int fd)> &fill);

private:
    // The descriptor of the folder that holds the last part (made as needed), or -1.
    int openParent(const QStringList &parts, Outcome &why);
    template<typename Fill> Outcome publish(const QStringList &parts, Fill fill);
    void noteError(int code);

    QString m_path;
    QString m_error;
    int m_root = -1;
};
