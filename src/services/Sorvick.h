#pragma once

#include <QFuture>
#include <QStringList>
#include <QUrl>

#include <functional>

// Where the helper script lives: beside the app's executable when it is installed there,
// otherwise in its checkout under ~/Documents/GitHub. The fallback is not checked.
[[nodiscard]] QUrl sorvickURL();

// Runs the helper script with zsh (the script's path, then the arguments) through shell(),
// so lines, environment and working folder are the launcher's. Finishes with the script's
// exit status; fails with LaunchError when zsh can't start or the script is not there.
[[nodiscard]] QFuture<int> runSorvick(const QStringList &arguments,
                                      std::function<void(const QString &)> onLine);
