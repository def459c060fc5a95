#include "TaskPane.h"

#include "Continuation.h"
#include "LaunchError.h"
#include "Shell.h"
#include "Sorvick.h"

#include <QPointer>

namespace {

bool isLineBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString trimmedLine(const QString &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isLineBlank(line.at(begin)))
        ++begin;
    while (end > begin && isLineBlank(line.at(end - 1)))
        --end;
    return line.mid(begin, end - begin);
}

bool isProgressLine(QStringView line)
{
    return !line.isEmpty() && line.at(0).isNumber() && line.contains(u'%');
}

// Lines appended in one turn of the event loop while a chatty script runs.
constexpr qsizetype kLineBatch = 1000;

} // namespace

TaskPane::TaskPane(QString title, QString blurb, QStringList dryArgs, QStringList applyArgs,
                   QString applyLabel, QObject *parent)
    : QObject(parent), m_title(std::move(title)), m_blurb(std::move(blurb)),
      m_dryArgs(std::move(dryArgs)), m_applyArgs(std::move(applyArgs)),
      m_applyLabel(std::move(applyLabel)), m_log(this)
{
}

QVariant TaskPane::lastExitValue() const
{
    return m_lastExit ? QVariant(*m_lastExit) : QVariant();
}

void TaskPane::run(bool apply)
{
    if (m_isBusy)
        return;
    setBusy(true);
    auto control = std::make_shared<ProcessControl>();
    // The run that moves things: a quit asks, then ends the script (and all it started) and
    // waits for it.
    if (apply)
        m_work = RunningWork::begin({QStringLiteral("A run of ") + m_title,
                                     [this] {
                                         const QStringList lines = m_log.lines();
                                         return lines.isEmpty() ? QString() : lines.last();
                                     },
                                     [control] { control->terminate(); }, nullptr});
    setLastExit(std::nullopt);
    setLastRunWasApply(apply);
    const QStringList arguments = apply ? m_applyArgs : m_dryArgs;
    setLog({QStringLiteral("$ sorvick ") + arguments.join(u' ')});

    // Output lines wait in the feed (a console's tail of them) and are taken in batches on this
    // object's thread; the closing step takes what still waits before its closing line.
    QPointer<TaskPane> self(this);
    auto holder = std::make_shared<std::weak_ptr<ConsoleFeed>>();
    auto feed = std::make_shared<ConsoleFeed>([self, holder] {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self,
            [self, holder] {
                if (const std::shared_ptr<ConsoleFeed> waiting = holder->lock(); self && waiting)
                    self->drain(waiting, kLineBatch);
            },
            Qt::QueuedConnection);
    });
    *holder = feed;
    m_feed = feed;
    Continuation::after(runSorvick(
                            arguments, [feed](const QString &line) { feed->push(line); }, control))
        .then(this, [self](QFuture<int> future) {
            std::optional<int> status;
            QString error;
            try {
                status = future.result();
            } catch (const LaunchError &e) {
                error = e.message();
            } catch (const std::exception &e) {
                error = QString::fromLocal8Bit(e.what());
            }
            // Queued behind any output lines still on their way.
            QMetaObject::invokeMethod(
                self, [self, status, error] { self->finishRun(status, error); },
                Qt::QueuedConnection);
        });
}

void TaskPane::drain(const std::shared_ptr<ConsoleFeed> &feed, qsizetype limit)
{
    if (feed != m_feed)
        return;
    const ConsoleFeed::Batch batch = feed->take(limit);
    if (batch.dropped > 0)
        addLine(ConsoleFeed::gapNote(batch.dropped));
    for (const QString &line : batch.lines)
        append(line);
    // The rest after a turn of the event loop, so input and drawing go on meanwhile.
    if (batch.more) {
        QPointer<TaskPane> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, feed] {
                if (self)
                    self->drain(feed, kLineBatch);
            },
            Qt::QueuedConnection);
    }
}

void TaskPane::finishRun(std::optional<int> status, const QString &error)
{
    if (m_feed) {
        drain(m_feed, -1);
        m_feed.reset();
    }
    if (status) {
        setLastExit(status);
        addLine(*status == 0 ? QStringLiteral("[finished]")
                             : QStringLiteral("[exited with status %1]").arg(*status));
    } else {
        addLine(QStringLiteral("error: ") + error);
        setLastExit(-1);
    }
    setBusy(false);
    QPointer<TaskPane> self(this);
    Continuation::after(refresh()).then(this, [self] {
        if (self)
            emit self->finished();
    });
}

void TaskPane::append(const QString &line)
{
    const QString trimmed = trimmedLine(line);
    if (trimmed.isEmpty())
        return;
    // In place, never a copy of the log: a chatty script adds thousands of lines.
    const QString last = m_log.last();
    if (isProgressLine(trimmed) && isProgressLine(last)) {
        if (last == trimmed)
            return;
        m_log.replaceLast(trimmed);
    } else {
        m_log.append(trimmed);
    }
    emit logChanged();
}

void TaskPane::addLine(const QString &line)
{
    m_log.append(line);
    emit logChanged();
}

QFuture<void> TaskPane::refresh()
{
    return QtFuture::makeReadyFuture();
}

void TaskPane::setLog(const QStringList &log)
{
    if (m_log.lines() == log)
        return;
    m_log.reset(log);
    emit logChanged();
}

void TaskPane::setBusy(bool busy)
{
    if (m_isBusy == busy)
        return;
    if (!busy)
        m_work.end();
    m_isBusy = busy;
    emit isBusyChanged();
}

void TaskPane::setLastExit(std::optional<int> status)
{
    if (m_lastExit == status)
        return;
    m_lastExit = status;
    emit lastExitChanged();
}

void TaskPane::setLastRunWasApply(bool apply)
{
    if (m_lastRunWasApply == apply)
        return;
    m_lastRunWasApply = apply;
    emit lastRunWasApplyChanged();
}
