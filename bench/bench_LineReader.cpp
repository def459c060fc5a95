#include "BenchChild.h"
#include "ConsoleFeed.h"
#include "LineReader.h"
#include "RatioReporter.h"
#include "Shell.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstring>

#include <malloc.h>
#include <sys/mman.h>

// 200 MB of lines of mixed length (empty to a few kilobytes, mostly short, some CR LF),
// fed in 64 KiB chunks (what a pipe hands over at a time), against `wc -l` over the same bytes;
// long lines (50 MB of lines of 300,000 bytes, and of 64 KiB to 1 MiB), each running over
// several chunks, likewise; and one endless line. Both sides take the bytes from the same file
// in the page cache, each iteration afresh: `wc -l` reads it, the reader is fed straight from
// a map of it (so it pays for no copy the tool doesn't, and for the map and its faults). A
// count of the line feeds with memchr over the same map says how near the pass is to the
// memory's speed. The C library's threshold for taking large blocks straight from the system is
// held at its default (128 KiB): a small process like this one otherwise raises it once the
// first large block is freed, which hides what a fresh buffer per line costs where it isn't
// raised (there, 50 MB of 300,000-byte lines took a hundred times `wc -l`).
namespace {

constexpr qsizetype kTotal = 200 * 1000 * 1000;
constexpr qsizetype kChunk = 64 * 1024;

const QByteArray &sample()
{
    static const QByteArray data = [] {
        QByteArray out;
        out.reserve(kTotal + 8192);
        QRandomGenerator rng(42);
        const QByteArray alphabet = "abcdefghijklmnopqrstuvwxyz0123456789 /._-ABCDEF";
        while (out.size() < kTotal) {
            const quint32 pick = rng.bounded(100u);
            const int length = pick < 70   ? int(rng.bounded(120u))
                               : pick < 95 ? int(rng.bounded(600u))
                                           : int(rng.bounded(4000u));
            for (int i = 0; i < length; ++i)
                out.append(alphabet[int(rng.bounded(quint32(alphabet.size())))]);
            out.append(pick % 10 == 0 ? "\r\n" : "\n");
        }
        return out;
    }();
    return data;
}

QString sampleFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("lines.txt"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(sample());
        return file;
    }();
    return path;
}

// Lines of lengths from shortest to longest (both included), about total bytes in all.
QByteArray longLines(qsizetype total, quint32 shortest, quint32 longest)
{
    QByteArray out;
    out.reserve(total + longest + 1);
    QRandomGenerator rng(7);
    while (out.size() < total) {
        const quint32 length = shortest + rng.bounded(longest - shortest + 1);
        out.append(QByteArray(qsizetype(length), char('a' + rng.bounded(26u))));
        out.append('\n');
    }
    return out;
}

enum class Sample { Mixed, Lines300k, Lines64kTo1M };

const QByteArray &bytesOf(Sample which)
{
    static const QByteArray lines300k = longLines(50 * 1000 * 1000, 300000, 300000);
    static const QByteArray lines64kTo1M = longLines(50 * 1000 * 1000, 64 * 1024, 1024 * 1024);
    switch (which) {
    case Sample::Lines300k:
        return lines300k;
    case Sample::Lines64kTo1M:
        return lines64kTo1M;
    case Sample::Mixed:
        break;
    }
    return sample();
}

QString fileOf(Sample which)
{
    if (which == Sample::Mixed)
        return sampleFile();
    static QTemporaryDir dir;
    const QString file = dir.filePath(which == Sample::Lines300k ? QStringLiteral("300k.txt")
                                                                 : QStringLiteral("64k-1m.txt"));
    if (!QFile::exists(file)) {
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytesOf(which));
    }
    return file;
}

// A file mapped whole for reading, front to back; the bench stops when it cannot be.
class MappedSample
{
public:
    explicit MappedSample(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly) || m_file.size() == 0 ||
            (m_data = m_file.map(0, m_file.size())) == nullptr) {
            std::fprintf(stderr, "could not map %s\n", qPrintable(path));
            std::exit(1);
        }
        ::madvise(m_data, size_t(m_file.size()), MADV_SEQUENTIAL);
    }
    ~MappedSample() { m_file.unmap(m_data); }
    MappedSample(const MappedSample &) = delete;
    MappedSample &operator=(const MappedSample &) = delete;

    [[nodiscard]] const char *data() const { return reinterpret_cast<const char *>(m_data); }
    [[nodiscard]] qsizetype size() const { return m_file.size(); }

private:
    QFile m_file;
    uchar *m_data = nullptr;
};

void feedAll(benchmark::State &state, Sample which)
{
    const QString path = fileOf(which);
    const CpuClock cpu;
    for (auto _ : state) {
        const MappedSample file(path);
        qsizetype lines = 0;
        LineReader reader([&lines](const QString &line) {
            benchmark::DoNotOptimize(line.size());
            ++lines;
        });
        for (qsizetype at = 0; at < file.size(); at += kChunk)
            reader.feed(file.data() + at, std::min(kChunk, file.size() - at));
        reader.flush();
        benchmark::DoNotOptimize(lines);
    }
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * bytesOf(which).size());
}

// The same lines handed to what the app's consoles read with (ConsoleFeed: a helper pane's and
// the phone backup's console, and Homebrew's tail is the same ConsoleTail under a lock): each
// line is copied into the console's bounded tail, so the reader keeps its fast path, and the
// tail lets its oldest blocks go as the lines come (as it does when the window does not keep
// up). It had kept every line: 0.12-0.21x `wc -l`, and 783 MB held for 200 MB of output.
void feedAllToAConsole(benchmark::State &state, Sample which)
{
    const QString path = fileOf(which);
    const CpuClock cpu;
    for (auto _ : state) {
        const MappedSample file(path);
        ConsoleFeed console([] {});
        LineReader reader([&console](const QString &line) { console.push(line); });
        for (qsizetype at = 0; at < file.size(); at += kChunk)
            reader.feed(file.data() + at, std::min(kChunk, file.size() - at));
        reader.flush();
        benchmark::DoNotOptimize(console.take(1).lines);
    }
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * bytesOf(which).size());
}

void countWithWc(benchmark::State &state, Sample which)
{
    const QString command = QStringLiteral("wc -l < ") + shellQuoted(fileOf(which));
    benchmark::DoNotOptimize(
        BenchChild::shell(command, BenchChild::Expect::Output)); // warm the page cache
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchChild::shell(command, BenchChild::Expect::Output));
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * bytesOf(which).size());
}

void BM_LongLines300k(benchmark::State &state)
{
    feedAll(state, Sample::Lines300k);
}

void BM_WcLOfLines300k(benchmark::State &state)
{
    countWithWc(state, Sample::Lines300k);
}

void BM_LongLines64kTo1M(benchmark::State &state)
{
    feedAll(state, Sample::Lines64kTo1M);
}

void BM_WcLOfLines64kTo1M(benchmark::State &state)
{
    countWithWc(state, Sample::Lines64kTo1M);
}

void BM_LineReader(benchmark::State &state)
{
    feedAll(state, Sample::Mixed);
}

void BM_ConsoleLineReader(benchmark::State &state)
{
    feedAllToAConsole(state, Sample::Mixed);
}

void BM_ConsoleLongLines300k(benchmark::State &state)
{
    feedAllToAConsole(state, Sample::Lines300k);
}

// The line feeds of the mixed lines counted with memchr over a map of the same file: a pass
// that touches every byte once and does nothing per line but count it.
void BM_MemchrOfLines(benchmark::State &state)
{
    const QString path = fileOf(Sample::Mixed);
    const CpuClock cpu;
    for (auto _ : state) {
        const MappedSample file(path);
        qsizetype lines = 0;
        const char *end = file.data() + file.size();
        for (const char *at = file.data();
             (at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)))) != nullptr;
             ++at)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * sample().size());
}

void BM_WcL(benchmark::State &state)
{
    const QString command = QStringLiteral("wc -l < ") + shellQuoted(sampleFile());
    benchmark::DoNotOptimize(
        BenchChild::shell(command, BenchChild::Expect::Output)); // warm the page cache
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchChild::shell(command, BenchChild::Expect::Output));
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * sample().size());
}

// One line of 400 MB without a break (a child printing without end), fed in 64 KiB chunks,
// against `wc -l` counting the line feeds of as many bytes from a pipe.
constexpr qsizetype kLongLine = 400 * 1024 * 1024;

void BM_OneLongLine(benchmark::State &state)
{
    const QByteArray chunk(kChunk, 'x');
    const CpuClock cpu;
    for (auto _ : state) {
        qsizetype longest = 0;
        LineReader reader([&longest](const QString &line) { longest = line.size(); });
        for (qsizetype at = 0; at < kLongLine; at += kChunk)
            reader.feed(chunk);
        reader.flush();
        benchmark::DoNotOptimize(longest);
    }
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * kLongLine);
}

void BM_WcLOfLongLine(benchmark::State &state)
{
    const QString command =
        QStringLiteral("head -c %1 /dev/zero | wc -l").arg(QString::number(kLongLine));
    const CpuClock cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchChild::shell(command, BenchChild::Expect::Output));
    cpu.report(state, 1);
    state.SetBytesProcessed(state.iterations() * kLongLine);
}

} // namespace

BENCHMARK(BM_OneLongLine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WcLOfLongLine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LineReader)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConsoleLineReader)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WcL)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MemchrOfLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LongLines300k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ConsoleLongLines300k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WcLOfLines300k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LongLines64kTo1M)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WcLOfLines64kTo1M)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return runWithRatios(argc, argv,
                         {{"BM_LineReader", "BM_WcL"},
                          {"BM_ConsoleLineReader", "BM_WcL"},
                          {"BM_ConsoleLongLines300k", "BM_WcLOfLines300k"},
                          {"BM_MemchrOfLines", "BM_WcL"},
                          {"BM_OneLongLine", "BM_WcLOfLongLine"},
                          {"BM_LongLines300k", "BM_WcLOfLines300k"},
                          {"BM_LongLines64kTo1M", "BM_WcLOfLines64kTo1M"}});
}
