#include "TaskPane.h"

#include "Continuation.h"
#include "LaunchError.h"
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

bool isProgressLine(const QString &line)
{
    return !line.isEmpty() && line.at(0).isNumber() && line.contains(u'%');
}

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
    // The run that moves things: a quit asks, then waits for it.
    if (apply)
        m_work = RunningWork::begin({QStringLiteral("A run of ") + m_title,
                                     [this] {
                                         const QStringList lines = m_log.lines();
                                         return lines.isEmpty() ? QString() : lines.last();
                                     },
                                     nullptr, nullptr});
    setLastExit(std::nullopt);
    setLastRunWasApply(apply);
    const QStringList arguments = apply ? m_applyArgs : m_dryArgs;
    setLog({QStringLiteral("$ sorvick ") + arguments.join(u' ')});

    // Output lines and the closing step travel the same queued path to this object's
    // thread, so every line is in the log before the closing line.
    QPointer<TaskPane> self(this);
    Continuation::after(runSorvick(arguments, [self](const QString &line) {
        if (self)
            QMetaObject::invokeMethod(
                self, [self, line] { self->append(line); }, Qt::QueuedConnection);
    })).then(this, [self](QFuture<int> future) {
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
            self, [self, status, error] { self->finishRun(status, error); }, Qt::QueuedConnection);
    });
}

void TaskPane::finishRun(std::optional<int> status, const QString &error)
{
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
    const QStringList &log = m_log.lines();
    if (isProgressLine(trimmed) && !log.isEmpty() && isProgressLine(log.constLast())) {
        if (log.constLast() == trimmed)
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
