#include "SlowFind.h"

#include "ProcessState.h"
#include "TempHome.h"

namespace SlowFind {

void install(const TempHome &home)
{
    home.installScript(QStringLiteral("find"),
                       "#!/bin/sh\necho $$ > \"$HOME/find.pid.part\"\n"
                       "mv \"$HOME/find.pid.part\" \"$HOME/find.pid\"\nexec sleep 600\n");
}

qint64 runningPid(const TempHome &home)
{
    return processIdIn(home.file(QStringLiteral("find.pid")));
}

bool processRuns(qint64 pid)
{
    return ::processRuns(pid);
}

} // namespace SlowFind
