#pragma once

#include "InstalledApp.h"
#include "ScanItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Where the leftovers search looks and what it may ask. The defaults are the
// real places and the user's own settings; tests point them at fixture trees.
struct LeftoversRoots
{
    QString home;                    // the user's home folder
    QStringList systemFolders;       // machine-wide folders searched by name
    QStringList systemLaunchFolders; // machine-wide LaunchAgents and LaunchDaemons
    uint uid = 0;                    // the user's id, for the GUI launch domain
    bool allowAutomation = false;    // whether System Events may be asked for login items
    // Whether the user can write into a folder: removal from one they can't needs the
    // administrator.
    std::function<bool(const QString &folder)> isWritable;
    // The apps installed now (the app searched for may be among them): what one of them owns
    // is never offered as another's leftover.
    QList<InstalledApp> installed;
    // Whether the system keeps per-app privacy grants that tccutil resets: macOS's alone, so
    // elsewhere no app is offered a reset that can't run.
#ifdef Q_OS_MACOS
    bool privacyGrants = true;
#else
    bool privacyGrants = false;
#endif

    // Lists the installed apps: call it off the GUI thread.
    [[nodiscard]] static LeftoversRoots current();
};

// Whether an entry name that matches app's bundle id belongs to another installed app
// instead: one whose id the name carries, when that id is longer (more specific) than app's
// or app's own id does not match the name at all. Ids compare by whole dot-separated parts,
// so the files of "com.vendor.app.helper" and "com.vendor.app-pro" are theirs, not those of
// "com.vendor.app".
[[nodiscard]] bool ownedByAnotherApp(const QString &candidate, const InstalledApp &app,
                                     const QList<InstalledApp> &installed);

// Every place outside its bundle where an app keeps files, state or
// registrations: Library entries, machine-wide files, launch jobs, installer
// receipts, privacy permissions, other copies Spotlight knows and login items,
// each with the command that removes it. Only lists and measures; blocks; never
// fails. An entry whose name is not text goes to the Trash by its bytes; where only a
// command line could remove it, it is left out and counted in unnamed.
[[nodiscard]] QList<ScanItem> findLeftovers(const InstalledApp &app,
                                            const LeftoversRoots &roots = LeftoversRoots::current(),
                                            int *unnamed = nullptr);

namespace LeftoverCommands {

// Bundle and package ids as Apple documents them: letters, digits, hyphens,
// underscores and periods. Anything else is never put into a command.
[[nodiscard]] bool isIdentifier(const QString &value);
// Whether text names id as a whole: no letter or digit right before or after
// it, so "com.vendor.app" is not found inside "com.vendor.application".
[[nodiscard]] bool containsWholeID(const QString &text, const QString &id);
// The whole identifiers of text that contain id as a whole (letters, digits, ".", "-" and
// "_" around it taken in, a final "." left out): "com.vendor.app.helper" for the id
// "com.vendor.app" in "<string>com.vendor.app.helper</string>".
[[nodiscard]] QStringList identifiersContaining(const QString &text, const QString &id);
// Whether a package id is the app's: its own id as a whole (sub-ids included),
// or the vendor's prefix with the app's name in it.
[[nodiscard]] bool packageBelongs(const QString &package, const QString &bundleID,
                                  const QString &appName);
// Whether a login item is the app's: the same name, or the name followed by a
// separator when the name is long enough to say something on its own.
[[nodiscard]] bool loginItemBelongs(const QString &item, const QString &appName);

[[nodiscard]] QString removePath(const QString &path);
[[nodiscard]] QString bootoutUserAgent(uint uid, const QString &path);
[[nodiscard]] QString bootoutSystemJob(const QString &path);
[[nodiscard]] QString forgetPackage(const QString &package);
[[nodiscard]] QString resetPrivacy(const QString &bundleID);
[[nodiscard]] QString deleteLoginItem(const QString &name);
[[nodiscard]] QString listPackages();
[[nodiscard]] QString findCopies(const QString &bundleID);
[[nodiscard]] QString listLoginItems();

// The login item names of System Events' comma-separated answer.
[[nodiscard]] QStringList parseLoginItems(const QString &output);

} // namespace LeftoverCommands
