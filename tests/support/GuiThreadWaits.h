#pragma once

#include <QList>
#include <QString>

// Every wait of the GUI thread on the disk or on a child while a screen is watched, wherever it
// comes from: a flush (fsync, fdatasync, syncfs, sync_file_range), a lock file (flock, lockf), a
// child waited for (waitpid, waitid, wait4), and a blocking runner the app asked for there (which
// the runner refuses). The C library's functions are taken over in the test program itself, so
// the calls Qt and the other libraries make are seen too. Such a wait may be short here; on a disk
// that a backup is filling it takes seconds, so it fails the test however short it was.
//
// The stall watchdog turns it on while a Watch lives and off inside an Exempt (the test's own
// setting up), and fails the running test with each wait's stack when its loop next answers.
//
// KORVANE_GUI_FILE_TRACE=FILE in the environment also notes every call that reaches the file
// system on the watched GUI thread (a status, an open, a listing, a close of a file) and appends
// each different stack to FILE when the watch ends: for finding them, not a check (Qt's own
// first loads of plugins and fonts are among them).
namespace GuiThreadWaits {

struct Wait
{
    QString what;
    QString stack;
};

// For the watchdog: a watch began or ended on the GUI thread (nested ones count), an Exempt
// began or ended.
void watch(bool begin);
void exempt(bool begin);

// The waits seen since the last call, with their stacks; forgotten once taken.
[[nodiscard]] QList<Wait> take();
// How many waits were seen in this program so far (taken or not).
[[nodiscard]] int seen();
// One line per wait and its stack, for a failure message.
[[nodiscard]] QString report(const QList<Wait> &waits);

} // namespace GuiThreadWaits
