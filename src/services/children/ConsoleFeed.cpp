#include "ConsoleFeed.h"

#include "Counted.h"

ConsoleFeed::ConsoleFeed(std::function<void()> wake) : m_wake(std::move(wake)) {}

void ConsoleFeed::push(QStringView line)
{
    bool wake = false;
    {
        QMutexLocker locker(&m_lock);
        m_waiting.append(line);
        wake = !m_wakePending;
        m_wakePending = true;
    }
    if (wake && m_wake)
        m_wake();
}

ConsoleFeed::Batch ConsoleFeed::take(qsizetype limit)
{
    QMutexLocker locker(&m_lock);
    Batch batch;
    batch.dropped = m_waiting.dropped() - m_droppedTold;
    m_droppedTold = m_waiting.dropped();
    batch.lines = m_waiting.takeFirst(limit);
    batch.more = !m_waiting.isEmpty();
    m_wakePending = batch.more;
    return batch;
}

QString ConsoleFeed::gapNote(qint64 count)
{
    return QStringLiteral("\u2026 ") + counted(count, QStringLiteral("line")) +
           QStringLiteral(" not kept");
}
