#include "SystemSampler.h"

#include "Numbers.h"
#include "Shell.h"

#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace SystemSampler {

namespace {

// Splits like the sampler's tools are read: empty pieces dropped.
QStringList pieces(const QString &text, const QString &separators)
{
    QStringList out;
    QString current;
    for (const QChar c : text) {
        if (separators.contains(c)) {
            if (!current.isEmpty())
                out.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

QString digitsFrom(const QString &text, qsizetype start)
{
    qsizetype end = start;
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128)
        ++end;
    return text.mid(start, end - start);
}

QString lastPathComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 || path.size() == 1 ? path : path.mid(slash + 1);
}

// Small pseudo files are read with plain system calls: a sample opens several hundred of
// them, and QFile's overhead would dominate.
QByteArray readSmallFile(const QByteArray &path, qsizetype limit = 1 << 20)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray data;
    char buffer[8192];
    while (data.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}

QString readText(const QString &path)
{
    return QString::fromUtf8(readSmallFile(path.toLocal8Bit()));
}

// "MemTotal:       24682152 kB" -> bytes; none when the key is missing.
std::optional<qint64> meminfoBytes(const QString &meminfo, const QString &key)
{
    const QString needle = u'\n' + key + u':';
    qsizetype at = ("\n" + meminfo).indexOf(needle);
    if (at < 0)
        return std::nullopt;
    at += needle.size() - 1; // index in meminfo after the colon
    while (at < meminfo.size() && (meminfo.at(at) == u' ' || meminfo.at(at) == u'\t'))
        ++at;
    bool ok = false;
    const qint64 kib = digitsFrom(meminfo, at).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return Numbers::product(kib, 1024);
}

} // namespace

int parsePressure(const QString &psi)
{
    // Linux reports pressure as stall times, not levels: a tenth of the last ten seconds
    // with every task stalled reads as critical, a tenth with some stalled as a warning.
    const auto avg10 = [&psi](const QString &kind) {
        static const QRegularExpression line(QStringLiteral("^(\\w+) avg10=([0-9.]+)"),
                                             QRegularExpression::MultilineOption);
        auto it = line.globalMatch(psi);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1) == kind)
                return m.captured(2).toDouble();
        }
        return 0.0;
    };
    if (avg10(QStringLiteral("full")) >= 10.0)
        return 4;
    if (avg10(QStringLiteral("some")) >= 10.0)
        return 2;
    return 1;
}

namespace {

BatteryReading readPowerSupply(const QString &root)
{
    BatteryReading reading;
    bool onMains = false;
    bool batteryCharging = false;
    DIR *dir = ::opendir(root.toLocal8Bit().constData());
    if (!dir)
        return reading;
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QString::fromLocal8Bit(entry->d_name);
        if (!name.startsWith(u'.'))
            names.append(name);
    }
    ::closedir(dir);
    names.sort();
    for (const QString &name : std::as_const(names)) {
        const QString base = root + u'/' + name + u'/';
        const QString type = readText(base + QStringLiteral("type")).trimmed();
        if (type == u"Battery") {
            // Mice and keyboards report their batteries too; only the system's own counts.
            if (readText(base + QStringLiteral("scope")).trimmed() == u"Device")
                continue;
            bool ok = false;
            const int percent = readText(base + QStringLiteral("capacity")).trimmed().toInt(&ok);
            if (!ok || reading.percent >= 0)
                continue;
            reading.percent = percent;
            batteryCharging = readText(base + QStringLiteral("status"))
                                  .trimmed()
                                  .compare(QStringLiteral("Charging"), Qt::CaseInsensitive) == 0;
        } else if (type == u"Mains" || type == u"USB") {
            if (readText(base + QStringLiteral("online")).trimmed() == u"1")
                onMains = true;
        }
    }
    // As on macOS: without a battery reading there is nothing to charge.
    if (reading.percent >= 0)
        reading.charging = onMains || batteryCharging;
    return reading;
}

struct ProcessMemory
{
    QByteArray pid;
    qint64 residentPages = 0;
};

// /proc/<pid>/statm: "size resident shared text lib data dt", in pages. Far cheaper for the
// kernel to produce than /proc/<pid>/stat, and several hundred are read every sample.
std::optional<qint64> parseStatmResident(const char *text, qsizetype size)
{
    const char *p = static_cast<const char *>(memchr(text, ' ', size_t(size)));
    if (!p)
        return std::nullopt;
    ++p;
    const char *end = text + size;
    qint64 pages = 0;
    const char *digits = p;
    while (p < end && *p >= '0' && *p <= '9') {
        // A count too long for any memory is no reading.
        if (pages > (std::numeric_limits<qint64>::max() - 9) / 10)
            return std::nullopt;
        pages = pages * 10 + (*p++ - '0');
    }
    if (p == digits)
        return std::nullopt;
    return pages;
}

double monotonicUptime()
{
    timespec now{};
#ifdef Q_OS_MACOS
    clock_gettime(CLOCK_UPTIME_RAW, &now);
#else
    clock_gettime(CLOCK_BOOTTIME, &now);
#endif
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void readVolume(const QString &volume, SystemSnapshot &snapshot)
{
    // statvfs itself: QStorageInfo would read the whole mount table on every sample.
    struct statvfs fs
    {
    };
    if (::statvfs(volume.toLocal8Bit().constData(), &fs) != 0)
        return;
    snapshot.diskTotal = qint64(fs.f_blocks) * qint64(fs.f_frsize);
    snapshot.diskFree = qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

} // namespace

QString loadAvgCommand()
{
    return QStringLiteral("sysctl -n vm.loadavg 2>/dev/null");
}

QString cpuCommand()
{
    return QStringLiteral("top -l 2 -n 0 -s 0 2>/dev/null | grep -E '^CPU usage' | tail -1");
}

QString memSizeCommand()
{
    return QStringLiteral("sysctl -n hw.memsize 2>/dev/null");
}

QString vmStatCommand()
{
    return QStringLiteral("vm_stat 2>/dev/null");
}

QString pressureCommand()
{
    return QStringLiteral("sysctl -n kern.memorystatus_vm_pressure_level 2>/dev/null");
}

QString swapCommand()
{
    return QStringLiteral("sysctl -n vm.swapusage 2>/dev/null");
}

QString batteryCommand()
{
    return QStringLiteral("pmset -g batt 2>/dev/null");
}

QString processCountCommand()
{
    return QStringLiteral("ps -A 2>/dev/null | wc -l");
}

QString topMemoryCommand()
{
    return QStringLiteral("ps -A -m -o comm,rss 2>/dev/null | head -8");
}

double parseLoadAvg(const QString &output)
{
    for (const QString &piece : pieces(output, QStringLiteral(" {}"))) {
        bool ok = false;
        const double value = piece.toDouble(&ok);
        if (ok)
            return value;
    }
    return 0;
}

std::optional<double> parseCpuIdle(const QString &output)
{
    const QStringList parts = output.split(u',');
    const auto idlePart = std::find_if(parts.cbegin(), parts.cend(), [](const QString &part) {
        return part.contains(QStringLiteral("idle"));
    });
    if (idlePart == parts.cend())
        return std::nullopt;
    const QStringList beforePercent = pieces(*idlePart, QStringLiteral("%"));
    if (beforePercent.isEmpty())
        return std::nullopt;
    QString figure = beforePercent.first();
    while (!figure.isEmpty() && (figure.front() == u' ' || figure.front() == u'\t'))
        figure.remove(0, 1);
    while (!figure.isEmpty() && (figure.back() == u' ' || figure.back() == u'\t'))
        figure.chop(1);
    const QStringList words = pieces(figure, QStringLiteral(" "));
    if (words.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double idle = words.last().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return idle;
}

double cpuUsage(const QString &topOutput, double loadAvg, int cores)
{
    if (const std::optional<double> idle = parseCpuIdle(topOutput))
        return std::clamp((100.0 - *idle) / 100.0, 0.0, 1.0);
    return std::min(loadAvg / double(std::max(cores, 1)), 1.0);
}

qint64 parseWhole(const QString &output, qint64 fallback)
{
    bool ok = false;
    const qint64 value = output.trimmed().toLongLong(&ok);
    return ok ? value : fallback;
}

qint64 vmStatValue(const QString &key, const QString &text)
{
    qsizetype at = text.indexOf(key);
    if (at < 0)
        return 0;
    at += key.size();
    while (at < text.size() && text.at(at) == u' ')
        ++at;
    bool ok = false;
    const qint64 value = digitsFrom(text, at).toLongLong(&ok);
    return ok ? value : 0;
}

qint64 vmStatPageSize(const QString &output)
{
    const QString phrase = QStringLiteral("page size of ");
    const qsizetype at = output.indexOf(phrase);
    if (at < 0)
        return 16384;
    bool ok = false;
    const qint64 size = digitsFrom(output, at + phrase.size()).toLongLong(&ok);
    return ok ? size : 16384;
}

qint64 vmStatUsedBytes(const QString &output)
{
    // Counts no byte figure can hold read as no reading.
    std::optional<qint64> pages = 0;
    for (const QString &key : {QStringLiteral("Pages active:"), QStringLiteral("Pages wired down:"),
                              QStringLiteral("Pages occupied by compressor:")}) {
        if (pages)
            pages = Numbers::sum(*pages, vmStatValue(key, output));
    }
    const std::optional<qint64> bytes =
        pages ? Numbers::product(*pages, vmStatPageSize(output)) : std::nullopt;
    return bytes.value_or(0);
}

qint64 parseSwapUsed(const QString &output)
{
    const QString marker = QStringLiteral("used = ");
    const qsizetype at = output.indexOf(marker);
    if (at < 0)
        return 0;
    qsizetype end = at + marker.size();
    while (end < output.size() && !output.at(end).isSpace())
        ++end;
    const QString token = output.mid(at + marker.size(), end - at - marker.size());
    qsizetype numberEnd = 0;
    while (numberEnd < token.size() &&
           ((token.at(numberEnd).isDigit() && token.at(numberEnd).unicode() < 128) ||
            token.at(numberEnd) == u'.'))
        ++numberEnd;
    bool ok = false;
    double number = token.left(numberEnd).toDouble(&ok);
    if (!ok)
        number = 0;
    double multiplier = 1;
    if (token.contains(u'G'))
        multiplier = 1073741824.0;
    else if (token.contains(u'M'))
        multiplier = 1048576.0;
    else if (token.contains(u'K'))
        multiplier = 1024.0;
    return Numbers::wholeFrom(number * multiplier).value_or(0);
}

BatteryReading parseBattery(const QString &output)
{
    BatteryReading reading;
    const qsizetype percent = output.indexOf(u'%');
    if (percent < 0)
        return reading;
    qsizetype start = percent;
    while (start > 0 && output.at(start - 1).isDigit() && output.at(start - 1).unicode() < 128)
        --start;
    bool ok = false;
    const int value = output.mid(start, percent - start).toInt(&ok);
    reading.percent = ok ? value : -1;
    static const QRegularExpression chargingWord(QStringLiteral("\\bcharging\\b"));
    reading.charging = output.contains(QStringLiteral("AC Power")) ||
                       chargingWord.match(output.toLower()).hasMatch();
    return reading;
}

QList<MemoryUser> parseTopMemory(const QString &output)
{
    QList<MemoryUser> users;
    const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size() && users.size() < 7; ++i) {
        QStringList words = pieces(lines.at(i), QStringLiteral(" "));
        if (words.size() < 2)
            continue;
        bool ok = false;
        const qint64 kib = words.last().toLongLong(&ok);
        const std::optional<qint64> bytes = Numbers::product(kib, 1024);
        if (!ok || kib < 0 || !bytes)
            continue;
        words.removeLast();
        users.append({lastPathComponent(words.join(u' ')), *bytes});
    }
    return users;
}

int snapshotNotes(const SystemSnapshot &s, QStringList &notes)
{
    int score = 100;
    if (s.diskTotal >= 1) {
        const double freeShare = double(s.diskFree) / double(s.diskTotal);
        if (freeShare < 0.1) {
            score = 70;
            notes.append(QStringLiteral("Your disk is almost full"));
        } else if (freeShare < 0.2) {
            score = 85;
            notes.append(QStringLiteral("You're running low on disk space"));
        }
    }
    if (s.memTotal >= 1) {
        const double used = double(s.memUsed) / double(s.memTotal);
        if (used > 0.9) {
            score -= 25;
            notes.append(QStringLiteral("Your memory is really stretched right now"));
        } else if (used > 0.8) {
            score -= 12;
            notes.append(QStringLiteral("Memory usage is a bit high"));
        }
    }
    if (s.swapUsed > 4000000000LL) {
        score -= 18;
        notes.append(QStringLiteral("Heavy swap use. Try closing a few apps to free up memory."));
    } else if (s.swapUsed > 1500000000LL) {
        score -= 8;
    }
    const double loadPerCore = s.loadAvg / double(std::max(s.cores, 1));
    if (loadPerCore > 1.5) {
        score -= 15;
        notes.append(QStringLiteral("Your CPU is working hard right now"));
    } else if (loadPerCore > 1.0) {
        score -= 8;
    }
    return score;
}

SystemSnapshot sampleFromCommands(const std::function<QString(const QString &)> &run,
                                  const QString &volume)
{
    SystemSnapshot s;
    s.cores = std::max(1, QThread::idealThreadCount());
    s.uptime = monotonicUptime();
    s.loadAvg = parseLoadAvg(run(loadAvgCommand()));
    s.cpuUsage = cpuUsage(run(cpuCommand()), s.loadAvg, s.cores);
    s.memTotal = parseWhole(run(memSizeCommand()), 0);
    s.memUsed = vmStatUsedBytes(run(vmStatCommand()));
    s.memoryPressure = int(parseWhole(run(pressureCommand()), 1));
    s.swapUsed = parseSwapUsed(run(swapCommand()));
    readVolume(volume, s);
    const BatteryReading battery = parseBattery(run(batteryCommand()));
    s.battery = battery.percent;
    s.charging = battery.charging;
    s.processes = int(parseWhole(run(processCountCommand()), 0));
    s.topMemory = parseTopMemory(run(topMemoryCommand()));
    s.healthScore = snapshotNotes(s, s.notes);
    return s;
}

std::optional<CpuTimes> parseProcStat(const QString &text)
{
    if (!text.startsWith(QStringLiteral("cpu ")))
        return std::nullopt;
    const QStringList fields = pieces(text.section(u'\n', 0, 0).mid(4), QStringLiteral(" "));
    // user nice system idle iowait irq softirq steal; guest time is already inside user.
    if (fields.size() < 4)
        return std::nullopt;
    CpuTimes times;
    for (qsizetype i = 0; i < std::min<qsizetype>(fields.size(), 8); ++i) {
        bool ok = false;
        const quint64 value = fields.at(i).toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        times.total += value;
        if (i == 3 || i == 4)
            times.idle += value;
    }
    return times;
}

std::optional<double> cpuShareBetween(const CpuTimes &before, const CpuTimes &after)
{
    if (after.total <= before.total || after.idle < before.idle)
        return std::nullopt;
    const double total = double(after.total - before.total);
    const double idle = double(after.idle - before.idle);
    return std::clamp(1.0 - idle / total, 0.0, 1.0);
}

std::optional<double> CpuMeter::measure(const CpuTimes &now)
{
    QMutexLocker lock(&m_mutex);
    if (!m_previous) {
        m_previous = now;
        m_since.start();
        return std::nullopt;
    }
    const std::optional<double> share = cpuShareBetween(*m_previous, now);
    if (m_since.elapsed() >= 500 || !share) {
        m_previous = now;
        m_since.restart();
    }
    return share;
}

SystemSnapshot sampleProc(const ProcSources &sources, CpuMeter &meter)
{
    SystemSnapshot s;
    const QString proc = sources.proc + u'/';

    const QString stat = readText(proc + QStringLiteral("stat"));
    int cores = 0;
    for (const QStringView line : QStringView(stat).split(u'\n')) {
        if (line.size() > 3 && line.startsWith(u"cpu") && line.at(3).isDigit())
            ++cores;
    }
    s.cores = cores > 0 ? cores : std::max(1, QThread::idealThreadCount());
    s.uptime = parseLoadAvg(readText(proc + QStringLiteral("uptime")));
    s.loadAvg = parseLoadAvg(readText(proc + QStringLiteral("loadavg")));

    std::optional<double> share;
    if (const std::optional<CpuTimes> times = parseProcStat(stat))
        share = meter.measure(*times);
    s.cpuUsage = share ? *share : std::min(s.loadAvg / double(std::max(s.cores, 1)), 1.0);

    const QString meminfo = readText(proc + QStringLiteral("meminfo"));
    s.memTotal = meminfoBytes(meminfo, QStringLiteral("MemTotal")).value_or(0);
    if (const auto available = meminfoBytes(meminfo, QStringLiteral("MemAvailable"))) {
        s.memUsed = std::max<qint64>(0, s.memTotal - *available);
    } else {
        // Kernels before 3.14 don't estimate what is available. The figures are never
        // negative, so a sum past the largest count means more than there is.
        qint64 reclaimable = 0;
        for (const QString &key :
             {QStringLiteral("MemFree"), QStringLiteral("Buffers"), QStringLiteral("Cached")})
            reclaimable = Numbers::sum(reclaimable, meminfoBytes(meminfo, key).value_or(0))
                              .value_or(std::numeric_limits<qint64>::max());
        s.memUsed = s.memTotal > 0 ? std::max<qint64>(0, s.memTotal - reclaimable) : 0;
    }
    s.swapUsed =
        std::max<qint64>(0, meminfoBytes(meminfo, QStringLiteral("SwapTotal")).value_or(0) -
                                meminfoBytes(meminfo, QStringLiteral("SwapFree")).value_or(0));
    s.memoryPressure = parsePressure(readText(proc + QStringLiteral("pressure/memory")));

    readVolume(sources.volume, s);
    const BatteryReading battery = readPowerSupply(sources.powerSupply);
    s.battery = battery.percent;
    s.charging = battery.charging;

    QList<ProcessMemory> processes;
    const QByteArray procRoot = sources.proc.toLocal8Bit();
    if (DIR *dir = ::opendir(procRoot.constData())) {
        processes.reserve(512);
        char path[4096];
        char statm[256];
        while (const dirent *entry = ::readdir(dir)) {
            const char *name = entry->d_name;
            if (*name < '1' || *name > '9')
                continue;
            if (!std::all_of(name, name + strlen(name),
                             [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            ++s.processes;
            std::snprintf(path, sizeof path, "%s/%s/statm", procRoot.constData(), name);
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            const ssize_t n = ::read(fd, statm, sizeof statm);
            ::close(fd);
            if (n <= 0)
                continue;
            const std::optional<qint64> pages = parseStatmResident(statm, qsizetype(n));
            if (pages && *pages > 0)
                processes.append({QByteArray(name), *pages});
        }
        ::closedir(dir);
    }
    const qsizetype top = std::min<qsizetype>(processes.size(), 7);
    std::partial_sort(processes.begin(), processes.begin() + top, processes.end(),
                      [](const ProcessMemory &a, const ProcessMemory &b) {
                          return a.residentPages > b.residentPages;
                      });
    const qint64 pageSize = sources.pageSize > 0 ? sources.pageSize : qint64(sysconf(_SC_PAGESIZE));
    for (qsizetype i = 0; i < top; ++i) {
        const ProcessMemory &p = processes.at(i);
        // The kernel's name stops at 15 characters; the program path gives it whole.
        const QByteArray base = procRoot + '/' + p.pid;
        QString name = QString::fromUtf8(readSmallFile(base + "/comm", 256)).trimmed();
        const QByteArray cmdline = readSmallFile(base + "/cmdline", 4096);
        const QString program =
            lastPathComponent(QString::fromUtf8(cmdline.left(cmdline.indexOf('\0'))))
                .section(u' ', 0, 0);
        if (!name.isEmpty() && program.startsWith(name) && program.size() > name.size())
            name = program;
        if (const std::optional<qint64> bytes = Numbers::product(p.residentPages, pageSize))
            s.topMemory.append({name, *bytes});
    }

    s.healthScore = snapshotNotes(s, s.notes);
    return s;
}

SystemSnapshot sampleSnapshot()
{
#ifdef Q_OS_MACOS
    return sampleFromCommands([](const QString &command) { return runShell(command); });
#else
    static CpuMeter meter;
    static const ProcSources sources;
    static std::once_flag primed;
    // The first sample has no earlier reading to measure against: take one, and let a
    // tenth of a second pass. Only ever on a worker thread.
    std::call_once(primed, [] {
        if (const std::optional<CpuTimes> times =
                parseProcStat(readText(sources.proc + QStringLiteral("/stat"))))
            (void)meter.measure(*times);
        QThread::msleep(100);
    });
    return sampleProc(sources, meter);
#endif
}

} // namespace SystemSampler
