#pragma once

#include "ConsoleFeed.h"
#include "ConsoleLines.h"
#include "RunningWork.h"

#include <QAbstractItemModel>
#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// The model of a pane that runs the helper script as a preview or for real, with a live
// console. Tools subclass it and override refresh() to reload what their pane shows.
class TaskPane : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString blurb READ blurb CONSTANT)
    Q_PROPERTY(QStringList dryArgs READ dryArgs CONSTANT)
    Q_PROPERTY(QStringList applyArgs READ applyArgs CONSTANT)
    Q_PROPERTY(QString applyLabel READ applyLabel CONSTANT)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
    // The same lines as a list model, for the console: an added line adds one row
    Q_PROPERTY(QAbstractItemModel *logLines READ logLines CONSTANT)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    // undefined before the first run and while a run is in progress
    Q_PROPERTY(QVariant lastExit READ lastExitValue NOTIFY lastExitChanged)
    Q_PROPERTY(bool lastRunWasApply READ lastRunWasApply NOTIFY lastRunWasApplyChanged)

public:
    TaskPane(QString title, QString blurb, QStringList dryArgs, QStringList applyArgs,
             QString applyLabel, QObject *parent = nullptr);

    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString blurb() const { return m_blurb; }
    [[nodiscard]] QStringList dryArgs() const { return m_dryArgs; }
    [[nodiscard]] QStringList applyArgs() const { return m_applyArgs; }
    [[nodiscard]] QString applyLabel() const { return m_applyLabel; }
    [[nodiscard]] QStringList log() const { return m_log.lines(); }
    [[nodiscard]] ConsoleLines *logLines() { return &m_log; }
    [[nodiscard]] bool isBusy() const { return m_isBusy; }
    [[nodiscard]] std::optional<int> lastExit() const { return m_lastExit; }
    [[nodiscard]] QVariant lastExitValue() const;
    [[nodiscard]] bool lastRunWasApply() const { return m_lastRunWasApply; }

    // Runs the script with applyArgs (apply) or dryArgs; finished() follows once refresh()
    // has returned. Refused while a run is in progress, since two runs would interleave
    // their lines in one log.
    Q_INVOKABLE virtual void run(bool apply);

    // Adds one output line: trimmed of blanks, empty lines dropped, and a progress line
    // (a digit first, a "%" inside) replacing a progress line just before it.
    virtual void append(const QString &line);

    // Called at the end of every run; the plain pane has nothing to reload.
    virtual QFuture<void> refresh();

signals:
    void logChanged();
    void isBusyChanged();
    void lastExitChanged();
    void lastRunWasApplyChanged();
    // A run has ended and refresh() has returned.
    void finished();

protected:
    void setLog(const QStringList &log);
    void setBusy(bool busy);
    void setLastExit(std::optional<int> status);
    void setLastRunWasApply(bool apply);

private:
    void finishRun(std::optional<int> status, const QString &error);
    void addLine(const QString &line);
    // Appends at most limit of the lines waiting in feed (all with a negative limit), when it
    // is the running one's.
    void drain(const std::shared_ptr<ConsoleFeed> &feed, qsizetype limit);

    const QString m_title;
    const QString m_blurb;
    const QStringList m_dryArgs;
    const QStringList m_applyArgs;
    const QString m_applyLabel;
    ConsoleLines m_log;
    std::shared_ptr<ConsoleFeed> m_feed; // the running script's lines on their way
    bool m_isBusy = false;
    RunningWork::Registration m_work; // an apply run under way
    std::optional<int> m_lastExit;
    bool m_lastRunWasApply = false;
};
