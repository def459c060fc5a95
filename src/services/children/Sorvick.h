#pragma once

#include <QFuture>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class ProcessControl;

// Where the helper script lives: beside the app's executable when it is installed there,
// otherwise in its checkout under ~/Documents/GitHub. The fallback is not checked here.
[[nodiscard]] QUrl sorvickScriptURL();

// Why the script can't be run, in a sentence for the screen; empty when it can. The
// checkout copy sits in a folder the user's other programs can write to, and whatever it
// holds runs at every scan and daily, so it counts only as a regular executable file owned
// by the user that nobody else may write to; anything else is treated as missing.
[[nodiscard]] QString sorvickScriptProblem();

// Runs the helper script with zsh (the script's path, then the arguments) through shell(),
// so lines, environment and working folder are the launcher's. Finishes with the script's
// exit status; fails with LaunchError when zsh can't start or the script can't be run.
[[nodiscard]] QFuture<int> runSorvick(const QStringList &arguments,
                                      std::function<void(const QString &)> onLine);
// The same, stopped through control (the script and all it started).
[[nodiscard]] QFuture<int> runSorvick(const QStringList &arguments,
                                      std::function<void(const QString &)> onLine,
                                      std::shared_ptr<ProcessControl> control);
