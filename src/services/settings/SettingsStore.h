#pragma once

// The settings family: the user's settings, kept in memory and saved off the GUI thread.

#include <QString>
#include <QVariant>

// The user's settings (the QSettings file of organization and application "Korvane"), read once
// and then kept in memory. Reads never touch the disk; a change is kept at once and saved by a
// thread of its own, which writes a whole new file, flushes it and renames it into place (what
// QSettings itself does on this system) and folds a burst of changes into one save. Saving takes
// a lock file and flushes the disk, which can take seconds while a backup fills that disk: the
// GUI thread never does it. A save that fails (a full disk, a folder that can't be written) keeps
// its changes and is tried again, on the next change and a little later by itself; the log says
// why, once for each reason. Safe from any thread.
namespace SettingsStore {

[[nodiscard]] QVariant value(const QString &key, const QVariant &fallback = {});
[[nodiscard]] bool contains(const QString &key);
// Keeps the value and has it saved; false when the stored value was already that.
bool setValue(const QString &key, const QVariant &value);
// Forgets the key and has that saved; false when there was none.
bool remove(const QString &key);

// Blocks until every change made so far is on disk (or has failed to get there: then one more
// try, and the changes stay kept). For quitting and for tests that read the file itself.
void flush();
// Saves what is pending, then reads the store again from where QSettings now points: tests move
// the store into a throwaway home (QSettings::setPath) and write the file themselves.
void reload();

} // namespace SettingsStore
