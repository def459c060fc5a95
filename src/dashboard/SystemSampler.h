#pragma once

#include "SystemSnapshot.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

// Takes one sample of the system's live figures. On macOS each figure comes from the
// system's own tools (nine commands, run one after another); elsewhere the same figures are
// read from /proc, /sys/class/power_supply and the root volume. Every reader here blocks and
// runs off the GUI thread; the parsers are pure.
namespace SystemSampler {

// The command lines of a macOS sample, in the order they run.
[[nodiscard]] QString loadAvgCommand();
[[nodiscard]] QString cpuCommand();
[[nodiscard]] QString memSizeCommand();
[[nodiscard]] QString vmStatCommand();
[[nodiscard]] QString pressureCommand();
[[nodiscard]] QString swapCommand();
[[nodiscard]] QString batteryCommand();
[[nodiscard]] QString processCountCommand();
[[nodiscard]] QString topMemoryCommand();

// sysctl's vm.loadavg ("{ 1.94 2.10 2.26 }"): the first number; 0 without one.
[[nodiscard]] double parseLoadAvg(const QString &output);
// The idle share of top's last "CPU usage" line, in percent; none when it can't be read.
[[nodiscard]] std::optional<double> parseCpuIdle(const QString &output);
// Processor use from top's line, or the load per core (at most 1) when top says nothing.
[[nodiscard]] double cpuUsage(const QString &topOutput, double loadAvg, int cores);
// A whole number printed alone (hw.memsize, pressure level, process count); fallback when
// the text is not one.
[[nodiscard]] qint64 parseWhole(const QString &output, qint64 fallback);
// The number after the first occurrence of key in vm_stat's output; 0 when absent.
[[nodiscard]] qint64 vmStatValue(const QString &key, const QString &text);
// vm_stat's page size ("page size of 16384 bytes"); 16384 when it doesn't say.
[[nodiscard]] qint64 vmStatPageSize(const QString &output);
// Active, wired and compressor pages in bytes.
[[nodiscard]] qint64 vmStatUsedBytes(const QString &output);
// vm.swapusage's "used = 512.00M" in bytes; 0 without "used = ".
[[nodiscard]] qint64 parseSwapUsed(const QString &output);

struct BatteryReading
{
    int percent = -1;
    bool charging = false;
};
// pmset -g batt: the percentage before the first "%" and whether it is on power or charging.
[[nodiscard]] BatteryReading parseBattery(const QString &output);
// ps -A -m -o comm,rss | head -8: up to seven (name, bytes), in the listing's order.
[[nodiscard]] QList<MemoryUser> parseTopMemory(const QString &output);

// The health score of the figures, appending one advice line per deduction that has one.
[[nodiscard]] int snapshotNotes(const SystemSnapshot &snapshot, QStringList &notes);

// A macOS sample with each command run through run (runShell in the app).
[[nodiscard]] SystemSnapshot sampleFromCommands(const std::function<QString(const QString &)> &run,
                                                const QString &volume = QStringLiteral("/"));

// /proc/pressure/memory as a level like macOS reports it: 1 normal, 2 warning, 4 critical.
[[nodiscard]] int parsePressure(const QString &psi);

// Processor time counters of /proc/stat's first line.
struct CpuTimes
{
    quint64 idle = 0;
    quint64 total = 0;
};
[[nodiscard]] std::optional<CpuTimes> parseProcStat(const QString &text);
// The share of processor time in use between two readings; none when no time passed.
[[nodiscard]] std::optional<double> cpuShareBetween(const CpuTimes &before, const CpuTimes &after);

// Where the /proc layer reads; tests point it at a fixture tree.
struct ProcSources
{
    QString proc = QStringLiteral("/proc");
    QString powerSupply = QStringLiteral("/sys/class/power_supply");
    QString volume = QStringLiteral("/");
    qint64 pageSize = 0; // bytes per page of /proc/<pid>/stat's resident count; 0: this system's
};

// The processor use between samples: /proc/stat holds running totals, so one reading means
// nothing without an earlier one. Shared by concurrent samples, hence the lock.
class CpuMeter
{
public:
    // The use since the kept reading, or none for the very first; keeps `now` once the kept
    // reading is old enough that back-to-back samples still measure a useful stretch.
    std::optional<double> measure(const CpuTimes &now);

private:
    QMutex m_mutex;
    std::optional<CpuTimes> m_previous;
    QElapsedTimer m_since;
};

// A sample from /proc and /sys; processor use through meter (none measured: the load per
// core, as on macOS when top is silent).
[[nodiscard]] SystemSnapshot sampleProc(const ProcSources &sources, CpuMeter &meter);

// One complete sample of this system. Blocks.
[[nodiscard]] SystemSnapshot sampleSnapshot();

} // namespace SystemSampler
