#include "FakeDevices.h"

#include <QFile>

FakeDevices::FakeDevices(const TempHome &home) : m_home(home)
{
    for (const char *tool : {"idevice_id", "ideviceinfo", "idevicepair", "idevicebackup2",
                             "idevicecrashreport", "ideviceinstaller"})
        m_home.installFakeTool(QString::fromLatin1(tool));
    QFile library(QStringLiteral(KORVANE_FAKEBIN_DIR "/fakedevice.sh"));
    if (library.open(QIODevice::ReadOnly))
        m_home.write(QStringLiteral(".local/bin/fakedevice.sh"), library.readAll());
}

QString FakeDevices::folder() const
{
    return m_home.file(QStringLiteral(".local/bin"));
}

void FakeDevices::setScenario(const QString &name) const
{
    m_home.write(QStringLiteral("fakedevice/scenario"), name.toUtf8());
}

void FakeDevices::setPairResult(const QString &result) const
{
    m_home.write(QStringLiteral("fakedevice/pair-result"), result.toUtf8());
}

QList<QStringList> FakeDevices::calls() const
{
    QFile file(m_home.file(QStringLiteral("fakedevice/calls")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> calls;
    for (const QByteArray &record : file.readAll().split('\036')) {
        if (record.isEmpty())
            continue;
        QStringList args;
        for (const QByteArray &arg : record.split('\037'))
            args.append(QString::fromUtf8(arg));
        args.removeLast(); // every argument is ended by a separator
        calls.append(args);
    }
    return calls;
}

void FakeDevices::clearCalls() const
{
    QFile::remove(m_home.file(QStringLiteral("fakedevice/calls")));
}
