#pragma once

#include "BenchChild.h"
#include "Carver.h"
#include "RatioReporter.h"
#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

// What a carving run is like for the person waiting on it, beside how long it takes: how often
// its progress moved, how soon a Stop was seen, the most memory the process held, and `cat` of
// the same image as the reference. Shared by the carving benches; kept in a header, since the
// carver lives in the app's library, which the bench support library doesn't link.
namespace CarveFeel {

inline const Carver::Categories &everyCategory()
{
    static const Carver::Categories all(Carver::allCategories().cbegin(),
                                        Carver::allCategories().cend());
    return all;
}

// A figure of the process's memory from /proc/self/status, in MiB: "VmHWM" the most it held in
// RAM since the last reset, "VmRSS" what it holds now; -1 where the system doesn't say.
inline double residentMiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// Starts the peak over from what the process holds now; false where the system can't.
inline bool resetResidentPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// `cat` of the image, through the shell as every command runs here, timed by the caller.
inline void catOnce(const QString &image)
{
    benchmark::DoNotOptimize(
        BenchChild::shell(QStringLiteral("cat ") + shellQuoted(image) + QStringLiteral(" > /dev/null")));
}

// The seconds the shell alone takes to start, to say how much of cat's time it is.
inline double shellStartSeconds()
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(BenchChild::shell(QStringLiteral("true")));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Feel
{
    double seconds = 0;      // a whole scan
    size_t published = 0;    // progress calls
    double longestStill = 0; // the longest time progress didn't move, seconds
    double heldBefore = -1;  // what the process held before that scan, MiB
    double peakMiB = -1;     // the most it held during the scan
    qint64 written = 0;      // bytes in the files written
    int files = 0;
    double stopPressed = -1; // into a second scan, seconds; -1: it ended before
    double stopSeen = -1;    // how long after that it returned
};

// Progress over a whole scan of the image (how often, its longest pause, memory), then a Stop
// pressed halfway through the time that scan took: how long until the scan returns.
inline Feel progressAndStop(const QString &image, const QString &output)
{
    using Clock = std::chrono::steady_clock;
    Feel feel;
    std::vector<Clock::time_point> progress;
    std::atomic<bool> stop = false;
    Carver::Hooks hooks;
    hooks.isCancelled = [&stop] { return stop.load(); };
    hooks.progress = [&progress](qint64, qint64) { progress.push_back(Clock::now()); };

    QDir(output).removeRecursively();
    const bool peakKnown = resetResidentPeak();
    feel.heldBefore = residentMiB("VmRSS");
    const auto start = Clock::now();
    const Carver::ScanResult whole = Carver::scan({image}, output, everyCategory(), 0, hooks);
    const auto end = Clock::now();
    feel.peakMiB = peakKnown ? residentMiB("VmHWM") : -1;
    auto previous = start;
    for (const auto &at : progress) {
        feel.longestStill =
            std::max(feel.longestStill, std::chrono::duration<double>(at - previous).count());
        previous = at;
    }
    feel.longestStill =
        std::max(feel.longestStill, std::chrono::duration<double>(end - previous).count());
    feel.seconds = std::chrono::duration<double>(end - start).count();
    feel.published = progress.size();
    feel.files = int(whole.files.size());
    for (const Carver::Recovered &file : whole.files)
        feel.written += file.bytes;

    QDir(output).removeRecursively();
    progress.clear();
    Carver::ScanEnd stopped = Carver::ScanEnd::Finished;
    Clock::time_point returned;
    const auto second = Clock::now();
    std::thread scan([&] {
        stopped = Carver::scan({image}, output, everyCategory(), 0, hooks).end;
        returned = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(feel.seconds / 2 * 1e6)));
    const auto pressed = Clock::now();
    stop = true;
    scan.join();
    QDir(output).removeRecursively();
    if (stopped == Carver::ScanEnd::Cancelled) {
        feel.stopPressed = std::chrono::duration<double>(pressed - second).count();
        feel.stopSeen = std::chrono::duration<double>(returned - pressed).count();
    }
    return feel;
}

// One line of what progressAndStop saw.
inline void print(const QString &name, const Feel &feel)
{
    const QString stopText =
        feel.stopSeen >= 0
            ? QStringLiteral("Stop pressed %1 ms into a second scan was seen after %2 ms")
                  .arg(feel.stopPressed * 1000, 0, 'f', 1)
                  .arg(feel.stopSeen * 1000, 0, 'f', 1)
            : QStringLiteral("a second scan ended before its Stop: not checked");
    const QString peakText =
        feel.peakMiB >= 0 && feel.heldBefore >= 0
            ? QStringLiteral("the process held at most %1 MiB (%2 MiB before the scan)")
                  .arg(feel.peakMiB, 0, 'f', 0)
                  .arg(feel.heldBefore, 0, 'f', 0)
            : QStringLiteral("its memory: not checked (the system doesn't say)");
    std::printf("  %s: a whole scan took %.0f ms and published progress %zu times, never still "
                "for more than %.1f ms, %s; %s\n",
                qPrintable(name), feel.seconds * 1000, feel.published, feel.longestStill * 1000,
                qPrintable(peakText), qPrintable(stopText));
}

} // namespace CarveFeel
