#pragma once

#include "PostureExecutor.h"

struct ShellResult;

// The shipped executor: the commands joined into one line, run once through the
// administrator runner (admin) or the plain asynchronous shell runner.
class AdminShellExecutor : public PostureExecutor
{
public:
    // The settings these commands write exist only on macOS; elsewhere nothing is run (and
    // no administrator prompt shown) unless a test asks for the real path.
    explicit AdminShellExecutor(bool runsHere = onMacOS()) : m_runsHere(runsHere) {}

    [[nodiscard]] QFuture<std::optional<QString>> run(const QStringList &commands,
                                                      bool admin) override;

    // The one line that runs: each command trimmed of spaces and tabs, empty ones dropped,
    // joined by "; " and closed with "; true". None when nothing is left to run.
    [[nodiscard]] static std::optional<QString> joinedLine(const QStringList &commands);
    // None on exit status 0; the cancelled-prompt message; else the output or a fallback.
    [[nodiscard]] static std::optional<QString> messageFor(const ShellResult &result);

    [[nodiscard]] static constexpr bool onMacOS()
    {
#ifdef Q_OS_MACOS
        return true;
#else
        return false;
#endif
    }

private:
    bool m_runsHere;
};
