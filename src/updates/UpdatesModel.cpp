#include "UpdatesModel.h"

UpdatesModel::UpdatesModel(QObject *parent) : QObject(parent) {}

void UpdatesModel::setUpdates(const QVariantList &value)
{
    if (m_updates == value)
        return;
    m_updates = value;
    emit updatesChanged();
}

void UpdatesModel::setIsBusy(bool value)
{
    if (m_isBusy == value)
        return;
    m_isBusy = value;
    emit isBusyChanged();
}

void UpdatesModel::setHasChecked(bool value)
{
    if (m_hasChecked == value)
        return;
    m_hasChecked = value;
    emit hasCheckedChanged();
}

void UpdatesModel::setStatus(const QString &value)
{
    if (m_status == value)
        return;
    m_status = value;
    emit statusChanged();
}

void UpdatesModel::setLog(const QStringList &value)
{
    if (m_log == value)
        return;
    m_log = value;
    emit logChanged();
}

void UpdatesModel::setBrewInstalled(bool value)
{
    if (m_brewInstalled == value)
        return;
    m_brewInstalled = value;
    emit brewInstalledChanged();
}

void UpdatesModel::setMasInstalled(bool value)
{
    if (m_masInstalled == value)
        return;
    m_masInstalled = value;
    emit masInstalledChanged();
}
