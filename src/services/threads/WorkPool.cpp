#include "WorkPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

QThreadPool *workPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(QThread::idealThreadCount());
        // Tasks left when the application object goes may still use what it owns.
        qAddPostRoutine([] { workPool()->waitForDone(); });
        return p;
    }();
    return pool;
}
