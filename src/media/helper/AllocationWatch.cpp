#include "AllocationWatch.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace {

std::atomic<bool> failedSinceReset = false;

[[maybe_unused]] void *seen(void *allocated, size_t size)
{
    if (!allocated && size > 0)
        failedSinceReset.store(true, std::memory_order_relaxed);
    return allocated;
}

[[maybe_unused]] bool powerOfTwo(size_t value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

} // namespace

namespace AllocationWatch {

void reset()
{
    failedSinceReset.store(false, std::memory_order_relaxed);
}

bool failed()
{
    return failedSinceReset.load(std::memory_order_relaxed);
}

} // namespace AllocationWatch

// The C library's allocator under its own names; the wrappers below take the public ones for
// this program and every library it loads (the decoders call malloc and posix_memalign).
// AddressSanitizer takes those names itself (a build with it watches every allocation its own
// way), so there they are left to it.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *old, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);

void *malloc(size_t size)
{
    return seen(__libc_malloc(size), size);
}

void *calloc(size_t count, size_t size)
{
    return seen(__libc_calloc(count, size), count * size);
}

void *realloc(void *old, size_t size)
{
    return seen(__libc_realloc(old, size), size);
}

void *memalign(size_t alignment, size_t size)
{
    return seen(__libc_memalign(alignment, size), size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    return seen(__libc_memalign(alignment, size), size);
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    if (alignment % sizeof(void *) != 0 || !powerOfTwo(alignment))
        return EINVAL;
    void *allocated = seen(__libc_memalign(alignment, size), size);
    if (!allocated && size > 0)
        return ENOMEM;
    *out = allocated;
    return 0;
}

void *valloc(size_t size)
{
    return seen(__libc_valloc(size), size);
}

void *pvalloc(size_t size)
{
    return seen(__libc_pvalloc(size), size);
}
}
#endif
