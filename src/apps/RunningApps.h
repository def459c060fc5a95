#pragma once

#include "RunningApp.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// How the running-apps tool reaches the system: the list of the user's applications, the
// responsiveness question, and quitting. macOS asks the workspace and Accessibility; here the
// user's own graphical processes come from /proc, quit is SIGTERM and force quit SIGKILL, and
// responsiveness can't be asked, so it reads "not checked".
namespace RunningApps {

// One application as the system lists it, before ps adds its figures.
struct Listed
{
    qint32 pid = 0;
    QString name;
    std::optional<QString> bundleID;
};

// What a responsiveness question returned.
enum class Answer { Answered, NoAnswer, Disabled, Failed };
// How a quit request ended.
enum class Outcome { Done, Refused, Gone };

struct Platform
{
    std::function<QList<Listed>()> listApps;
    // Whether the app may ask others whether they respond.
    std::function<bool()> isTrusted;
    // One question to one app; blocks for at most its own time-out. Never called on the
    // GUI thread.
    std::function<Answer(qint32 pid)> probe;
    std::function<Outcome(qint32 pid, const QString &name)> terminate;
    std::function<Outcome(qint32 pid, const QString &name)> forceTerminate;
    // Shows the system's own request for the permission the question needs; empty where
    // there is no such permission (and so no way to ask apps at all).
    std::function<void()> requestAccess;
};

// The platform of this machine.
[[nodiscard]] Platform systemPlatform();

// The ps command line and its output: pid to (CPU percent, resident bytes). Malformed lines
// are skipped; a later line of the same pid wins.
[[nodiscard]] QString psCommand();
[[nodiscard]] QHash<qint32, std::pair<double, qint64>> parsePs(const QString &output);

// The answer of a responsiveness question as the list shows it: no answer in time is
// frozen, a disabled question is not checked, anything else counts as answering.
[[nodiscard]] std::optional<bool> respondingFrom(Answer answer);

// The user's regular applications under a /proc-like root: processes of the given user
// that talk to a display (DISPLAY or WAYLAND_DISPLAY), have no controlling terminal, are not
// a helper of the same program as their parent, and are not this process.
[[nodiscard]] QList<Listed> readProcApps(const QString &procRoot, uint uid, qint32 ownPid);
// The owner of a process under a /proc-like root; none when it can't be read.
[[nodiscard]] std::optional<uint> processOwner(const QString &procRoot, qint32 pid);
// Sends a signal to a process of this user only: Gone when it has exited (or was never
// ours to see), Refused when it belongs to someone else or the signal fails.
[[nodiscard]] Outcome signalOwnProcess(const QString &procRoot, qint32 pid, int signal);

} // namespace RunningApps
