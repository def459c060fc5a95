#include "BackupEnd.h"

#include "BackupProgress.h"
#include "Counted.h"

#include <QRegularExpression>

#include <algorithm>

namespace BackupEnd {

namespace {

// A code or word that stands alone: no letter or digit right before or after it.
bool containsToken(const QString &text, const QString &token)
{
    const QRegularExpression alone(QStringLiteral("(?<![0-9a-z])") +
                                   QRegularExpression::escape(token) +
                                   QStringLiteral("(?![0-9a-z])"));
    return alone.match(text).hasMatch();
}

bool connectionDropped(const QString &lower)
{
    return containsToken(lower, QStringLiteral("-256")) ||
           lower.contains(QLatin1StringView("could not receive"));
}

QString tailText(const QStringList &lastLines, int count, QChar separator)
{
    return lastLines.mid(std::max<qsizetype>(0, lastLines.size() - count))
        .join(separator)
        .toLower();
}

} // namespace

bool isRetryable(const QString &lowerText)
{
    static const QStringList tokens = {QStringLiteral("-256"), QStringLiteral("mux"),
                                       QStringLiteral("-4")};
    static const QStringList phrases = {
        QStringLiteral("could not receive"), QStringLiteral("timeout"),
        QStringLiteral("lost connection"),   QStringLiteral("device is busy"),
        QStringLiteral("protocol version"),  QStringLiteral("version exchange")};
    for (const QString &token : tokens) {
        if (containsToken(lowerText, token))
            return true;
    }
    for (const QString &phrase : phrases) {
        if (lowerText.contains(phrase))
            return true;
    }
    return false;
}

bool toldOfDroppedConnection(const QStringList &lastLines)
{
    return isRetryable(tailText(lastLines, kTailLines, u'\n'));
}

bool toldOfError256(const QStringList &lastLines)
{
    return containsToken(tailText(lastLines, kTailLines, u'\n'), QStringLiteral("-256"));
}

Outcome outcome(int status, const QStringList &lastLines, int attempt)
{
    if (status == 0)
        return Outcome::Succeeded;
    if (status == 15 || status == -15)
        return Outcome::Paused;
    if (attempt < kMaxRetries && isRetryable(tailText(lastLines, kTailLines, u'\n')))
        return Outcome::Retry;
    return Outcome::Failed;
}

QString retryText(int attempt)
{
    return QStringLiteral("Connection dropped, retrying (attempt %1 of %2). Unlock the phone.")
        .arg(attempt + 1)
        .arg(kMaxRetries + 1);
}

QString pausedText(const QString &elapsed)
{
    return QStringLiteral("Backup paused after ") + elapsed +
           QStringLiteral(". Press Resume to continue where it stopped.");
}

QString stoppedText(const QString &elapsed)
{
    return QStringLiteral("Backup stopped after ") + elapsed +
           QStringLiteral(" before anything was saved, so there is nothing to resume. Back up "
                          "again to start over.");
}

QString failureText(const QStringList &lastLines, std::optional<double> fraction,
                    const QString &elapsed, bool resumable)
{
    const QString last = tailText(lastLines, 10, u' ');
    if (connectionDropped(last)) {
        const bool nothingMoved = last.contains(QLatin1StringView("received 0 files")) ||
                                  last.contains(QLatin1StringView("backup aborted"));
        if (nothingMoved)
            return QStringLiteral("The backup couldn't start. The phone dropped the connection "
                                  "before any data moved (error -256). See the steps below.");
        if (!resumable)
            return QStringLiteral("The phone kept dropping the connection (error -256). Unlock "
                                  "it, turn off Auto-Lock, then try the backup again.");
        const int percent = fraction ? BackupProgress::wholePercent(*fraction) : 0;
        return QStringLiteral("The phone kept dropping the connection (error -256). Unlock it, "
                              "turn off Auto-Lock, then press Resume. Your ") +
               QString::number(percent) + QStringLiteral("% so far is kept.");
    }
    // The steps are shown only when the run's last lines tell of a dropped connection.
    if (toldOfDroppedConnection(lastLines))
        return QStringLiteral("Backup stopped after ") + elapsed +
               (resumable ? QStringLiteral(". See the steps below, or press Resume to continue.")
                          : QStringLiteral(". See the steps below, then try the backup again."));
    return QStringLiteral("Backup stopped after ") + elapsed +
           (resumable ? QStringLiteral(". Press Resume to continue, or try the backup again.")
                      : QStringLiteral(". Try the backup again."));
}

QString lastWords(const QStringList &lastLines)
{
    // The last line that names an error, else the last line.
    for (auto it = lastLines.crbegin(); it != lastLines.crend(); ++it) {
        if (it->contains(QLatin1StringView("error"), Qt::CaseInsensitive))
            return *it;
    }
    return lastLines.isEmpty() ? QString() : lastLines.constLast();
}

QString successText(const QString &elapsed, const QString &dest, qsizetype domains)
{
    return QStringLiteral("Backup complete in ") + elapsed + QStringLiteral(" · saved to ") + dest +
           QStringLiteral(" · ") + counted(domains, QStringLiteral("data domain")) + u'.';
}

} // namespace BackupEnd
