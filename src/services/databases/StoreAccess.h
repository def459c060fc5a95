#pragma once

#include <QString>

// Why another program's database gave nothing, so no screen blames a permission for a file
// that is not there, or for one that is there but holds something else.
namespace StoreAccess {

enum class State {
    Missing,    // no file at the path
    Unreadable, // there, but this user may not read it
    Readable,
};

[[nodiscard]] State stateOf(const QString &path);

// Whether reading such a file is a matter of Full Disk Access: only macOS has it.
[[nodiscard]] bool hasFullDiskAccess();

// What to say about a store that is there but may not be read; what names it ("the
// Messages database"). On macOS it asks for Full Disk Access, elsewhere it says the file's
// permissions keep it out.
[[nodiscard]] QString unreadableText(const QString &what);

} // namespace StoreAccess
