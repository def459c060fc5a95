#pragma once

#include <QString>

// Texts that tell the user what this computer has: the first on a Mac, the second on the
// other systems, where there is no Finder, App Store or Xcode to send anyone to.
[[nodiscard]] inline QString onThisSystem(const QString &onMac, const QString &elsewhere)
{
#ifdef Q_OS_MACOS
    (void)elsewhere;
    return onMac;
#else
    (void)onMac;
    return elsewhere;
#endif
}
