#pragma once

#include <QByteArray>
#include <QList>

// A path typed into a chooser's folder field, turned into the absolute path it names, by
// bytes, the way a shell's cd reads it: "~" and "~/…" start at the home folder, any other
// path that does not start with "/" starts at the folder shown, "." is dropped and ".." steps
// back by name (never past "/"), and repeated or trailing slashes count as one or none.
// Nothing is looked up on disk: whether the path is there is the caller's question.
namespace TypedPath {

// shown: the folder the chooser shows, absolute; home: the home folder, absolute.
[[nodiscard]] QByteArray resolve(const QByteArray &typed, const QByteArray &shown,
                                 const QByteArray &home);

// The names of an absolute path from the top, "." and ".." taken by name (".." at the top
// stays there).
[[nodiscard]] QList<QByteArray> components(const QByteArray &absolute);

// An absolute path with "." and ".." taken by name and no repeated or trailing slash.
[[nodiscard]] QByteArray cleaned(const QByteArray &absolute);

} // namespace TypedPath
