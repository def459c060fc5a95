#pragma once

#include <QtGlobal>

#include <optional>

// The bytes the process's heap has handed out and not had back (big blocks included); none
// where the C library doesn't say.
[[nodiscard]] std::optional<qint64> heapInUse();
