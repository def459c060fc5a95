#include "HeapInUse.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

std::optional<qint64> heapInUse()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#else
    return std::nullopt;
#endif
}
