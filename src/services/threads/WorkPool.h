#pragma once

class QThreadPool;

// The app's background work (scans, reads, hashing, decoding of records) runs in this pool,
// not in Qt's global one: Qt's software painter splits every large translucent fill across
// the global pool and waits for it on the GUI thread, so a global pool busy with long tasks
// held the window's frames back (one 800x600 fill took over a second instead of 7 ms). As
// many workers as the machine has cores; what is still running when the app ends is waited
// for, as Qt does for its own pool.
[[nodiscard]] QThreadPool *workPool();
