#include "HelperLimits.h"

#include "AllocationWatch.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace HelperLimits {

namespace {

constexpr qint64 kMegabyte = qint64(1024) * 1024;
// AddressSanitizer maps terabytes of shadow memory: under an address-space limit it dies at its
// first allocation. A build with it is bounded by the other limits only.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimited = false;
#else
constexpr bool kAddressSpaceLimited = true;
#endif
// Address space beyond a request's allowance, as much as its work needs: the libraries loaded
// on first use of a format, the answer being written, and thread stacks (a video decoder
// starts one per core; a picture's decoders a few). Any more is room a file that lies about
// its size decodes into: a HEIC saying 400 x 400 over 8000 x 7990 pixels took all of 256 MB.
// A picture request held at most 21 MB in all with its libraries (a JPEG read at 160 pixels,
// in a fresh process; a HEIC 16 MB): three times that.
constexpr qint64 kVideoHeadroom = 256 * kMegabyte;
constexpr qint64 kPictureHeadroom = 64 * kMegabyte;
constexpr qint64 kMostHeadroom = std::max(kVideoHeadroom, kPictureHeadroom);
// A process's processor time over its whole life: past it the process ends and the app starts
// a fresh one. A played video is held to this no more: its allowance renews with every frame
// decoded (VideoPlay), and a fixed total would end a long honest play (an hour of 4K60 10-bit
// video takes more).
constexpr rlim_t kLifetimeSeconds = 3600;

timer_t cpuTimer;
timespec requestStart = {};
qint64 addressAtStart = 0;
rlim_t hardAddress = RLIM_INFINITY;
// The soft limits in force, so a request that needs the same sets nothing.
rlim_t softCpu = 0;
rlim_t softAddress = 0;
// The request's allowance renews as it goes (a played video): not held to kLifetimeSeconds.
bool requestRenews = false;
qint64 requestHeadroom = kVideoHeadroom;

// Address space this close to its limit at a crash: an allocation (a thread's stack, a
// decoder's mapping) was refused for it.
constexpr qint64 kNearLimit = 32 * kMegabyte;

// The first number of a /proc/self file's line that starts with key ("VmPeak:"), or of the
// file when key is empty; -1 when absent. Async-signal-safe: no allocation, no stdio.
long long procNumber(const char *file, const char *key)
{
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[4096];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return -1;
    text[got] = '\0';
    const char *at = text;
    if (key[0] != '\0') {
        at = std::strstr(text, key);
        if (!at)
            return -1;
        at += std::strlen(key);
    }
    while (*at == ' ' || *at == '\t')
        ++at;
    if (*at < '0' || *at > '9')
        return -1;
    long long value = 0;
    while (*at >= '0' && *at <= '9')
        value = value * 10 + (*at++ - '0');
    return value;
}

qint64 addressSpaceNow()
{
    // /proc/self/statm: the first field is the size of the address space, in pages.
    std::FILE *statm = std::fopen("/proc/self/statm", "re");
    if (!statm)
        return -1;
    long long pages = -1;
    const int read = std::fscanf(statm, "%lld", &pages);
    std::fclose(statm);
    return read == 1 && pages >= 0 ? pages * ::sysconf(_SC_PAGESIZE) : -1;
}

void outOfTime(int)
{
    ::_exit(kExitTime);
}

void outOfMemory()
{
    ::_exit(kExitMemory);
}

bool nearTheLimit()
{
    const long long pages = procNumber("/proc/self/statm", "");
    return pages > 0 && softAddress > 0 &&
           qint64(pages) * ::sysconf(_SC_PAGESIZE) + kNearLimit >= qint64(softAddress);
}

// A crash: for memory when an allocation was refused or the address space is at its limit;
// otherwise the crash it is.
void crashed(int signal)
{
    if (AllocationWatch::failed() || nearTheLimit())
        ::_exit(kExitMemory);
    std::signal(signal, SIG_DFL);
    ::raise(signal);
}

// A stack of its own for crashed(): a thread that ran out of stack has none left.
alignas(16) char crashStack[64 * 1024];

void watchCrashes()
{
    stack_t stack = {};
    stack.ss_sp = crashStack;
    stack.ss_size = sizeof crashStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction onCrash = {};
    onCrash.sa_handler = crashed;
    onCrash.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&onCrash.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE})
        ::sigaction(signal, &onCrash, nullptr);
}

bool setLimit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    return ::setrlimit(resource, &limit) == 0;
}

} // namespace

bool applyHard(const DecodeBudget::Limits &limits)
{
    // Every thread allocates from one arena: each arena of its own reserves 64 MB of address
    // space, which the limit below would count.
    ::mallopt(M_ARENA_MAX, 1);
    // A picture's buffers go back to the system when freed, so a process idle after a large
    // picture holds no more than after a small one.
    ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    std::set_new_handler(outOfMemory);
    watchCrashes();
    // A write to a file fails (rather than ending the process) and the limit below refuses it.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction onTimer = {};
    onTimer.sa_handler = outOfTime;
    sigemptyset(&onTimer.sa_mask);
    ::sigaction(SIGUSR1, &onTimer, nullptr);
    sigevent event = {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGUSR1;
    if (::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &cpuTimer) != 0)
        return false;
    const qint64 held = addressSpaceNow();
    if (held < 0)
        return false;
    hardAddress = rlim_t(held + limits.memoryBytes + 2 * kMostHeadroom);
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && setLimit(RLIMIT_FSIZE, 0, 0) &&
           setLimit(RLIMIT_CORE, 0, 0) &&
           setLimit(RLIMIT_CPU, kLifetimeSeconds, RLIM_INFINITY) &&
           (!kAddressSpaceLimited || setLimit(RLIMIT_AS, hardAddress, hardAddress));
}

void beginRequest(const DecodeBudget::Allowance &allowance, Work work)
{
    requestRenews = work == Work::PlayedVideo;
    requestHeadroom = work == Work::Picture ? kPictureHeadroom : kVideoHeadroom;
    AllocationWatch::reset();
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &requestStart);
    addressAtStart = addressSpaceNow();
    allow(allowance);
}

void allow(const DecodeBudget::Allowance &allowance)
{
    // The timer, counted from the request's start.
    itimerspec at = {};
    const qint64 ns = qint64(requestStart.tv_nsec) + (allowance.cpuMs % 1000) * 1000000;
    at.it_value.tv_sec = requestStart.tv_sec + allowance.cpuMs / 1000 + ns / 1000000000;
    at.it_value.tv_nsec = long(ns % 1000000000);
    ::timer_settime(cpuTimer, TIMER_ABSTIME, &at, nullptr);
    // The kernel's own limit a little later, should the timer's signal not be taken.
    rlim_t seconds = rlim_t(requestStart.tv_sec + allowance.cpuMs / 1000 + 2);
    if (!requestRenews)
        seconds = std::min(seconds, kLifetimeSeconds);
    if (seconds != softCpu && setLimit(RLIMIT_CPU, seconds, RLIM_INFINITY))
        softCpu = seconds;
    if (kAddressSpaceLimited && addressAtStart > 0) {
        // In steps of a megabyte: what the process holds moves by pages from one request to
        // the next.
        const rlim_t soft = std::min(
            rlim_t((addressAtStart + allowance.memoryBytes + requestHeadroom) & ~(kMegabyte - 1)),
            hardAddress);
        if (soft != softAddress && setLimit(RLIMIT_AS, soft, hardAddress))
            softAddress = soft;
    }
}

void endRequest()
{
    const itimerspec off = {};
    ::timer_settime(cpuTimer, 0, &off, nullptr);
}

DecodeBudget::Allowance enforced(const DecodeBudget::Allowance &allowance)
{
    qint64 memory = allowance.memoryBytes + requestHeadroom;
    if (addressAtStart > 0 && hardAddress != RLIM_INFINITY)
        memory = std::min<qint64>(memory, qint64(hardAddress) - addressAtStart);
    return {allowance.cpuMs, memory};
}

DecodeBudget::Allowance spent()
{
    timespec now = {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    const qint64 cpuMs = (qint64(now.tv_sec) - requestStart.tv_sec) * 1000 +
                         (qint64(now.tv_nsec) - requestStart.tv_nsec) / 1000000;
    const long long peakKb = procNumber("/proc/self/status", "VmPeak:");
    const qint64 peak = peakKb > 0 && addressAtStart > 0 ? peakKb * 1024 - addressAtStart : 0;
    return {std::max<qint64>(cpuMs, 0), std::max<qint64>(peak, 0)};
}

void endIfOutOfMemory()
{
    if (AllocationWatch::failed() || nearTheLimit())
        endForMemory();
}

void endForMemory()
{
    ::_exit(kExitMemory);
}

} // namespace HelperLimits
