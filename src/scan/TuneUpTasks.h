#pragma once

#include "ScanItem.h"

#include <QList>
#include <QStringList>

// The tune-up list's scanner: eight fixed one-click fixes, each a command run as the user or
// with administrator rights. Builds constants only; touches nothing.
[[nodiscard]] QList<ScanItem> tuneUpTasks();

// The macOS tools the tasks stand on; a system with none of them is no Mac, and the tasks
// would only pretend to run there.
[[nodiscard]] QStringList tuneUpTools();
