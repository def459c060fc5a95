#pragma once

// The places family: the user's own folders (Desktop, Documents, Downloads, ...), wherever this
// system keeps them. Every tool that searches "the user's folders" takes them from here.

#include "HomeFolder.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

enum class UserFolder { Desktop, Documents, Downloads, Music, Pictures, Videos, Public };

namespace UserFolders {

// One folder of the user's and the name a list shows for it.
struct Place
{
    UserFolder kind = UserFolder::Desktop;
    QString name; // "Movies", or the folder's own name where the system names it ("Vidéos")
    QString path; // absolute, cleaned, no trailing slash

    friend bool operator==(const Place &, const Place &) = default;
};

// The home folder's folder of this kind by its macOS name ("Movies" for videos).
[[nodiscard]] QString macName(UserFolder kind);

// The folders a freedesktop user-dirs.dirs text names, in the order it names them (a kind
// named twice: the later line). A line reads XDG_<KIND>_DIR="<value>", the value either
// "$HOME", "$HOME/" and a path below it, or an absolute path, a backslash taking the
// character after it as it is. Anything else is no folder: a value of another form, a
// template folder, a path whose bytes are not text (read back it would name another folder),
// and a value that is the home folder itself (how the file says a kind is off) or a folder
// holding it (searched as "Videos" it would be the whole home or more). named (when given)
// gets every kind a line of that form names, whatever its folder.
[[nodiscard]] QList<Place> parseUserDirs(const QByteArray &text, const QString &home,
                                         QList<UserFolder> *named = nullptr);

// Where this system keeps that text for home: user-dirs.dirs in $XDG_CONFIG_HOME when home is
// this process's home folder and that is an absolute path, else in home's .config.
[[nodiscard]] QString userDirsFile(const QString &home);

// The user's folders of the kinds, in that order: for each, the home folder's folder of the
// macOS name, then the one user-dirs.dirs names for it when that is another; every path
// once. A kind the file does not name (or no file) has the freedesktop default beside the
// macOS name, as the desktop itself falls back to it: "~/Videos" for videos (the other
// defaults are the macOS names). Whether a folder exists is the caller's to find out.
// Reads user-dirs.dirs (a missing or unreadable one names nothing): call it off the GUI
// thread. On macOS only the macOS names.
[[nodiscard]] QList<Place> places(const QList<UserFolder> &kinds,
                                  const QString &home = homeFolder());
[[nodiscard]] QStringList paths(const QList<UserFolder> &kinds, const QString &home = homeFolder());

} // namespace UserFolders
