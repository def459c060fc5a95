#pragma once

#include <QString>

// The runtime folder of this test process alone (XDG_RUNTIME_DIR points at it from before
// main() on), so the app's private temporary folder inside it is this process's own: a test
// that empties its private folder never takes the files of another test running beside it,
// or of the app, when test programs run directly rather than through CTest (which gives each
// test a folder of its own). Removed with what it holds when the process ends. Empty when no
// folder could be made (the environment is then left as it was).
[[nodiscard]] QString processRuntimeFolder();
