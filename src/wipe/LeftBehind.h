#pragma once

#include "ExtentMap.h"

#include <cstdint>
#include <string>

// Old blocks a wipe left unwritten, kept per file so that what a later file of the same run
// writes in place can be taken out again, and the report says only what is true at its end.
//
// Plain C++ (no Qt): the privileged helper builds it too.
namespace SecureEraser {

// A stretch of one file system's disk.
struct Stretch
{
    std::uint64_t device = 0;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;

    friend bool operator==(const Stretch &, const Stretch &) = default;
};

// A file whose first overwrite pass was moved off some of the blocks its data lay in.
struct LeftBehind
{
    std::string path;
    std::uint64_t device = 0;
    // Bytes of the disk its data lay in, and bytes its overwrite wrote.
    std::uint64_t held = 0;
    std::uint64_t written = 0;
    // Its name could not be removed (it counts as overwritten and kept).
    bool kept = false;
    // Old blocks it shared with other files (or with itself), and old blocks of its own the
    // file system moved it off, that no file of the run has written in place since.
    Ranges shared;
    Ranges moved;

    friend bool operator==(const LeftBehind &, const LeftBehind &) = default;
};

} // namespace SecureEraser
