#include "SleepBlocker.h"

#include <QFileInfo>

namespace SleepBlocker {

namespace {
const QString kCaffeinate = QStringLiteral("/usr/bin/caffeinate");
const QString kSystemdInhibit = QStringLiteral("/usr/bin/systemd-inhibit");
} // namespace

Kind available()
{
#ifdef Q_OS_MACOS
    return Kind::Caffeinate;
#else
    // The marker systemd itself uses to tell that it booted the system.
    if (QFileInfo(kSystemdInhibit).isExecutable() &&
        QFileInfo(QStringLiteral("/run/systemd/system")).isDir())
        return Kind::SystemdInhibit;
    return Kind::None;
#endif
}

Launch wrapped(Kind kind, const QString &program, const QStringList &arguments,
               const QString &blocker)
{
    switch (kind) {
    case Kind::Caffeinate:
        // -i: no idle sleep while the program runs.
        return {blocker.isEmpty() ? kCaffeinate : blocker,
                QStringList{QStringLiteral("-i"), program} + arguments};
    case Kind::SystemdInhibit:
        return {blocker.isEmpty() ? kSystemdInhibit : blocker,
                QStringList{QStringLiteral("--what=sleep"), QStringLiteral("--who=Korvane"),
                            QStringLiteral("--why=Phone backup in progress"), program} +
                    arguments};
    case Kind::None:
        break;
    }
    return {program, arguments};
}

} // namespace SleepBlocker
