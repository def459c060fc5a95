#pragma once

#include <QString>
#include <QStringList>

// Keeps the computer from sleeping while a long child process runs, by starting the process
// under the system's own blocker: caffeinate on macOS, systemd-inhibit where systemd runs,
// and no blocker at all where neither is there (the process then runs as it is).
namespace SleepBlocker {

enum class Kind { Caffeinate, SystemdInhibit, None };

struct Launch
{
    QString program;
    QStringList arguments;

    friend bool operator==(const Launch &, const Launch &) = default;
};

// What this system offers. systemd-inhibit only works when systemd manages the system (it
// needs logind), so its presence alone is not enough.
[[nodiscard]] Kind available();

// program with its arguments, started under the blocker of that kind: the system's own, or
// the blocker program given (tests hand a stand-in).
[[nodiscard]] Launch wrapped(Kind kind, const QString &program, const QStringList &arguments,
                             const QString &blocker = {});

} // namespace SleepBlocker
