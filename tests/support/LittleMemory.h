#pragma once

#include <QtGlobal>

#include <functional>

// Runs work in a child process, a fork of this one, whose address space may grow by at most
// headroom bytes past what this process maps now; true when work returned true there (false
// when it failed, threw or the child died). A reader that makes a buffer of the size it may
// read, rather than of what it reads, runs out in there, where nothing else is harmed. Only a
// buffer larger than 64 MiB is sure to need new address space: a smaller one may come from
// space the heap has mapped already (a thread's arena reserves 64 MiB at once).
[[nodiscard]] bool succeedsWithLittleMemory(const std::function<bool()> &work, qint64 headroom);
