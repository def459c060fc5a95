#include "RunningWork.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

namespace {

// Runs start and their steps run on the GUI thread; a chain built on another thread belongs
// to no run.
thread_local quint64 currentRun = 0;

constexpr qsizetype kReachedLength = 160;

} // namespace

RunningWork::Registration &RunningWork::Registration::operator=(Registration &&other) noexcept
{
    if (this != &other) {
        end();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void RunningWork::Registration::end()
{
    if (const quint64 id = std::exchange(m_id, 0))
        RunningWork::instance().remove(id);
}

RunningWork::Scope::Scope(quint64 run) : m_previous(currentRun)
{
    currentRun = run;
}

RunningWork::Scope::~Scope()
{
    currentRun = m_previous;
}

RunningWork &RunningWork::instance()
{
    static RunningWork *record = new RunningWork;
    return *record;
}

RunningWork::Registration RunningWork::begin(Entry entry)
{
    RunningWork &record = instance();
    const quint64 id = record.m_nextId++;
    // Only a run that can be ended with why claims the chains its start builds.
    const bool claims = bool(entry.fail);
    record.m_runs.append(Run{id, std::move(entry), false});
    emit record.changed();
    if (!claims)
        return Registration(id);
    currentRun = id;
    // What the start builds before the event is over is the run's; after it, nothing is.
    QMetaObject::invokeMethod(
        &record,
        [id] {
            if (currentRun == id)
                currentRun = 0;
        },
        Qt::QueuedConnection);
    return Registration(id);
}

quint64 RunningWork::current()
{
    return currentRun;
}

bool RunningWork::hasRunsToAskAbout() const
{
    return std::any_of(m_runs.cbegin(), m_runs.cend(),
                       [](const Run &run) { return run.entry.asksBeforeQuit; });
}

QList<RunningWork::Shown> RunningWork::runs() const
{
    QList<Shown> shown;
    for (const Run &run : m_runs) {
        // A progress line may carry a file's name: a question shows a line's worth of it.
        QString reached = run.entry.reached ? run.entry.reached().trimmed() : QString();
        if (reached.size() > kReachedLength)
            reached = reached.left(kReachedLength - 1) + u'\u2026';
        shown.append({run.entry.what, reached, run.entry.asksBeforeQuit, bool(run.entry.stop)});
    }
    return shown;
}

bool RunningWork::isRunning(quint64 id) const
{
    return std::any_of(m_runs.cbegin(), m_runs.cend(),
                       [id](const Run &run) { return run.id == id; });
}

RunningWork::QuitAsk RunningWork::quitAsk() const
{
    return quitAsk(runs());
}

RunningWork::QuitAsk RunningWork::quitAsk(const QList<Shown> &runs)
{
    QStringList sentences;
    int stoppable = 0;
    int unstoppable = 0;
    for (const Shown &run : runs) {
        if (!run.asksBeforeQuit)
            continue;
        QString reached = run.reached;
        // A progress line ends in its own ellipsis or stop; the sentence has its own.
        while (reached.endsWith(u'\u2026') || reached.endsWith(u'.'))
            reached.chop(1);
        // A run with no stop is not promised one: the quit can only wait for it.
        const QString sentence =
            run.what + QStringLiteral(" is running") +
            (reached.isEmpty() ? QString() : QStringLiteral(": ") + reached) +
            (run.stoppable ? QString() : QStringLiteral("; it can't be stopped partway")) + u'.';
        if (sentences.contains(sentence))
            continue; // the same run twice (two lists cleaning at once) is named once
        sentences.append(sentence);
        ++(run.stoppable ? stoppable : unstoppable);
    }
    if (sentences.isEmpty())
        return {{}, QStringLiteral("Quit When It Ends")};
    QString ask;
    if (unstoppable == 0)
        ask = stoppable == 1 ? QStringLiteral("Stop it and quit?")
                             : QStringLiteral("Stop them and quit?");
    else if (stoppable == 0)
        ask = unstoppable == 1 ? QStringLiteral("Quit once it ends?")
                               : QStringLiteral("Quit once they end?");
    else
        ask = QStringLiteral("Stop what can be stopped and quit once the rest ends?");
    return {sentences.join(u' ') + u' ' + ask,
            stoppable > 0 ? QStringLiteral("Stop and Quit") : QStringLiteral("Quit When It Ends")};
}

void RunningWork::cancelOnQuit(std::function<void()> cancel, std::function<bool()> finished)
{
    m_cancellable.removeIf([](const Cancellable &c) { return c.finished(); });
    m_cancellable.append({std::move(cancel), std::move(finished)});
}

void RunningWork::stopAll()
{
    for (const Cancellable &c : std::exchange(m_cancellable, {}))
        if (!c.finished())
            c.cancel();
    // A stop may end its run at once (and so change the list): stop by id, one at a time.
    QList<quint64> ids;
    for (const Run &run : std::as_const(m_runs))
        ids.append(run.id);
    for (const quint64 id : ids) {
        const auto it = std::find_if(m_runs.begin(), m_runs.end(),
                                     [id](const Run &run) { return run.id == id; });
        if (it == m_runs.end() || it->stopAsked)
            continue;
        it->stopAsked = true;
        const std::function<void()> stop = it->entry.stop;
        if (stop)
            stop();
    }
}

bool RunningWork::fail(quint64 id, const QString &why)
{
    const auto it =
        std::find_if(m_runs.cbegin(), m_runs.cend(), [id](const Run &run) { return run.id == id; });
    if (it == m_runs.cend())
        return false;
    const std::function<void(const QString &)> fail = it->entry.fail;
    if (fail)
        fail(why);
    // Whatever the owner did, the run is over.
    remove(id);
    return true;
}

void RunningWork::remove(quint64 id)
{
    const auto removed = m_runs.removeIf([id](const Run &run) { return run.id == id; });
    if (removed > 0)
        emit changed();
}
