#include "FuzzInput.h"
#include "SystemSampler.h"

#include <QDir>

using namespace SystemSampler;

namespace {

// The files one sample reads, in the order the input's fields fill them.
const char *const kFiles[] = {
    "proc/stat",       "proc/meminfo",         "proc/uptime",
    "proc/loadavg",    "proc/pressure/memory", "proc/42/statm",
    "proc/42/comm",    "proc/42/cmdline",      "proc/7/statm",
    "power/BAT0/type", "power/BAT0/capacity",  "power/BAT0/status",
    "power/AC/type",   "power/AC/online",
};

} // namespace

// The live figures of a /proc and /sys tree of any contents, and the macOS tools' parsers
// over the same texts: memory and swap never below zero, processor use a share.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray rest = FuzzInput::bytes(data, size);
    const QDir root(FuzzInput::scratch().path());
    QStringList texts;
    for (const char *name : kFiles) {
        const QByteArray field = FuzzInput::nextField(rest);
        texts.append(QString::fromUtf8(field));
        if (!FuzzInput::writeFile(root.filePath(QString::fromLatin1(name)), field))
            return 0;
    }

    static CpuMeter meter;
    ProcSources sources;
    sources.proc = root.filePath(QStringLiteral("proc"));
    sources.powerSupply = root.filePath(QStringLiteral("power"));
    sources.volume = root.path();
    sources.pageSize = 4096;
    const SystemSnapshot s = sampleProc(sources, meter);
    FUZZ_CHECK(s.memUsed >= 0);
    FUZZ_CHECK(s.swapUsed >= 0);
    FUZZ_CHECK(s.cpuUsage >= 0.0 && s.cpuUsage <= 1.0);
    for (const MemoryUser &user : s.topMemory)
        FUZZ_CHECK(user.bytes >= 0);

    for (const QString &text : std::as_const(texts)) {
        (void)parseLoadAvg(text);
        const double usage = cpuUsage(text, 0.5, 4);
        FUZZ_CHECK(usage >= 0.0 && usage <= 1.0);
        (void)parseWhole(text, 0);
        (void)vmStatUsedBytes(text);
        FUZZ_CHECK(parseSwapUsed(text) >= 0);
        (void)parseBattery(text);
        const int level = parsePressure(text);
        FUZZ_CHECK(level == 1 || level == 2 || level == 4);
        (void)parseProcStat(text);
    }
    return 0;
}
