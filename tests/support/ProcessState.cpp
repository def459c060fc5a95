#include "ProcessState.h"

#include <QFile>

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

qint64 processIdIn(const QString &file)
{
    QFile read(file);
    if (!read.open(QIODevice::ReadOnly))
        return 0;
    return read.readAll().trimmed().toLongLong();
}
