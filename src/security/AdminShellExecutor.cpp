#include "AdminShellExecutor.h"

#include "Continuation.h"
#include "Files.h"
#include "Shell.h"

#include <QCoreApplication>

std::optional<QString> AdminShellExecutor::joinedLine(const QStringList &commands)
{
    QStringList kept;
    for (const QString &command : commands) {
        const QString trimmed = trimmedBlanks(command);
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QStringLiteral("; ")) + QStringLiteral("; true");
}

std::optional<QString> AdminShellExecutor::messageFor(const ShellResult &result)
{
    if (result.status == 0)
        return std::nullopt;
    const QString lower = result.output.toLower();
    if (result.status == -128 || lower.contains(u"user canceled") ||
        lower.contains(u"user cancelled"))
        return QStringLiteral("Cancelled. Nothing was changed.");
    if (!result.output.isEmpty())
        return result.output;
    return QStringLiteral("Could not apply those changes.");
}

QFuture<std::optional<QString>> AdminShellExecutor::run(const QStringList &commands, bool admin)
{
    const std::optional<QString> line = joinedLine(commands);
    if (!line)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    if (!m_runsHere)
        return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral(
            "Korvane can change these settings only on macOS. Nothing was changed.")));
    QFuture<ShellResult> running = admin ? runShellAsAdmin(*line) : runShellAsync(*line);
    return Continuation::after(running).then(QCoreApplication::instance(),
                                             [](const ShellResult &result) {
                                                 return messageFor(result);
                                             });
}
