#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>

namespace FuzzInput {

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace FuzzInput
