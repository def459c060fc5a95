#include "SlowFind.h"

#include "TempHome.h"

#include <QFile>

namespace SlowFind {

void install(const TempHome &home)
{
    home.installScript(QStringLiteral("find"),
                       "#!/bin/sh\necho $$ > \"$HOME/find.pid.part\"\n"
                       "mv \"$HOME/find.pid.part\" \"$HOME/find.pid\"\nexec sleep 600\n");
}

qint64 runningPid(const TempHome &home)
{
    QFile file(home.file(QStringLiteral("find.pid")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ...": the state follows the last closing bracket.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

} // namespace SlowFind
