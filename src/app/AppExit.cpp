#include "AppExit.h"

#include "PrivateTemp.h"
#include "RunningWork.h"
#include "Shell.h"
#include "VisibleText.h"
#include "WorkPool.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QThread>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcAppExit, "korvane.app.exit")

namespace {

constexpr int kPollMs = 50;
// How often an open question says again where the work is.
constexpr int kRefreshMs = 500;
// A question names a handful of runs, each with a line's worth of where it is.
constexpr qsizetype kShownQuestion = 1000;

bool backgroundWorkDone()
{
    return workPool()->activeThreadCount() == 0 && processPool()->activeThreadCount() == 0;
}

} // namespace

AppExit::AppExit(QObject *parent) : QObject(parent)
{
    m_poll.setInterval(kPollMs);
    // While the question is open the runs go on: it names them as they are now. Once none
    // is left that it asks about, the quit the user asked for goes on: nothing is cut off by
    // it any more, and a question about work that has ended would say what is not so.
    const auto refresh = [this] {
        if (m_question.isEmpty() || m_quitting)
            return;
        if (!RunningWork::instance().hasRunsToAskAbout()) {
            // Not within the run's own end, which is still telling the record of it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_question.isEmpty() && !m_quitting &&
                        !RunningWork::instance().hasRunsToAskAbout())
                        proceed();
                },
                Qt::QueuedConnection);
            return;
        }
        setQuestion(RunningWork::instance().quitAsk());
    };
    connect(&RunningWork::instance(), &RunningWork::changed, this, refresh);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, refresh);
}

AppExit::~AppExit()
{
    if (m_stopper)
        m_stopper->wait();
    if (m_clearer)
        m_clearer->wait();
}

AppExit *AppExit::instance()
{
    static AppExit *exit = [] {
        auto *made = new AppExit(QCoreApplication::instance());
        return made;
    }();
    return exit;
}

AppExit *AppExit::create(QQmlEngine *, QJSEngine *)
{
    AppExit *exit = instance();
    QQmlEngine::setObjectOwnership(exit, QQmlEngine::CppOwnership);
    return exit;
}

void AppExit::quit()
{
    if (m_quitting)
        return;
    if (RunningWork::instance().hasRunsToAskAbout()) {
        ask();
        return;
    }
    proceed();
}

void AppExit::quitThen(std::function<void()> then)
{
    if (m_quitting)
        return;
    m_then = std::move(then);
    quit();
}

void AppExit::quitWithoutAsking()
{
    if (m_quitting)
        return;
    qCInfo(lcAppExit) << "quitting on a termination signal";
    proceed();
}

void AppExit::stopAndQuit()
{
    if (m_quitting)
        return;
    proceed();
}

void AppExit::keepRunning()
{
    if (m_quitting)
        return;
    m_then = nullptr;
    m_refresh.stop();
    setQuestion({QString(), RunningWork::instance().quitAction()});
}

void AppExit::ask()
{
    setQuestion(RunningWork::instance().quitAsk());
    m_refresh.start();
    emit askRequested();
}

void AppExit::proceed()
{
    m_refresh.stop();
    m_quitting = true;
    emit isQuittingChanged();
    RunningWork::instance().stopAll();
    emit stopping();
    m_since.start();
    disconnect(&m_poll, nullptr, this, nullptr);
    connect(&m_poll, &QTimer::timeout, this, &AppExit::waitForRuns);
    m_poll.start();
    waitForRuns();
}

void AppExit::waitForRuns()
{
    if (RunningWork::instance().hasRunsToAskAbout() && !m_since.hasExpired(m_runsGraceMs))
        return;
    m_poll.stop();
    // A run without a stop of its own (an install, an erase) has had its time: its tools end
    // with the others.
    if (RunningWork::instance().hasRunsToAskAbout()) {
        qCWarning(lcAppExit).noquote()
            << "still running after the wait:" << RunningWork::instance().quitQuestion();
        for (const RunningWork::Shown &run : RunningWork::instance().runs())
            if (run.asksBeforeQuit)
                m_cutOff.append(run.what);
    }
    // What is still running, the tools of reads and scans above all, is ended now, off the GUI
    // thread (it waits for them to go); nothing new starts, and queued work never starts.
    m_refused = std::make_unique<ChildrenRefused>();
    workPool()->clear();
    m_stopper.reset(QThread::create([] { stopAllChildren(kChildrenGraceMs); }));
    m_stopper->start();
    m_since.start();
    disconnect(&m_poll, nullptr, this, nullptr);
    // A run is over when its end is recorded, which its owner does a turn or two after its
    // tools and threads have gone: the exit waits for that too, so every run has said how far
    // it got before the app goes.
    connect(&m_poll, &QTimer::timeout, this, [this] {
        const bool childrenGone = m_stopper && m_stopper->isFinished();
        if ((childrenGone && backgroundWorkDone() && RunningWork::instance().isEmpty()) ||
            m_since.hasExpired(m_workGraceMs))
            finish();
    });
    m_poll.start();
}

void AppExit::finish()
{
    m_poll.stop();
    disconnect(&m_poll, nullptr, this, nullptr);
    if (!backgroundWorkDone())
        qCWarning(lcAppExit) << "background work still running as the app goes";
    for (const RunningWork::Shown &run : RunningWork::instance().runs()) {
        qCWarning(lcAppExit).noquote() << "not ended as the app goes:" << run.what;
        if (!m_cutOff.contains(run.what))
            m_cutOff.append(run.what);
    }
    // Closed first: work that is still going can make nothing new there once it is cleared.
    // Cleared off the GUI thread (removing a large decrypted copy from a busy disk takes
    // seconds), and the app exits once it is done.
    m_clearer.reset(QThread::create([] { closeAndClearPrivateTempFolder(); }));
    connect(m_clearer.get(), &QThread::finished, this, &AppExit::exitNow, Qt::QueuedConnection);
    m_clearer->start();
}

void AppExit::exitNow()
{
    if (const std::function<void()> then = std::exchange(m_then, nullptr))
        then();
    if (m_exit)
        m_exit(0);
    else
        QCoreApplication::exit(0);
}

void AppExit::setQuestion(const RunningWork::QuitAsk &ask)
{
    const QString shown = shownLabel(ask.question, kShownQuestion);
    const QString &action = ask.action;
    if (m_question == shown && m_action == action)
        return;
    m_question = shown;
    m_action = action;
    emit questionChanged();
}

void AppExit::setExitForTesting(std::function<void(int)> exit)
{
    m_exit = std::move(exit);
}

void AppExit::setGraceForTesting(int runsMs, int workMs)
{
    m_runsGraceMs = runsMs;
    m_workGraceMs = workMs;
}

void AppExit::resetForTesting()
{
    m_poll.stop();
    m_refresh.stop();
    disconnect(&m_poll, nullptr, this, nullptr);
    if (m_stopper)
        m_stopper->wait();
    m_stopper.reset();
    if (m_clearer)
        m_clearer->wait();
    m_clearer.reset();
    m_refused.reset();
    m_then = nullptr;
    m_cutOff.clear();
    setQuestion({QString(), RunningWork::instance().quitAction()});
    if (m_quitting) {
        m_quitting = false;
        emit isQuittingChanged();
    }
    m_runsGraceMs = kRunsGraceMs;
    m_workGraceMs = kWorkGraceMs;
    reopenPrivateTempFolder();
}
