#pragma once

#include <cstddef>
#include <cstdint>

// Replays saved inputs through fuzz targets without libFuzzer. The targets that link the same
// libraries are compiled into one replay program; its first argument names the target.
namespace FuzzReplay {

struct Target
{
    const char *name;
    int (*entry)(const uint8_t *data, size_t size);
};

// <program> TARGET FOLDER-OR-FILE...: every file named or found in the folders, in name
// order. A crash or a failed check ends the process, and the test with it.
int run(int argc, char **argv, const Target *targets, size_t count);

} // namespace FuzzReplay
