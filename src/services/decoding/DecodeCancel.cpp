#include "DecodeCancel.h"

#include "HelperProcess.h"

#include <QMutexLocker>

void DecodeCancel::cancel()
{
    QMutexLocker lock(&m_lock);
    m_cancelled = true;
    if (m_worker)
        m_worker->kill();
}

bool DecodeCancel::isCancelled() const
{
    {
        QMutexLocker lock(&m_lock);
        if (m_cancelled)
            return true;
    }
    return m_alsoWhen && m_alsoWhen();
}

bool DecodeCancel::attach(HelperProcess *worker)
{
    if (isCancelled())
        return false;
    QMutexLocker lock(&m_lock);
    if (m_cancelled)
        return false;
    m_worker = worker;
    return true;
}

void DecodeCancel::detach()
{
    QMutexLocker lock(&m_lock);
    m_worker = nullptr;
}
