#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the rest of its scope as another user (the unprivileged "nobody", uid and gid 65534),
// so that a file a test makes unreadable is unreadable to the code under test even when the
// tests run as the superuser, as CI does, who reads any file. The C library changes the ids
// of every thread of the process together, so the app's worker threads change with the test;
// the superuser's ids come back when the scope ends. The given paths, and everything below
// them, are first handed to that user, so that the code under test can read and write the
// test's folders; its private temporary folders move into the first of them (TMPDIR and
// XDG_RUNTIME_DIR) for the scope. Run by another user, nothing changes: permissions already
// stop that user.
class AsAnotherUser
{
public:
    explicit AsAnotherUser(const QStringList &ownedPaths);
    ~AsAnotherUser();
    AsAnotherUser(const AsAnotherUser &) = delete;
    AsAnotherUser &operator=(const AsAnotherUser &) = delete;

    // False when the superuser could not change the ids (a container without the right to):
    // the test then can't check what it meant to.
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_switched = false;
    QByteArray m_oldTemp;
    QByteArray m_oldRuntime;
};
