#pragma once

// Whether an allocation of the decoding process failed since the request began: its address
// space is bounded (HelperLimits), so a decoder that asks for more gets nothing, and what it
// does then (gives up, or dereferences the nothing and crashes) is a death for memory, not a
// damaged file. The process's malloc family is wrapped around the C library's own allocator
// to see it; nothing else about allocating changes.
namespace AllocationWatch {

void reset();
[[nodiscard]] bool failed();

} // namespace AllocationWatch
