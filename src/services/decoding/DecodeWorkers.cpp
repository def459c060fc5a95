#include "DecodeWorkers.h"

#include "DecodeCancel.h"
#include "DescriptorPassing.h"
#include "HelperProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDecodeWorkers, "korvane.decode", QtInfoMsg)

namespace {

const QString kProgramName = QStringLiteral("korvane-decode");

// How often a wait for an answer looks at the request's cancel and processor time.
constexpr int kLookMs = 100;
// A process that gives no answer and uses no processor time for this long (waiting on
// something that never comes) is ended; one that works, however slowly, is not.
constexpr qint64 kStuckMs = 30 * 1000;
// The app's own bound on a request's processor time, beyond the process's own: a process that
// has lost its own limit (a decoder gone astray) is still ended.
constexpr qint64 kCpuMarginMs = 2000;

// Its exit statuses (see the program), and what they mean for the one who asked.
constexpr int kExitTime = 3;
constexpr int kExitMemory = 4;
// Messages of what a request may take and took, before its answer, at most.
constexpr int kMostFigures = 16;

// What is being decoded, for the reasons below.
QString whatOf(const DecodeProtocol::Request &request)
{
    switch (request.kind) {
    case DecodeProtocol::Kind::Metadata:
        return QStringLiteral("reading its metadata");
    case DecodeProtocol::Kind::Play:
        return QStringLiteral("playing it");
    default:
        return QStringLiteral("decoding it");
    }
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', ms < 10000 ? 1 : 0);
}

QString tooLongText(const DecodeProtocol::Request &request, const DecodeBudget::Limits &limits,
                    const std::optional<DecodeBudget::Allowance> &allowance)
{
    if (allowance)
        return QStringLiteral("%1 took longer than the %2 s of processor time it may take")
            .arg(whatOf(request), seconds(allowance->cpuMs));
    if (request.kind == DecodeProtocol::Kind::Metadata)
        return QStringLiteral("reading its metadata took longer than %1 s")
            .arg(seconds(limits.metadataMs));
    return QStringLiteral("%1 took longer than a file of its size may").arg(whatOf(request));
}

QString tooLargeText(const DecodeProtocol::Request &request,
                     const std::optional<DecodeBudget::Allowance> &allowance)
{
    if (allowance)
        return QStringLiteral("%1 needed more than the %2 MB of memory it may take")
            .arg(whatOf(request))
            .arg(allowance->memoryBytes / (1024 * 1024));
    return QStringLiteral("%1 needed more memory than a file of its size may").arg(whatOf(request));
}

QString stoppedText()
{
    return QStringLiteral("the decoder stopped without an answer");
}

// The processor time a process has used, in milliseconds; -1 when it can't be read.
qint64 processorMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.read(1024);
    // After the command name in parentheses (which may hold anything): fields 3 onwards.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // utime and stime are fields 14 and 15, so the 12th and 13th after the name.
    if (fields.size() < 13)
        return -1;
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    const qint64 used = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks > 0 ? used * 1000 / ticks : -1;
}

// The most bytes an answer to request may hold: a refusal, or what was asked for.
qint64 answerBound(const DecodeProtocol::Request &request)
{
    qint64 bound = 64 * 1024; // a refusal's text
    if (request.kind == DecodeProtocol::Kind::Metadata)
        return std::max(bound, DecodeProtocol::maxMetadataBytes);
    const qint64 side = request.largestSide;
    const qint64 pixels = side > 0 ? side * side : ImageDecode::maxPixels;
    return std::max(bound, 64 + pixels * 4);
}

// One request's exchange with a process, start to end.
class Exchange
{
public:
    Exchange(HelperProcess &worker, const DecodeProtocol::Request &request,
             const DecodeBudget::Limits &limits, const std::shared_ptr<DecodeCancel> &cancel)
        : m_worker(worker), m_request(request), m_limits(limits), m_cancel(cancel)
    {
    }

    // The answer, or why there is none; healthy: the process may take the next request.
    DecodeWorkers::Outcome run(int file, bool &healthy)
    {
        healthy = false;
        const QByteArray body = DecodeProtocol::encodeRequest(m_request);
        const QByteArray message = DecodeProtocol::lengthPrefix(body.size()) + body;
        if (!DescriptorPassing::send(m_worker.socket(), message.constData(), size_t(message.size()),
                                     file)) {
            m_notSent = true;
            return ended();
        }
        // Its processor time is looked at only once it has taken a while (most requests are
        // answered in a few milliseconds): counted from then, the margin covers the rest.
        m_lastProgress.start();
        // What it may take and what it took come first, a few at most; then the answer.
        for (int said = 0; said <= kMostFigures; ++said) {
            QByteArray prefix;
            if (!readExactly(prefix, 4)) {
                m_nothingHeard = said == 0 && !m_tooLong && !m_stopped;
                return ended();
            }
            const std::optional<qint64> length = DecodeProtocol::messageLength(prefix);
            if (!length || *length > answerBound(m_request))
                return nonsense();
            QByteArray answerBytes;
            if (!readExactly(answerBytes, *length))
                return ended();
            std::optional<DecodeProtocol::Answer> answer =
                DecodeProtocol::decodeAnswer(answerBytes, m_request, ImageDecode::maxPixels);
            if (!answer)
                return nonsense();
            using Type = DecodeProtocol::Answer::Type;
            if (answer->type == Type::Allowance) {
                m_outcome.allowance = DecodeBudget::Allowance{answer->cpuMs, answer->memoryBytes};
                continue;
            }
            if (answer->type == Type::Spent) {
                m_outcome.spent = DecodeBudget::Allowance{answer->cpuMs, answer->memoryBytes};
                continue;
            }
            if (!answer->isFinal())
                return nonsense();
            m_outcome.answer = std::move(answer);
            healthy = true;
            return m_outcome;
        }
        return nonsense();
    }

    // The process had ended before the request could be sent (while it was idle), or ended
    // before a word of its answer: an idle process ended meanwhile may still take the
    // request into its socket while it goes.
    [[nodiscard]] bool notTaken() const { return m_notSent || m_nothingHeard; }

private:
    // Reads count bytes into bytes, watching the cancel, the processor time and the quiet
    // time meanwhile. False when the process ended or was ended first.
    bool readExactly(QByteArray &bytes, qint64 count)
    {
        bytes.resize(qsizetype(count));
        qint64 have = 0;
        while (have < count) {
            if (m_cancel && m_cancel->isCancelled()) {
                m_stopped = true;
                m_worker.kill();
                return false;
            }
            pollfd ready = {m_worker.socket(), POLLIN, 0};
            const int polled = ::poll(&ready, 1, kLookMs);
            if (polled < 0 && errno != EINTR)
                return false;
            if (polled <= 0) {
                if (overTime() || stuck()) {
                    m_tooLong = true;
                    m_worker.kill();
                    return false;
                }
                continue;
            }
            const ssize_t got =
                ::recv(m_worker.socket(), bytes.data() + have, size_t(count - have), MSG_DONTWAIT);
            if (got == 0)
                return false;
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                return false;
            }
            have += got;
            m_lastProgress.restart();
        }
        return true;
    }

    bool overTime()
    {
        const qint64 now = processorMs(m_worker.processId());
        if (m_cpuAtStart < 0)
            m_cpuAtStart = now;
        if (now != m_lastCpu) {
            m_lastCpu = now;
            m_lastProgress.restart();
        }
        // What the process said the request may take, else the most any may.
        const qint64 allowed = m_outcome.allowance
                                   ? std::min<qint64>(m_outcome.allowance->cpuMs, m_limits.maxMs)
                                   : m_limits.maxMs;
        return m_cpuAtStart >= 0 && now >= 0 && now - m_cpuAtStart > allowed + kCpuMarginMs;
    }

    [[nodiscard]] bool stuck() const { return m_lastProgress.hasExpired(kStuckMs); }

    // The process ended (or was ended) before its answer: why, from how it ended.
    DecodeWorkers::Outcome ended()
    {
        m_worker.kill();
        const int status = m_worker.wait();
        DecodeWorkers::Outcome outcome = m_outcome;
        // A cancel ends the process at once, so its end may be seen before the cancel is.
        if (m_stopped || (m_cancel && m_cancel->isCancelled())) {
            outcome.stopped = true;
            return outcome;
        }
        outcome.why = DecodeWorkers::endedText(m_request, status, m_tooLong, m_outcome.allowance);
        qCDebug(lcDecodeWorkers) << "decoding process" << m_worker.processId() << "ended"
                                 << (WIFSIGNALED(status) ? "by signal" : "with")
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status))
                                 << "after its answer's"
                                 << (m_outcome.allowance ? "allowance" : "start") << ":"
                                 << outcome.why;
        return outcome;
    }

    // An answer that is none (too long, malformed): the process is not trusted again.
    DecodeWorkers::Outcome nonsense()
    {
        qCWarning(lcDecodeWorkers)
            << "decoding process" << m_worker.processId() << "gave a malformed answer";
        m_worker.kill();
        m_worker.wait();
        DecodeWorkers::Outcome outcome = m_outcome;
        outcome.why = QStringLiteral("the decoder gave no answer that can be read");
        return outcome;
    }

    HelperProcess &m_worker;
    const DecodeProtocol::Request &m_request;
    const DecodeBudget::Limits &m_limits;
    const std::shared_ptr<DecodeCancel> &m_cancel;
    qint64 m_cpuAtStart = -1;
    qint64 m_lastCpu = -1;
    QElapsedTimer m_lastProgress;
    DecodeWorkers::Outcome m_outcome;
    bool m_stopped = false;
    bool m_tooLong = false;
    bool m_notSent = false;
    bool m_nothingHeard = false;
};

} // namespace

DecodeWorkers &DecodeWorkers::shared()
{
    static DecodeWorkers *workers = [] {
        auto *made = new DecodeWorkers(standardSettings());
        // The processes end with the app: those still busy are ended, idle ones reaped.
        qAddPostRoutine([] { shared().stopAll(); });
        return made;
    }();
    return *workers;
}

QStringList DecodeWorkers::programPlaces()
{
    // The running program's folder, also where no application object is made (a tool, a bench).
    const QString dir = QCoreApplication::instance()
                            ? QCoreApplication::applicationDirPath()
                            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (dir.isEmpty())
        return {};
    return {dir + u'/' + kProgramName, dir + QStringLiteral("/../libexec/korvane/") + kProgramName};
}

QString DecodeWorkers::installedProgram()
{
    for (const QString &candidate : programPlaces()) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return {};
}

QString DecodeWorkers::notStartedText(const Settings &settings, const QString &error)
{
    const QString where =
        !settings.program.isEmpty() ? settings.program
        : settings.lookedIn.isEmpty()
            ? QStringLiteral("no program given")
            : QStringLiteral("not found at ") + settings.lookedIn.join(QStringLiteral(" or "));
    return kProgramName + QStringLiteral(" (") + where + QStringLiteral("): ") + error;
}

DecodeWorkers::Settings DecodeWorkers::standardSettings()
{
    Settings settings;
    settings.lookedIn = programPlaces();
    settings.program = installedProgram();
    // As many as the app's decoding threads keep busy at once, and a few at most: each may
    // take its memory allowance.
    settings.workers = std::clamp(QThread::idealThreadCount() / 2, 2, 4);
    return settings;
}

DecodeWorkers::DecodeWorkers(Settings settings) : m_settings(std::move(settings)) {}

DecodeWorkers::~DecodeWorkers()
{
    stopAll();
}

DecodeWorkers::Taken DecodeWorkers::take(const std::shared_ptr<DecodeCancel> &cancel)
{
    Taken taken;
    QMutexLocker lock(&m_lock);
    for (;;) {
        if (cancel && cancel->isCancelled()) {
            taken.stopped = true;
            return taken;
        }
        if (!m_idle.empty()) {
            taken.worker = std::move(m_idle.back());
            m_idle.pop_back();
            m_busy.append(taken.worker.get());
            return taken;
        }
        if (m_running < std::max(1, m_settings.workers))
            break;
        m_freed.wait(&m_lock, kLookMs);
    }
    ++m_running;
    lock.unlock();
    QString error;
    std::unique_ptr<HelperProcess> started;
    if (m_settings.program.isEmpty())
        error = QStringLiteral("no such program, so none was started");
    else
        started = HelperProcess::start(m_settings.program,
                                       DecodeBudget::arguments(m_settings.limits), &error);
    lock.relock();
    if (!started) {
        --m_running;
        m_freed.wakeOne();
        qCWarning(lcDecodeWorkers).noquote()
            << "could not start the decoding helper" << notStartedText(m_settings, error);
        taken.why =
            QStringLiteral("the picture decoder (%1) could not be started").arg(kProgramName);
        return taken;
    }
    ++m_started;
    taken.fresh = true;
    taken.worker = std::move(started);
    m_busy.append(taken.worker.get());
    return taken;
}

void DecodeWorkers::giveBack(std::unique_ptr<HelperProcess> worker, bool healthy)
{
    QMutexLocker lock(&m_lock);
    m_busy.removeOne(worker.get());
    if (healthy) {
        m_idle.push_back(std::move(worker));
    } else {
        --m_running;
        lock.unlock();
        worker.reset(); // ended and reaped outside the lock
        lock.relock();
    }
    m_freed.wakeOne();
}

DecodeWorkers::Outcome DecodeWorkers::run(const DecodeProtocol::Request &request, int file,
                                          const std::shared_ptr<DecodeCancel> &cancel)
{
    // An idle process may have ended meanwhile (its limit on processor time over its whole
    // life, or every idle one ended at once by the system or at a quit): the request then goes
    // to the next, until one takes it or one started for it can't (a file that ends every
    // process that reads it is read twice at most).
    for (;;) {
        Taken taken = take(cancel);
        if (!taken.worker) {
            Outcome outcome;
            outcome.why = taken.why;
            outcome.stopped = taken.stopped;
            return outcome;
        }
        if (cancel && !cancel->attach(taken.worker.get())) {
            giveBack(std::move(taken.worker), true);
            Outcome outcome;
            outcome.stopped = true;
            return outcome;
        }
        bool healthy = false;
        Exchange exchange(*taken.worker, request, m_settings.limits, cancel);
        Outcome outcome = exchange.run(file, healthy);
        if (cancel)
            cancel->detach();
        giveBack(std::move(taken.worker), healthy);
        if (!exchange.notTaken() || taken.fresh)
            return outcome;
    }
}

QString DecodeWorkers::endedText(const DecodeProtocol::Request &request, int status, bool tooLong,
                                 const std::optional<DecodeBudget::Allowance> &allowance)
{
    const DecodeBudget::Limits limits;
    if (tooLong || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) ||
        (WIFEXITED(status) && WEXITSTATUS(status) == kExitTime))
        return tooLongText(request, limits, allowance);
    // It ends itself so when an allocation was refused at its limit (see HelperLimits).
    if (WIFEXITED(status) && WEXITSTATUS(status) == kExitMemory)
        return tooLargeText(request, allowance);
    return stoppedText();
}

QList<qint64> DecodeWorkers::processIds() const
{
    QMutexLocker lock(&m_lock);
    QList<qint64> ids;
    for (const auto &worker : m_idle)
        ids.append(worker->processId());
    for (const HelperProcess *worker : m_busy)
        ids.append(worker->processId());
    return ids;
}

int DecodeWorkers::startedCount() const
{
    QMutexLocker lock(&m_lock);
    return m_started;
}

void DecodeWorkers::stopAll()
{
    std::vector<std::unique_ptr<HelperProcess>> idle;
    {
        QMutexLocker lock(&m_lock);
        idle.swap(m_idle);
        m_running -= int(idle.size());
        // A busy one is ended; its runner reaps it and finds no answer.
        for (HelperProcess *worker : std::as_const(m_busy))
            worker->kill();
    }
    idle.clear();
}
