#pragma once

#include "RunningWork.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ChildrenRefused;
class QQmlEngine;
class QJSEngine;
class QThread;

// The one way out of the app, whichever way the user takes (the quit key, the close key or
// button on the window, the menu bar item's Quit, onboarding's Quit & Reopen) or the system
// sends (a termination signal at a logout). While work the user started runs (RunningWork),
// the user is asked first, the work named; a termination signal has no one to ask and goes on.
// Going on asks every run to stop and waits for it to end (a bounded time), ends every child
// still running, waits for the background work to finish, then closes and clears the private
// folder, and only then exits: nothing decrypted or gathered is written after the clean-up.
class AppExit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The question while it is asked (or being answered by stopping); empty otherwise. It
    // names the work with where it is, which may hold a folder's or a file's name: cut and
    // marked as a label shows outside text.
    Q_PROPERTY(QString shownQuestion READ question NOTIFY questionChanged)
    // The answer that quits, as the question's runs allow: a run with no stop is waited for.
    Q_PROPERTY(QString shownAction READ action NOTIFY questionChanged)
    // Stopping work before the app exits; nothing can call it back any more.
    Q_PROPERTY(bool isQuitting READ isQuitting NOTIFY isQuittingChanged)

public:
    // How long the runs asked to stop are waited for, then the background work once every
    // child is gone; each run's own tools are ended as its stop ends them.
    static constexpr int kRunsGraceMs = 30000;
    static constexpr int kWorkGraceMs = 15000;
    static constexpr int kChildrenGraceMs = 5000;

    [[nodiscard]] static AppExit *instance();
    static AppExit *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] QString question() const { return m_question; }
    [[nodiscard]] QString action() const { return m_action; }
    [[nodiscard]] bool isQuitting() const { return m_quitting; }

    // Every way out but a termination signal: asks first while work runs the user would not
    // want cut off, otherwise goes straight on.
    Q_INVOKABLE void quit();
    // quit(), then, once everything is stopped and cleared, then runs right before the exit
    // (the relaunch starts the new copy there). A question answered with "keep" drops it.
    void quitThen(std::function<void()> then);
    // A termination signal: no one is there to answer, so the work is stopped without asking.
    void quitWithoutAsking();

    // The question's answers.
    Q_INVOKABLE void stopAndQuit();
    Q_INVOKABLE void keepRunning();

    // Tests: the exit itself (an empty function puts QCoreApplication::exit back), the bounds,
    // and a fresh start after a quit the test made.
    void setExitForTesting(std::function<void(int)> exit);
    // The runs the last quit did not see end: still running when its wait for them was over,
    // or not yet recorded as ended when it went (each named in the log too).
    [[nodiscard]] QStringList cutOffForTesting() const { return m_cutOff; }
    void setGraceForTesting(int runsMs, int workMs);
    void resetForTesting();

signals:
    void questionChanged();
    void isQuittingChanged();
    // The window is to ask: it comes back when it was closed to the menu bar item, and shows
    // the question.
    void askRequested();
    // Every run has been asked to stop.
    void stopping();

private:
    explicit AppExit(QObject *parent = nullptr);
    ~AppExit() override;
    void ask();
    void proceed();
    void waitForRuns();
    void finish();
    void exitNow();
    void setQuestion(const RunningWork::QuitAsk &ask);

    QString m_question;
    QString m_action = QStringLiteral("Stop and Quit");
    QStringList m_cutOff;
    bool m_quitting = false;
    std::function<void()> m_then;
    std::function<void(int)> m_exit;
    QTimer m_poll;
    QTimer m_refresh;
    QElapsedTimer m_since;
    int m_runsGraceMs = kRunsGraceMs;
    int m_workGraceMs = kWorkGraceMs;
    // While the app goes: no child starts, and every one still running is ended.
    std::unique_ptr<ChildrenRefused> m_refused;
    std::unique_ptr<QThread> m_stopper;
    // Clears the private folder once everything has stopped.
    std::unique_ptr<QThread> m_clearer;
};
