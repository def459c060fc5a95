#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The user's runtime folder (XDG_RUNTIME_DIR) when it is one: an absolute path to a real
// folder (no link at its name) of this user's, with mode 0700. Nothing about it is changed:
// one that is not already so (a home folder open to others that XDG_RUNTIME_DIR points at) is
// not used, as Qt does not use it. Empty otherwise.
[[nodiscard]] QString userRuntimeFolder();

// The name of the mark the app leaves in the private folder it makes: a folder without it
// (one of the user's own by that name) is never used or cleared.
inline constexpr char kPrivateFolderMark[] = ".korvane-private-folder";

// The app's one private temporary folder: decrypted copies, thumbnails, playback copies,
// mount points and gathered files live here and nowhere else. It is made with mode 0700 as
// "korvane" in the user's runtime folder (see userRuntimeFolder) or, without one, as
// "korvane-<uid>" in the system temporary folder, and marked as the app's own (see
// kPrivateFolderMark). An existing one is used only when it is a real folder (not a link) of
// ours, closed to others and marked; where a folder that is not stands at that name, the next
// free of "<name>-2" ... "<name>-9", else a new randomly named folder for this process. No
// folder's mode is ever changed. Empty when no such folder can be made.
[[nodiscard]] QString privateTempFolder();

// The private folder on disk, for copies too large for the runtime folder (often a small
// memory file system): "korvane/private" in the user's cache folder, made and checked like
// the other (0700, a real folder of ours). Every folder on the way is opened one component at a
// time with no link followed (see LinkFreePath::makeFolder): nothing is made, closed or cleared
// through a link. Empty when no such folder can be made.
[[nodiscard]] QString privateDiskFolder();

// What stands in the way of the private folder on disk ("“~/.cache/korvane” is a link to
// “~/Documents/decoy”, not a real folder"), one sentence without its end; empty when nothing
// does (it is there and ours, or simply not there yet).
[[nodiscard]] QString privateDiskFolderRefusal();

// A folder at path that only we may enter: made with mode 0700 when missing, used when it is a
// real folder (not a link) that we own and others may not enter (its mode is never changed),
// all through a descriptor opened with no link followed at its name. Empty otherwise.
[[nodiscard]] QString ownClosedFolder(const QString &path);

// Removes everything inside the private folder (but its mark) and the one on disk (not the
// folders themselves), through the folders held open: a link in a folder's place is never cleared
// through, and another file system mounted inside is left alone. The running app calls it once at
// start, after it knows it is the only copy running.
void clearPrivateTempFolder();

// The app's last clean-up, as it goes once its work has stopped: the folders are closed (nothing
// is made, written or taken as inside them any more, so work still finishing writes nothing
// there), then cleared as clearPrivateTempFolder() clears them.
void closeAndClearPrivateTempFolder();
// For tests, which quit more than once in one process.
void reopenPrivateTempFolder();

// A new folder inside the private one ("<prefix>" and six random characters, mode 0700);
// none when it cannot be made.
[[nodiscard]] std::optional<QString> makePrivateTempFolder(const QString &prefix);

// The same for something of about `bytes` bytes: in the private folder when its file system
// has room for them (and a margin), otherwise in the private folder on disk when that has
// room; none when neither has, so a copy is never begun that can't be finished.
[[nodiscard]] std::optional<QString> makePrivateTempFolder(const QString &prefix, qint64 bytes);

// The bytes free to us on the file system that holds a folder (statvfs); none when unknown.
// Tests stand in for it to play a full disk; an empty function puts statvfs back.
using RoomProbe = std::function<std::optional<qint64>(const QString &folder)>;
void setRoomProbe(RoomProbe probe);

// A new file inside the private folder ("<prefix>", six random characters, then suffix),
// created empty with mode 0600 and never replacing anything; none when it cannot be made.
[[nodiscard]] std::optional<QString> makePrivateTempFile(const QString &prefix,
                                                         const QString &suffix = {});

// Writes bytes to a new file that only we can read (0600); never replaces an existing file or
// follows a link. False (nothing left behind) when any of it fails.
[[nodiscard]] bool writePrivateFile(const QString &path, const QByteArray &bytes);

// Whether path lies inside the private folder or the one on disk (after resolving "." and
// ".."); used by sweeps so they never remove anything of anyone else.
[[nodiscard]] bool isInPrivateTempFolder(const QString &path);

// Removes one file or folder (a link itself, never what it points to), but only when it lies
// inside the private folder or the one on disk; false otherwise or when removal failed.
bool removePrivateTempItem(const QString &path);
