#pragma once

#include <QList>
#include <QString>

// Folders that every check of file systems (SameFileSystem, DescriptorWalk) sees as mounts
// while this lives, and that the mount table lists. No real mount is made, so the tests that
// use it run where the machine allows none; what rsync or a shell tool sees is unchanged.
class FakeMounts
{
public:
    enum class Kind {
        OtherFileSystem, // a device of its own, for the folder and everything in it
        Bind,            // the same device as around it, the root of a mount
    };
    struct Mount
    {
        QString folder;
        Kind kind = Kind::OtherFileSystem;
        QString shows = {}; // for a bind mount: the folder it shows (empty: itself)
    };

    explicit FakeMounts(const QList<Mount> &mounts);
    ~FakeMounts();
    FakeMounts(const FakeMounts &) = delete;
    FakeMounts &operator=(const FakeMounts &) = delete;
};
