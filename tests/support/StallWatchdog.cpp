#include "StallWatchdog.h"

#include "GuiThreadWaits.h"
#include "TestBatch.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>

namespace StallWatchdog {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// How often the loop is asked once it has answered: often enough to see a hold a little
// past the limit, rare enough to cost the loop nothing.
constexpr milliseconds kBeat{25};
// A hold this long has the other threads' waits for a processor looked at (a beat answered
// sooner costs nothing more), and again this often once it has passed the limit.
constexpr milliseconds kOthersFrom{50};
constexpr milliseconds kOthersLook{100};
constexpr int kMaxFrames = 160;

// The stack sample: the watcher asks the GUI thread for it by a signal, and the handler
// writes it here (backtrace() is safe there once it has been called before, which loads
// its unwinder).
void *g_frames[kMaxFrames];
std::atomic<int> g_frameCount{-1};
// The thread asked: another that answers late (it could not run when asked) leaves the frames
// alone.
std::atomic<pid_t> g_sampleTarget{0};

void sampleHandler(int)
{
    if (g_sampleTarget.load(std::memory_order_acquire) != gettid())
        return;
    g_frameCount.store(backtrace(g_frames, kMaxFrames), std::memory_order_release);
}

int sampleSignal()
{
    return SIGRTMIN + 5;
}

std::atomic<int> g_holdsNoticed{0};
std::atomic<int> g_holdsSampled{0};
// The limit an Allowance raised it to, and why (0: none).
std::atomic<qint64> g_allowedMs{0};
QString g_allowedFor;
int g_stallsSeen = 0;
QString g_lastReport;

// KORVANE_STALL_PROFILE_MS=N: every hold past N ms is sampled as it goes, and at the end of
// each test function the longest one it held is told (stderr, and appended to the file
// KORVANE_STALL_PROFILE_FILE names), with what the GUI thread was doing during it. For
// choosing the limit and finding what to make cheaper; off (0) unless asked for.
milliseconds profileFrom()
{
    bool ok = false;
    const int from = qEnvironmentVariableIntValue("KORVANE_STALL_PROFILE_MS", &ok);
    return milliseconds(ok && from > 0 ? from : 0);
}

struct LongestHold
{
    QByteArray where;
    milliseconds held{};
    milliseconds worked{};
    QStringList stacks;
};

// The longest hold of the test function running, told when the next one begins (or the
// program ends). On the GUI thread only.
class Profile
{
public:
    ~Profile() { tell(); }

    void entered(const QByteArray &function)
    {
        if (function == m_function)
            return;
        tell();
        m_function = function;
    }

    void held(const QByteArray &where, milliseconds held, milliseconds worked,
              const QStringList &stacks)
    {
        if (held > m_longest.held)
            m_longest = {where, held, worked, stacks};
    }

private:
    void tell()
    {
        if (m_longest.held.count() > 0) {
            QByteArray text = "StallWatchdog: longest hold " +
                              QByteArray::number(qint64(m_longest.held.count())) +
                              " ms (its own work " +
                              QByteArray::number(qint64(m_longest.worked.count())) + " ms) in " +
                              m_longest.where + '\n';
            for (int i = 0; i < m_longest.stacks.size(); ++i)
                text += "  sample " + QByteArray::number(i + 1) + ":\n" +
                        m_longest.stacks[i].toLocal8Bit() + '\n';
            std::fputs(text.constData(), stderr);
            if (const QString file = qEnvironmentVariable("KORVANE_STALL_PROFILE_FILE");
                !file.isEmpty()) {
                // One write of the whole record: programs running at once don't interleave.
                const int fd = ::open(QFile::encodeName(file).constData(),
                                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    static_cast<void>(::write(fd, text.constData(), size_t(text.size())));
                    ::close(fd);
                }
            }
        }
        m_longest = {};
    }

    QByteArray m_function;
    LongestHold m_longest;
};

Profile &profile()
{
    static Profile p;
    return p;
}

QString demangled(const char *name)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return status == 0 && plain ? QString::fromLatin1(plain.get()) : QString::fromLatin1(name);
}

// The test program's own functions (the app's code and the test's), which are not in its
// dynamic symbol table: read from its full symbol table once, when a first stack is told.
class ProgramSymbols
{
public:
    ProgramSymbols()
    {
        QFile file(QStringLiteral("/proc/self/exe"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const uchar *bytes = file.map(0, file.size());
        if (!bytes || file.size() < qint64(sizeof(Elf64_Ehdr)))
            return;
        const auto *header = reinterpret_cast<const Elf64_Ehdr *>(bytes);
        if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
            header->e_ident[EI_CLASS] != ELFCLASS64 ||
            header->e_shoff + quint64(header->e_shnum) * sizeof(Elf64_Shdr) > quint64(file.size()))
            return;
        m_relative = header->e_type == ET_DYN;
        const auto *sections = reinterpret_cast<const Elf64_Shdr *>(bytes + header->e_shoff);
        for (int i = 0; i < header->e_shnum; ++i) {
            const Elf64_Shdr &table = sections[i];
            if (table.sh_type != SHT_SYMTAB || table.sh_link >= header->e_shnum)
                continue;
            const Elf64_Shdr &names = sections[table.sh_link];
            if (table.sh_offset + table.sh_size > quint64(file.size()) ||
                names.sh_offset + names.sh_size > quint64(file.size()))
                continue;
            const auto *symbols = reinterpret_cast<const Elf64_Sym *>(bytes + table.sh_offset);
            const auto *text = reinterpret_cast<const char *>(bytes + names.sh_offset);
            for (quint64 s = 0; s < table.sh_size / sizeof(Elf64_Sym); ++s) {
                const Elf64_Sym &symbol = symbols[s];
                if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_value != 0 &&
                    symbol.st_name < names.sh_size)
                    m_functions[symbol.st_value] = {symbol.st_size, text + symbol.st_name, {}};
            }
        }
        // The names are kept as copies: the mapping goes with the file.
        for (auto &[address, function] : m_functions)
            function.name = demangled(function.raw.c_str());
    }

    // The function holding address (base: where the program was loaded); empty when none.
    [[nodiscard]] QString nameOf(quintptr address, quintptr base) const
    {
        const quintptr key = m_relative ? address - base : address;
        auto after = m_functions.upper_bound(key);
        if (after == m_functions.begin())
            return {};
        const auto &[start, function] = *std::prev(after);
        return key < start + std::max<quint64>(function.size, 1) ? function.name : QString();
    }

private:
    struct Function
    {
        quint64 size = 0;
        std::string raw;
        QString name;
    };
    std::map<quintptr, Function> m_functions;
    bool m_relative = true;
};

const ProgramSymbols &programSymbols()
{
    static const ProgramSymbols program;
    return program;
}

QString describeFrame(void *address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return QStringLiteral("0x%1").arg(quintptr(address), 0, 16);
    const QString module = QString::fromLocal8Bit(info.dli_fname).section(u'/', -1);
    if (info.dli_sname)
        return demangled(info.dli_sname) + QStringLiteral("  (") + module + u')';
    const ProgramSymbols &program = programSymbols();
    Dl_info self{};
    if (dladdr(reinterpret_cast<void *>(&describeFrame), &self) &&
        self.dli_fbase == info.dli_fbase) {
        const QString name = program.nameOf(quintptr(address), quintptr(info.dli_fbase));
        if (!name.isEmpty())
            return name;
    }
    return module + QStringLiteral("+0x") +
           QString::number(quintptr(address) - quintptr(info.dli_fbase), 16);
}

// The C library names one call several ways (open, open64, __open64_nocancel, __libc_pread64):
// its plain name is what is left of them.
QString plainCallName(const QString &cFunction)
{
    QString name = cFunction;
    while (name.startsWith(u'_'))
        name.remove(0, 1);
    for (const QLatin1String prefix : {QLatin1String("GI___"), QLatin1String("libc_")})
        if (name.startsWith(prefix))
            name.remove(0, prefix.size());
    if (name.endsWith(QLatin1String("_nocancel")))
        name.chop(9);
    if (name.endsWith(QLatin1String("64")))
        name.chop(2);
    return name;
}

// The file call a sample caught the thread in: the C library's frames at the top of its stack
// (the call itself, and what of the library's own it went through), the first that names a
// file call; empty when none does (a lock, a poll, the thread's own work).
QString diskCallOf(void *const *frames, int count)
{
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        if (!dladdr(frames[i], &info) || !info.dli_fname ||
            !QByteArray(info.dli_fname).contains("/libc.so"))
            return {};
        if (info.dli_sname && isDiskCall(QString::fromLatin1(info.dli_sname)))
            return plainCallName(QString::fromLatin1(info.dli_sname));
    }
    return {};
}

// Fails the running test with every wait of the GUI thread on the disk or a child seen since
// the last look (GuiThreadWaits): on the GUI thread, when its loop answers or a watch ends.
void failOnWaits()
{
    const QList<GuiThreadWaits::Wait> waits = GuiThreadWaits::take();
    if (waits.isEmpty())
        return;
    const QString message = GuiThreadWaits::report(waits);
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    else
        std::fprintf(stderr, "FAIL!  : %s\n", qPrintable(message));
}

// What a thread's clocks read: the time passed, the time it ran on a processor and the time
// it stood ready to run while other threads had the processors (the scheduler's own counts,
// /proc/.../schedstat); the last two stay zero where the kernel keeps none.
struct Clocks
{
    nanoseconds passed{};
    nanoseconds ran{};
    nanoseconds queued{};
    // Of queued, the part the app's other threads it waited on waited for a processor (set
    // when a hold is judged; zero in a reading).
    nanoseconds othersQueued{};

    Clocks operator-(const Clocks &o) const
    {
        return {passed - o.passed, ran - o.ran, queued - o.queued};
    }
    Clocks &operator+=(const Clocks &o)
    {
        passed += o.passed;
        ran += o.ran;
        queued += o.queued;
        return *this;
    }
    // Held, whether working or waiting, less the waiting for a processor.
    [[nodiscard]] milliseconds held() const { return duration_cast<milliseconds>(passed - queued); }
    [[nodiscard]] milliseconds worked() const { return duration_cast<milliseconds>(ran); }
};

class ThreadClocks
{
public:
    explicit ThreadClocks(pid_t thread)
        : m_fd(::open(QByteArray("/proc/self/task/" + QByteArray::number(thread) + "/schedstat")
                          .constData(),
                      O_RDONLY | O_CLOEXEC))
    {
    }
    ~ThreadClocks()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ThreadClocks(const ThreadClocks &) = delete;
    ThreadClocks &operator=(const ThreadClocks &) = delete;

    [[nodiscard]] Clocks now() const
    {
        Clocks clocks{Clock::now().time_since_epoch(), {}, {}};
        char text[128];
        const ssize_t got = m_fd >= 0 ? ::pread(m_fd, text, sizeof text - 1, 0) : -1;
        if (got <= 0) {
            // No counts from the kernel: all the time passed counts as work.
            clocks.ran = clocks.passed;
            return clocks;
        }
        text[got] = 0;
        char *end = nullptr;
        clocks.ran = nanoseconds(std::strtoull(text, &end, 10));
        clocks.queued = nanoseconds(std::strtoull(end, nullptr, 10));
        return clocks;
    }

private:
    const int m_fd;
};

// The time each thread of the process's thread pools has stood ready to run while others had
// the processors, read from the kernel's counts (the second figure of .../schedstat) of every
// thread named as QThreadPool names its threads, but those left out. The files are kept open
// between reads; a thread gone is dropped.
class OtherThreadsQueued
{
public:
    OtherThreadsQueued() = default;
    ~OtherThreadsQueued()
    {
        for (const auto &[thread, fd] : m_files)
            ::close(fd);
    }
    OtherThreadsQueued(const OtherThreadsQueued &) = delete;
    OtherThreadsQueued &operator=(const OtherThreadsQueued &) = delete;

    [[nodiscard]] std::map<pid_t, nanoseconds> now(pid_t leftOut, pid_t alsoLeftOut)
    {
        std::map<pid_t, nanoseconds> queued;
        std::map<pid_t, int> seen;
        DIR *tasks = ::opendir("/proc/self/task");
        if (!tasks)
            return queued;
        while (const dirent *entry = ::readdir(tasks)) {
            const pid_t thread = pid_t(std::atoi(entry->d_name));
            if (thread <= 0 || thread == leftOut || thread == alsoLeftOut)
                continue;
            // A thread takes its name as it starts: read until it is a pool's.
            if (!m_pooled.contains(thread)) {
                QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(thread));
                if (!comm.open(QIODevice::ReadOnly) ||
                    comm.readAll().trimmed() != QByteArrayLiteral("Thread (pooled)"))
                    continue;
                m_pooled.insert(thread);
            }
            int fd = -1;
            if (const auto known = m_files.find(thread); known != m_files.end()) {
                fd = known->second;
                m_files.erase(known);
            } else {
                fd =
                    ::open(QByteArray("/proc/self/task/" + QByteArray(entry->d_name) + "/schedstat")
                               .constData(),
                           O_RDONLY | O_CLOEXEC);
            }
            if (fd < 0)
                continue;
            seen[thread] = fd;
            char text[128];
            const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
            if (got <= 0)
                continue;
            text[got] = 0;
            char *end = nullptr;
            static_cast<void>(std::strtoull(text, &end, 10));
            queued[thread] = nanoseconds(std::strtoull(end, nullptr, 10));
        }
        ::closedir(tasks);
        for (const auto &[thread, fd] : m_files) {
            ::close(fd);
            m_pooled.remove(thread);
        }
        m_files = std::move(seen);
        return queued;
    }

    // The longest any one thread stood ready to run between two reads (a thread new since
    // the first, all of its own).
    [[nodiscard]] static nanoseconds longest(const std::map<pid_t, nanoseconds> &before,
                                             const std::map<pid_t, nanoseconds> &after)
    {
        nanoseconds longest{};
        for (const auto &[thread, queued] : after) {
            const auto earlier = before.find(thread);
            longest = std::max(
                longest, queued - (earlier == before.end() ? nanoseconds{} : earlier->second));
        }
        return longest;
    }

private:
    std::map<pid_t, int> m_files;
    QSet<pid_t> m_pooled;
};

struct Stall
{
    Clocks clocks;
    QByteArray where;
    QString stack;
    // The C library's file call the sample found the thread in, if any (diskCallOf).
    QString diskCall;
    // When it waited on a lock: the other threads' stacks then (one of them holds it).
    QString others;
};

// What a sample of the GUI thread shows: its stack as reports show it, the file call it was
// in, and the other threads' stacks when it waited on a lock.
struct Sample
{
    QString stack;
    QString diskCall;
    QString others;
};

// Whether a stack, as reports show it, waits on a lock.
bool waitsOnALock(const QString &stack)
{
    for (const QLatin1String wait :
         {QLatin1String("__lll_lock_wait"), QLatin1String("QBasicMutex::lockInternal"),
          QLatin1String("QRecursiveMutex::"), QLatin1String("pthread_mutex_lock"),
          QLatin1String("pthread_rwlock_"), QLatin1String("QReadWriteLock::")})
        if (stack.contains(wait))
            return true;
    return false;
}

class Watcher;

// Lives on the GUI thread and answers the heartbeat.
class Answerer : public QObject
{
public:
    class Beat : public QEvent
    {
    public:
        explicit Beat(quint64 number) : QEvent(type()), number(number) {}
        static QEvent::Type type()
        {
            static const auto registered = QEvent::Type(QEvent::registerEventType());
            return registered;
        }
        const quint64 number;
    };

    explicit Answerer(Watcher *watcher) : m_watcher(watcher) {}
    bool event(QEvent *e) override;

private:
    Watcher *m_watcher;
};

class Watcher
{
public:
    Watcher()
        : m_guiThread(pthread_self()), m_guiThreadId(gettid()), m_guiClocks(m_guiThreadId),
          m_limit(readLimit()), m_profileFrom(profileFrom()),
          m_answerer(std::make_unique<Answerer>(this))
    {
        // Loads the unwinder now, outside any signal handler.
        void *warm[2];
        static_cast<void>(backtrace(warm, 2));
        struct sigaction action = {};
        action.sa_handler = &sampleHandler;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(sampleSignal(), &action, nullptr);
        noteWhere();
        // The first beat goes out now: the watch covers the GUI thread from the moment it is
        // made, and a watch ended before its thread got going has one beat to account for.
        {
            std::lock_guard lock(m_mutex);
            postBeat();
        }
        m_thread = std::thread([this] { run(); });
    }

    ~Watcher()
    {
        std::optional<Stall> stall;
        std::optional<Clocks> profiled;
        QStringList stacks;
        // Read before the lock: a wait for it is no hold of the screen's (answered()).
        const Clocks endedAt = m_guiClocks.now();
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            // Ended on the GUI thread: a beat still unanswered was held until now.
            if (!m_answered) {
                stall = stallNow(endedAt);
                if (m_profileFrom.count() > 0) {
                    profiled = ownClocks(endedAt) - m_posted;
                    stacks = m_profileStacks;
                }
            }
        }
        m_wake.notify_all();
        m_thread.join();
        if (profiled && profiled->held() >= m_profileFrom)
            profile().held(whereNow(), profiled->held(), profiled->worked(), stacks);
        if (stall)
            fail(*stall);
    }

    Watcher(const Watcher &) = delete;
    Watcher &operator=(const Watcher &) = delete;

    [[nodiscard]] milliseconds limit() const { return m_limit; }
    // The limit with any Allowance in force.
    [[nodiscard]] milliseconds limitNow() const
    {
        return std::max(m_limit, milliseconds(g_allowedMs.load()));
    }

    // On the GUI thread: a beat came back.
    void answered(quint64 beat)
    {
        std::optional<Stall> stall;
        std::optional<Clocks> profiled;
        QStringList stacks;
        // The hold ends here, as the loop answers, not once the lock below is taken: the
        // watcher holds it a moment at a time, and on a loaded machine may wait for a processor
        // meanwhile, which held the GUI thread with no sample and next to no work of its own.
        const Clocks answeredAt = m_guiClocks.now();
        {
            std::lock_guard lock(m_mutex);
            if (beat != m_beat)
                return;
            m_answered = true;
            stall = stallNow(answeredAt);
            if (m_profileFrom.count() > 0) {
                profiled = ownClocks(answeredAt) - m_posted;
                stacks = m_profileStacks;
            }
        }
        m_wake.notify_all();
        noteWhere();
        failOnWaits();
        if (profiled && profiled->held() >= m_profileFrom)
            profile().held(whereNow(), profiled->held(), profiled->worked(), stacks);
        if (stall)
            fail(*stall);
    }

    // On the GUI thread: the beat still out is answered now, so that a hold made while an
    // Allowance lives is judged by it even when the test goes back to its loop only after the
    // Allowance ended (a wait made on purpose, with nothing after it in the test's block).
    void answerNow()
    {
        if (QThread::currentThread() == m_answerer->thread())
            QCoreApplication::sendPostedEvents(m_answerer.get(), Answerer::Beat::type());
    }

    // On the GUI thread: an Exempt began or ended.
    void exempt(bool begin)
    {
        // Either way the wait for the lock is the Exempt's, not the screen's.
        const Clocks began = m_guiClocks.now();
        std::lock_guard lock(m_mutex);
        if (begin && m_exemptDepth++ == 0)
            m_exemptBegan = began;
        else if (!begin && m_exemptDepth > 0 && --m_exemptDepth == 0)
            m_exempted += m_guiClocks.now() - m_exemptBegan;
    }

private:
    static milliseconds readLimit()
    {
        bool ok = false;
        const int fromEnvironment = qEnvironmentVariableIntValue("KORVANE_STALL_LIMIT_MS", &ok);
        if (ok && fromEnvironment > 0)
            return milliseconds(fromEnvironment);
#ifdef KORVANE_STALL_LIMIT_MS
        return milliseconds(KORVANE_STALL_LIMIT_MS);
#else
        return kDefaultLimit;
#endif
    }

    // The GUI thread's clocks (as read now, or at now) with the time in Exempts taken out.
    // Under the lock.
    [[nodiscard]] Clocks ownClocks() const
    {
        return ownClocks(m_guiClocks.now());
    }
    [[nodiscard]] Clocks ownClocks(const Clocks &now) const
    {
        Clocks exempted = m_exempted;
        if (m_exemptDepth > 0)
            exempted += now - m_exemptBegan;
        return now - exempted;
    }

    // The stall the beat outstanding makes, if it has held past the limit until now (the GUI
    // thread's clocks as read then). Under the lock.
    std::optional<Stall> stallNow(const Clocks &now)
    {
        Clocks since = ownClocks(now) - m_posted;
        if (since.held() <= limitNow())
            return std::nullopt;
        // The GUI thread waited on the semaphore of work it gave a thread pool whose threads
        // themselves waited for a processor (Qt's raster engine splits a large fill over the
        // global pool's threads and waits for them all there): that wait is load, as the GUI
        // thread's own wait for a processor is. Counted as such up to the longest any one
        // pool thread stood ready to run meanwhile (the parts run side by side), never past
        // the time the GUI thread spent waiting. Only that wait: a thread of the pool working
        // for someone else may stand waiting too while the GUI thread waits on a read.
        const nanoseconds waited = since.passed - since.ran - since.queued;
        if (waited > nanoseconds{} && m_othersSeen &&
            m_stallStack.contains(QLatin1String("QSemaphore::acquire"))) {
            const nanoseconds othersQueued = std::max(
                m_othersLongest, OtherThreadsQueued::longest(m_othersPosted, othersQueuedNow()));
            since.queued += std::min(othersQueued, waited);
            since.othersQueued = std::min(othersQueued, waited);
            if (since.held() <= limitNow())
                return std::nullopt;
        }
        ++g_stallsSeen;
        return Stall{since, m_stallWhere.isEmpty() ? m_where : m_stallWhere, m_stallStack,
                     m_stallDiskCall, m_stallOthers};
    }

    // The test function and data row the GUI thread is in now, kept for when it stops
    // answering (QtTest's own record is the GUI thread's to read).
    static QByteArray whereNow()
    {
        QByteArray where;
        if (const char *function = QTest::currentTestFunction()) {
            const char *test = TestBatch::testClass();
            where = (test ? QByteArray(test)
                          : QByteArray(QTest::currentAppName() ? QTest::currentAppName() : "")
                                .split('/')
                                .last()) +
                    "::" + function + "()";
            if (const char *tag = QTest::currentDataTag(); tag && *tag)
                where += QByteArray(" [") + tag + ']';
        } else {
            where = "(between test functions)";
        }
        return where;
    }

    void noteWhere()
    {
        const QByteArray where = whereNow();
        if (m_profileFrom.count() > 0)
            profile().entered(where.left(where.indexOf("()") + 2));
        std::lock_guard lock(m_mutex);
        m_where = where;
    }

    Sample sampleGuiThread()
    {
        // The handler runs as soon as the thread is scheduled again.
        const int count = askForStack(m_guiThreadId, 400);
        if (count == -2)
            return {QStringLiteral("    (no stack: the GUI thread could not be asked)"), {}, {}};
        if (count < 0)
            return {
                QStringLiteral("    (no stack: the GUI thread did not answer the sample)"), {}, {}};
        const QString diskCall = diskCallOf(g_frames + 2, count - 2);
        const QString stack = stackLines(count);
        return {stack, diskCall, waitsOnALock(stack) ? sampleOtherThreads() : QString()};
    }

    // Asks a thread of the process for its stack and waits up to tries * 5 ms for it; the
    // frames' count (in g_frames), -1 when it did not answer, -2 when it could not be asked.
    int askForStack(pid_t thread, int tries)
    {
        g_frameCount.store(-1, std::memory_order_release);
        g_sampleTarget.store(thread, std::memory_order_release);
        if (::syscall(SYS_tgkill, ::getpid(), thread, sampleSignal()) != 0)
            return -2;
        for (int i = 0; i < tries && g_frameCount.load(std::memory_order_acquire) < 0; ++i)
            std::this_thread::sleep_for(milliseconds(5));
        return g_frameCount.load(std::memory_order_acquire);
    }

    // The other threads' stacks, for a GUI thread that waits on a lock: one of them holds it.
    QString sampleOtherThreads()
    {
        QStringList parts;
        DIR *tasks = ::opendir("/proc/self/task");
        if (!tasks)
            return {};
        std::vector<pid_t> threads;
        while (const dirent *entry = ::readdir(tasks))
            if (const pid_t thread = pid_t(std::atoi(entry->d_name));
                thread > 0 && thread != m_guiThreadId && thread != m_watcherThreadId.load())
                threads.push_back(thread);
        ::closedir(tasks);
        for (const pid_t thread : threads) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(thread));
            const QString name = comm.open(QIODevice::ReadOnly)
                                     ? QString::fromLocal8Bit(comm.readAll().trimmed())
                                     : QString();
            const int count = askForStack(thread, 20);
            parts << QStringLiteral("  thread %1 (%2):\n").arg(thread).arg(name) +
                         (count < 0 ? QStringLiteral("    (did not answer: it could not run, or "
                                                     "waits where a signal can't reach it)")
                                    : stackLines(count));
        }
        return parts.join(u'\n');
    }

    // The frames of the last answer, as reports show them.
    static QString stackLines(int count)
    {
        QStringList lines;
        QString previous;
        int repeats = 0;
        const auto flush = [&] {
            if (repeats > 0)
                lines.append(QStringLiteral("      (%1 more like it)").arg(repeats));
            repeats = 0;
        };
        // The first frames are the handler's and the signal trampoline's.
        for (int i = 2; i < count; ++i) {
            const QString frame = describeFrame(g_frames[i]);
            if (frame == previous) {
                ++repeats;
                continue;
            }
            flush();
            previous = frame;
            lines.append(QStringLiteral("    ") + frame);
        }
        flush();
        return lines.join(u'\n');
    }

    static QString report(const Stall &stall, milliseconds limit)
    {
        const QString allowed = g_allowedMs.load() > 0 && !g_allowedFor.isEmpty()
                                    ? QStringLiteral(", allowed for ") + g_allowedFor
                                    : QString();
        const qint64 othersQueued = duration_cast<milliseconds>(stall.clocks.othersQueued).count();
        const QString notCounted =
            othersQueued > 0
                ? QStringLiteral(" (not counted: %1 ms the app's own threads it waited on "
                                 "stood waiting for a processor)")
                      .arg(othersQueued)
                : QString();
        // Said before the stack: QtTest cuts a long message.
        const QString inDiskCall =
            stall.diskCall.isEmpty()
                ? QString()
                : QStringLiteral("\n  It was in a disk call (%1): the GUI thread never waits on "
                                 "the disk, so no second look excuses it.")
                      .arg(stall.diskCall);
        return QStringLiteral("The GUI thread held its event loop %1 ms without answering it (the "
                              "limit is %2 ms%6): %3 ms of its own work, the rest waiting on "
                              "something other than a processor (a sleep, a read, a lock, "
                              "another thread), in %4%7.%8\n"
                              "  It was doing this when the limit passed:\n%5")
            .arg(stall.clocks.held().count())
            .arg(limit.count())
            // The scheduler adds a running thread's time at its ticks: a little behind.
            .arg(std::min(stall.clocks.worked(), stall.clocks.held()).count())
            .arg(QString::fromLatin1(stall.where),
                 stall.stack.isEmpty() ? QStringLiteral("    (no sample)") : stall.stack, allowed,
                 notCounted, inDiskCall);
    }

    void fail(const Stall &stall)
    {
        const milliseconds limit = limitNow();
        g_lastReport = report(stall, limit);
        // Too long for QtTest's message: beside it, where the test's output goes.
        if (!stall.others.isEmpty()) {
            g_lastReport += QStringLiteral("\n  It waited on a lock: the other threads' stacks "
                                           "then are on the standard error.");
            std::fprintf(stderr,
                         "The other threads while the GUI thread waited on a lock in %s:\n%s\n",
                         stall.where.constData(), qPrintable(stall.others));
        }
        const char *function = QTest::currentTestFunction();
        if (!function) {
            std::fprintf(stderr, "FAIL!  : %s\n", qPrintable(g_lastReport));
            return;
        }
        // A processor shared with other machines can stop this one for a few hundred
        // milliseconds while the GUI thread is charged for it, so a hold under
        // kSecondLookBelow times the limit may be an ordinary one stretched: the rows up to its
        // own run once more (TestBatch.h), and it fails the program only if it holds again.
        // Longer holds fail at once.
        // No load excuses the GUI thread waiting on the disk: a hold sampled in a file call
        // fails at once, however short.
        const bool maybeByLoad =
            stall.clocks.held() < kSecondLookBelow * limit && stall.diskCall.isEmpty();
        if (maybeByLoad)
            g_lastReport += QStringLiteral("\n  Under %1 times the limit: the rows up to this one "
                                           "run once more to tell load from a fault.")
                                .arg(kSecondLookBelow);
        // Named for each such hold, as QtTest logs each: a row that logged a failure more
        // than the holds named for it failed otherwise, and no second look excuses it.
        // Counted only when QtTest counted it (not an expected failure): a row that had failed
        // before for another reason is failed for good, and its hold is not named.
        const bool failedForGood = TestBatch::runningRowFailedForGood();
        QTest::qFail(qPrintable(g_lastReport), __FILE__, __LINE__);
        if (maybeByLoad && !failedForGood && QTest::currentTestFailed()) {
            QString row = QString::fromLatin1(function);
            if (const char *tag = QTest::currentDataTag(); tag && *tag)
                row += u':' + QString::fromLocal8Bit(tag);
            TestBatch::failedMaybeByLoad(row);
        }
    }

    [[noreturn]] void giveUp()
    {
        const Stall stall{ownClocks() - m_posted, m_stallWhere, m_stallStack, m_stallDiskCall,
                          m_stallOthers};
        std::fprintf(stderr,
                     "FAIL!  : %s\n  The test program stops here: held this long, it hangs.\n",
                     qPrintable(report(stall, limitNow())));
        std::fflush(stderr);
        std::_Exit(1);
    }

    void run()
    {
        m_watcherThreadId = gettid();
        // Profiling samples often: the program's symbols are read before the first one, not
        // while a hold is being sampled.
        if (m_profileFrom.count() > 0)
            static_cast<void>(programSymbols());
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            // Waits for the answer; samples the stack once the limit has passed; past kGiveUp,
            // stops the program.
            bool sampled = false;
            bool noticed = false;
            const auto sample = [&] {
                sampled = true;
                m_stallWhere = m_where;
                lock.unlock();
                const Sample taken = sampleGuiThread();
                lock.lock();
                m_stallStack = taken.stack;
                m_stallDiskCall = taken.diskCall;
                m_stallOthers = taken.others;
                ++g_holdsSampled;
            };
            // Profiling: a sample when the hold passes the threshold and each threshold after.
            const auto profileSample = [&] {
                lock.unlock();
                const QString stack = sampleGuiThread().stack;
                lock.lock();
                m_profileStacks.append(stack);
            };
            while (!m_stopping && !m_answered) {
                // Read from here, a thread waiting for a processor has its wait counted only
                // once it runs again, so a hold can look longer now than it is: what is seen
                // here only samples and gives up; the hold is judged when the loop answers,
                // on the GUI thread, whose counts are then up to date. Read with the lock let
                // go, which the GUI thread takes to answer: this thread may wait for a
                // processor in the middle of it.
                const bool lookAtOthers = (ownClocks() - m_posted).held() > kOthersFrom;
                lock.unlock();
                const Clocks read = m_guiClocks.now();
                std::map<pid_t, nanoseconds> others;
                if (lookAtOthers)
                    others = othersQueuedNow();
                lock.lock();
                if (m_stopping || m_answered)
                    break;
                const Clocks since = ownClocks(read) - m_posted;
                // The pool threads' waits for a processor, looked at while the hold lasts
                // (a thread that has ended by the time the hold is judged is counted up to
                // the last look): from the first look past kOthersFrom, not at every beat.
                if (lookAtOthers) {
                    if (!m_othersSeen) {
                        m_othersPosted = others;
                        m_othersSeen = true;
                    } else {
                        m_othersLongest = std::max(
                            m_othersLongest, OtherThreadsQueued::longest(m_othersPosted, others));
                    }
                }
                if (m_profileFrom.count() > 0 && m_profileStacks.size() < 6 &&
                    since.held() > m_profileFrom * (m_profileStacks.size() + 1))
                    profileSample();
                if (since.held() > limitNow() && !sampled)
                    sample();
                if (!noticed && (m_guiClocks.now() - m_postedWithExempts).held() > limitNow()) {
                    noticed = true;
                    ++g_holdsNoticed;
                }
                // Held this long, working or waiting (a read that never ends), it hangs.
                if (since.held() > kGiveUp) {
                    if (!sampled)
                        sample();
                    if (!m_answered)
                        giveUp();
                }
                m_wake.wait_for(lock, sampled && m_profileFrom.count() == 0 ? kOthersLook : kBeat);
            }
            if (!m_stopping)
                m_wake.wait_for(lock, kBeat, [this] { return m_stopping; });
            if (!m_stopping)
                postBeat();
        }
    }

    // The pool threads' waits for a processor so far (OtherThreadsQueued), from either thread.
    std::map<pid_t, nanoseconds> othersQueuedNow()
    {
        std::lock_guard lock(m_othersLock);
        return m_othersQueued.now(m_guiThreadId, m_watcherThreadId.load());
    }

    // Asks the loop for its next answer. Under the lock, which the answer needs; timed after
    // the post, so the poster waiting for a processor between the two never reads as a hold.
    void postBeat()
    {
        m_answered = false;
        m_stallWhere.clear();
        m_stallStack.clear();
        m_stallDiskCall.clear();
        m_stallOthers.clear();
        m_profileStacks.clear();
        QCoreApplication::postEvent(m_answerer.get(), new Answerer::Beat(++m_beat));
        m_posted = ownClocks();
        m_postedWithExempts = m_guiClocks.now();
        m_othersSeen = false;
        m_othersLongest = {};
    }

    const pthread_t m_guiThread;
    const pid_t m_guiThreadId;
    const ThreadClocks m_guiClocks;
    std::atomic<pid_t> m_watcherThreadId{0};
    std::mutex m_othersLock;
    OtherThreadsQueued m_othersQueued;
    // The other threads' counts at the first look of the hold outstanding, and the longest
    // wait for a processor any of them had since, at the looks after it.
    bool m_othersSeen = false;
    std::map<pid_t, nanoseconds> m_othersPosted;
    nanoseconds m_othersLongest{};
    const milliseconds m_limit;
    const milliseconds m_profileFrom;
    std::unique_ptr<Answerer> m_answerer;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_answered = false;
    quint64 m_beat = 0;
    Clocks m_posted;
    Clocks m_postedWithExempts;
    int m_exemptDepth = 0;
    Clocks m_exemptBegan;
    Clocks m_exempted;
    QByteArray m_where;
    QByteArray m_stallWhere;
    QString m_stallStack;
    QString m_stallDiskCall;
    QString m_stallOthers;
    QStringList m_profileStacks;
};

bool Answerer::event(QEvent *e)
{
    if (e->type() != Beat::type())
        return QObject::event(e);
    m_watcher->answered(static_cast<Beat *>(e)->number);
    return true;
}

int g_watches = 0;
std::unique_ptr<Watcher> g_watcher;

} // namespace

bool isDiskCall(const QString &cFunction)
{
    static const QSet<QString> calls = {
        // Whether a file is there, and what it is.
        QStringLiteral("access"), QStringLiteral("faccessat"), QStringLiteral("euidaccess"),
        QStringLiteral("eaccess"), QStringLiteral("stat"), QStringLiteral("lstat"),
        QStringLiteral("fstat"), QStringLiteral("fstatat"), QStringLiteral("newfstatat"),
        QStringLiteral("statx"), QStringLiteral("xstat"), QStringLiteral("lxstat"),
        QStringLiteral("fxstat"), QStringLiteral("fxstatat"), QStringLiteral("statfs"),
        QStringLiteral("fstatfs"), QStringLiteral("statvfs"), QStringLiteral("fstatvfs"),
        QStringLiteral("readlink"), QStringLiteral("readlinkat"), QStringLiteral("realpath"),
        // Opening, closing and listing.
        QStringLiteral("open"), QStringLiteral("openat"), QStringLiteral("creat"),
        QStringLiteral("close"), QStringLiteral("opendir"), QStringLiteral("fdopendir"),
        QStringLiteral("readdir"), QStringLiteral("closedir"), QStringLiteral("getdents"),
        // Reading, writing and flushing.
        QStringLiteral("read"), QStringLiteral("pread"), QStringLiteral("readv"),
        QStringLiteral("preadv"), QStringLiteral("preadv2"), QStringLiteral("write"),
        QStringLiteral("pwrite"), QStringLiteral("writev"), QStringLiteral("pwritev"),
        QStringLiteral("pwritev2"), QStringLiteral("fsync"), QStringLiteral("fdatasync"),
        QStringLiteral("syncfs"), QStringLiteral("sync"), QStringLiteral("sync_file_range"),
        QStringLiteral("copy_file_range"), QStringLiteral("ftruncate"), QStringLiteral("truncate"),
        QStringLiteral("fallocate"), QStringLiteral("posix_fallocate"),
        // Changing names.
        QStringLiteral("rename"), QStringLiteral("renameat"), QStringLiteral("renameat2"),
        QStringLiteral("unlink"), QStringLiteral("unlinkat"), QStringLiteral("mkdir"),
        QStringLiteral("mkdirat"), QStringLiteral("rmdir")};
    return calls.contains(plainCallName(cFunction));
}

QString stackText(void *const *frames, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("    ") + describeFrame(frames[i]));
    return lines.join(u'\n');
}

milliseconds limit()
{
    return g_watcher ? g_watcher->limit() : kDefaultLimit;
}

Watch::Watch()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (g_watches++ == 0)
        g_watcher = std::make_unique<Watcher>();
    GuiThreadWaits::watch(true);
}

Watch::~Watch()
{
    GuiThreadWaits::watch(false);
    failOnWaits();
    if (--g_watches == 0)
        g_watcher.reset();
}

Exempt::Exempt()
{
    GuiThreadWaits::exempt(true);
    if (g_watcher)
        g_watcher->exempt(true);
}

Exempt::~Exempt()
{
    if (g_watcher)
        g_watcher->exempt(false);
    GuiThreadWaits::exempt(false);
}

Allowance::Allowance(const char *what, std::chrono::milliseconds limit)
    : m_previousMs(g_allowedMs.load()), m_previousFor(g_allowedFor)
{
    g_allowedFor = QString::fromLatin1(what);
    g_allowedMs.store(std::max<qint64>(m_previousMs, limit.count()));
}

Allowance::~Allowance()
{
    if (g_watcher)
        g_watcher->answerNow();
    g_allowedMs.store(m_previousMs);
    g_allowedFor = m_previousFor;
}

int stallsSeen()
{
    return g_stallsSeen;
}

QString lastReport()
{
    return g_lastReport;
}

int holdsNoticed()
{
    return g_holdsNoticed.load();
}

int holdsSampled()
{
    return g_holdsSampled.load();
}

} // namespace StallWatchdog
