#include "OverviewModel.h"

OverviewModel::OverviewModel(QObject *parent) : QObject(parent) {}

void OverviewModel::setLists(const QList<ScanListModel *> &value)
{
    if (m_lists == value)
        return;
    m_lists = value;
    emit listsChanged();
}

QVariantList OverviewModel::listsVariant() const
{
    QVariantList list;
    for (ScanListModel *scanList : m_lists)
        list.append(QVariant::fromValue(scanList));
    return list;
}

void OverviewModel::setProtection(ProtectionModel *value)
{
    if (m_protection == value)
        return;
    m_protection = value;
    emit protectionChanged();
}

void OverviewModel::setUpdates(UpdatesModel *value)
{
    if (m_updates == value)
        return;
    m_updates = value;
    emit updatesChanged();
}

void OverviewModel::setStats(SystemStatsModel *value)
{
    if (m_stats == value)
        return;
    m_stats = value;
    emit statsChanged();
}

void OverviewModel::setLogs(LogsModel *value)
{
    if (m_logs == value)
        return;
    m_logs = value;
    emit logsChanged();
}

void OverviewModel::setMalware(MalwareModel *value)
{
    if (m_malware == value)
        return;
    m_malware = value;
    emit malwareChanged();
}

QFuture<void> OverviewModel::smartScan()
{
    // The scan itself belongs to the dashboard; until then there is nothing to run.
    return QtFuture::makeReadyFuture();
}
