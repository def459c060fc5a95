#include "GuiThread.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

#include <atomic>

Q_LOGGING_CATEGORY(lcGuiThread, "korvane.guithread")

namespace {

std::atomic<GuiThread::WaitHandler> g_handler{nullptr};

} // namespace

namespace GuiThread {

bool isCurrent()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Named by class, so that this layer needs no GUI library.
    return app && QThread::currentThread() == app->thread() && app->inherits("QGuiApplication");
}

void setWaitHandler(WaitHandler handler)
{
    g_handler.store(handler);
}

bool refuseWait(const char *what)
{
    if (!isCurrent())
        return false;
    if (const WaitHandler handler = g_handler.load())
        handler(what);
    else
        qCWarning(lcGuiThread) << "refused to wait for" << what << "on the GUI thread";
    return true;
}

} // namespace GuiThread
