#pragma once

// The GUI thread draws every frame and answers every click: it never waits for a child
// process or for the disk (a flush, a lock file), which on a machine whose disk a backup is
// filling takes seconds. The blocking runners ask here before they wait, and refuse the GUI
// thread.
namespace GuiThread {

// Whether the calling thread is the thread of a GUI application (a program without a GUI has
// no such thread: its main thread may wait as it likes).
[[nodiscard]] bool isCurrent();

// Called with what would have been waited for ("a child process", ...) when the GUI thread
// asks for such a wait. Tests set one that fails the test, naming the caller; the app's logs
// the refusal.
using WaitHandler = void (*)(const char *what);
void setWaitHandler(WaitHandler handler);

// True, after telling the handler, when the caller is on the GUI thread: the caller then
// doesn't wait and reports that it did nothing.
[[nodiscard]] bool refuseWait(const char *what);

} // namespace GuiThread
