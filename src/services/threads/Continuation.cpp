#include "Continuation.h"

#include <QCoreApplication>
#include <QException>
#include <QLoggingCategory>

#include <new>

Q_LOGGING_CATEGORY(lcContinuation, "korvane.threads.continuation")

namespace Continuation::detail {

QString describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("there was not enough memory for it");
    } catch (const QUnhandledException &unhandled) {
        // Work that threw something other than a QException: what it was, when Qt kept it.
        if (unhandled.exception())
            return describe(unhandled.exception());
        return QStringLiteral("something went wrong that it did not expect");
    } catch (const std::exception &error) {
        return QStringLiteral("something went wrong that it did not expect (%1)")
            .arg(QString::fromLocal8Bit(error.what()));
    } catch (...) {
    }
    return QStringLiteral("something went wrong that it did not expect");
}

void failedUnhandled(quint64 run, std::exception_ptr failure)
{
    const QString why = describe(failure);
    if (run && RunningWork::instance().fail(run, why)) {
        qCWarning(lcContinuation).noquote() << "a run was ended by a step that failed:" << why;
        return;
    }
    qCWarning(lcContinuation).noquote() << "a follow-up step failed and no step looked:" << why;
}

void reportFailure(const std::shared_ptr<Tail> &tail, int index, std::exception_ptr failure,
                   QObject *context)
{
    QObject *on = context ? context : QCoreApplication::instance();
    const auto check = [tail, index, failure] {
        // A step attached after this one sees the failure and reports it in turn if it lets it
        // pass; only the chain's last step hands it to the default.
        if (tail->steps == index)
            failedUnhandled(tail->run, failure);
    };
    if (!on) {
        check();
        return;
    }
    // Once the code that built the chain is done: a step that ran at once, while it was being
    // built, may still get followers.
    QMetaObject::invokeMethod(on, check, Qt::QueuedConnection);
}

} // namespace Continuation::detail
