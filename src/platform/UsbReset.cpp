#include "UsbReset.h"

#include "Shell.h"

QString usbResetCommand()
{
#ifdef Q_OS_MACOS
    const QStringList words = {QStringLiteral("/usr/bin/killall"), QStringLiteral("usbmuxd")};
#else
    // killall is not always installed here; procps' pkill always is.
    const QStringList words = {QStringLiteral("/usr/bin/pkill"), QStringLiteral("-x"),
                               QStringLiteral("usbmuxd")};
#endif
    QStringList quoted;
    for (const QString &word : words)
        quoted.append(shellQuoted(word));
    return quoted.join(u' ') + QStringLiteral(" 2>/dev/null; true");
}
