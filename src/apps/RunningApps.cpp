#include "RunningApps.h"

#include "Numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace RunningApps {

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct StatLine
{
    qint32 parent = 0;
    int tty = 0;
    QString comm;
};

// "pid (comm) state ppid pgrp session tty_nr ...": the name may hold spaces and
// parentheses, so the fields are read after the last ")".
std::optional<StatLine> readStat(const QString &dir)
{
    const QByteArray text = readAll(dir + QStringLiteral("/stat"));
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    if (fields.size() < 5)
        return std::nullopt;
    bool parentOk = false;
    bool ttyOk = false;
    StatLine line;
    line.comm = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    line.parent = fields.at(1).toInt(&parentOk);
    line.tty = fields.at(4).toInt(&ttyOk);
    if (!parentOk || !ttyOk)
        return std::nullopt;
    return line;
}

bool talksToDisplay(const QString &dir)
{
    const QList<QByteArray> variables = readAll(dir + QStringLiteral("/environ")).split('\0');
    return std::any_of(variables.cbegin(), variables.cend(), [](const QByteArray &v) {
        return v.startsWith("DISPLAY=") || v.startsWith("WAYLAND_DISPLAY=");
    });
}

QString executableOf(const QString &dir)
{
    QString target = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
    // A program whose file was replaced since it started (an upgrade, a rebuild) still
    // runs under its name; the kernel only marks the old file as gone.
    const QLatin1String gone(" (deleted)");
    if (target.endsWith(gone))
        target.chop(gone.size());
    return target;
}

} // namespace

QString psCommand()
{
    return QStringLiteral("ps -Ao pid=,pcpu=,rss= 2>/dev/null");
}

QHash<qint32, std::pair<double, qint64>> parsePs(const QString &output)
{
    QHash<qint32, std::pair<double, qint64>> table;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.size() < 3)
            continue;
        bool pidOk = false;
        bool cpuOk = false;
        bool rssOk = false;
        const qint32 pid = pieces.at(0).toInt(&pidOk);
        // "." is the separator whatever the user's locale says.
        const double cpu = QLocale::c().toDouble(pieces.at(1), &cpuOk);
        const qint64 rss = pieces.at(2).toLongLong(&rssOk);
        if (!pidOk || !cpuOk || !rssOk || rss < 0)
            continue;
        // A resident size no byte count can hold is no reading.
        const std::optional<qint64> bytes = Numbers::product(rss, 1024);
        if (!bytes)
            continue;
        table.insert(pid, {cpu, *bytes});
    }
    return table;
}

std::optional<bool> respondingFrom(Answer answer)
{
    switch (answer) {
    case Answer::NoAnswer:
        return false;
    case Answer::Disabled:
        return std::nullopt;
    case Answer::Answered:
    case Answer::Failed:
        break;
    }
    return true;
}

std::optional<uint> processOwner(const QString &procRoot, qint32 pid)
{
    const QByteArray status =
        readAll(procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/status"));
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool ok = false;
        const uint uid = ids.value(0).toUInt(&ok);
        if (ok)
            return uid;
    }
    return std::nullopt;
}

QList<Listed> readProcApps(const QString &procRoot, uint uid, qint32 ownPid)
{
    QList<Listed> apps;
    const QDir root(procRoot);
    for (const QString &name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        bool numeric = false;
        const qint32 pid = name.toInt(&numeric);
        if (!numeric || pid == ownPid || processOwner(procRoot, pid) != uid)
            continue;
        const QString dir = root.filePath(name);
        const std::optional<StatLine> stat = readStat(dir);
        if (!stat || stat->tty != 0 || !talksToDisplay(dir))
            continue;
        const QString exe = executableOf(dir);
        // Helpers of a multi-process program share its executable; the program is listed
        // once, by its first process.
        if (!exe.isEmpty() && executableOf(root.filePath(QString::number(stat->parent))) == exe)
            continue;
        Listed app;
        app.pid = pid;
        app.name = exe.isEmpty() ? stat->comm : QFileInfo(exe).fileName();
        if (app.name.isEmpty())
            app.name = QStringLiteral("Unknown");
        apps.append(app);
    }
    return apps;
}

Outcome signalOwnProcess(const QString &procRoot, qint32 pid, int signal)
{
    if (pid <= 0)
        return Outcome::Refused;
    const std::optional<uint> owner = processOwner(procRoot, pid);
    if (!owner)
        return Outcome::Gone;
    if (*owner != ::getuid())
        return Outcome::Refused;
    if (::kill(pid, signal) == 0)
        return Outcome::Done;
    return errno == ESRCH ? Outcome::Gone : Outcome::Refused;
}

Platform systemPlatform()
{
    const QString proc = QStringLiteral("/proc");
    Platform platform;
    platform.listApps = [proc] { return readProcApps(proc, ::getuid(), ::getpid()); };
    // Nothing here can ask another program whether it still answers.
    platform.isTrusted = [] { return false; };
    platform.probe = [](qint32) { return Answer::Disabled; };
    platform.terminate = [proc](qint32 pid, const QString &) {
        return signalOwnProcess(proc, pid, SIGTERM);
    };
    platform.forceTerminate = [proc](qint32 pid, const QString &) {
        return signalOwnProcess(proc, pid, SIGKILL);
    };
    return platform;
}

} // namespace RunningApps
